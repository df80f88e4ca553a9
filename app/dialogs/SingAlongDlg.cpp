/*
 * Runs two dialogs that let the user confirm which tracks hold the lyrics and the melody. Both
 * fill a pair of combos with the tracks that have sounding events, each item carrying its track
 * pointer, then preselect the lyric track and the melody track that the part finds for it. On OK,
 * accept copies the widgets into members, which the opener reads through the getters. Neither
 * dialog changes the song or the part, and the track pointers are borrowed.
 */
#include "app/dialogs/SingAlongDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/PartWizard.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/dialogs/TickSpin.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

// Used both to store a track and to search for it, so the two sides compare the same void* value.
QVariant trackItem(KE::CTrack* track) { return QVariant::fromValue(static_cast<void*>(track)); }

// A negative index, which a combo gives when nothing is current, yields null.
KE::CTrack* selectedTrack(const QComboBox* combo, int index) {
    return index >= 0 ? static_cast<KE::CTrack*>(combo->itemData(index).value<void*>()) : nullptr;
}

// The track's item, else the first.
void selectTrackItem(QComboBox* combo, KE::CTrack* track) {
    // The search gives -1 for null and for a track that was not listed, such as one without
    // sounding events. An empty combo is left with no current item.
    const int index = combo->findData(trackItem(track));
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

}  // namespace

// ---- sing-along ----

CSingAlongDlg::CSingAlongDlg(int templateId, int kept, KE::CStaffArrangement& part, KE::CTrack* lyricTrack,
                             QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_lyricTrack(lyricTrack), m_kept(kept) {
    // The template decides the title and the introductory text only; the fields and their handling
    // are the same for both.
    const bool karaoke = templateId == kKaraokeTemplate;
    setWindowTitle(karaoke ? QStringLiteral("Prepare Karaoke Part") : QStringLiteral("Prepare Sing-Along Part"));
    auto* layout = new QVBoxLayout(this);
    auto text = [&](const QString& s) {
        auto* label = new QLabel(s, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    if (karaoke) {
        text(
            QStringLiteral("You have opened a Karaoke file.  If you would like to immediately display just the vocal "
                           "part and hide the accompaniment parts, then choose options below and click the 'OK' "
                           "button.  Otherwise, click the 'Cancel' button to display all parts rather than just the "
                           "Karaoke part."));
        text(
            QStringLiteral("This Karaoke file has been analyzed to determined which staves include the lyrics and "
                           "melody notes.  These staves are already selected by default below."));
    } else {
        text(
            QStringLiteral("This song has been analyzed to determined which staves include the lyrics and melody "
                           "notes.  These staves are already selected by default below."));
    }
    text(QStringLiteral("Select the staff which includes the lyrics:"));
    m_lyrics = new QComboBox(this);
    layout->addWidget(m_lyrics);
    text(QStringLiteral("Select the staff which includes the melody notes:"));
    m_melody = new QComboBox(this);
    layout->addWidget(m_melody);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Point size for lyrics and notes:"), this));
    // Shows the member's initial value, 12, until the user types another.
    m_size = new QLineEdit(QString::number(m_pointSize), this);
    m_size->setMaximumWidth(60);
    sizeRow->addWidget(m_size);
    sizeRow->addStretch();
    layout->addLayout(sizeRow);
    text(
        QStringLiteral("Tip:  Point size 12 is good for viewing 6 feet away.  Point size 16 is good for viewing 8 "
                       "feet away."));
    m_numberingCheck = new QCheckBox(QStringLiteral("Do wish every 5th measure to be numbered?"), this);
    layout->addWidget(m_numberingCheck);
    // The karaoke page's Help button carries an id the help does not know: it does nothing.
    layout->addWidget(MakeButtonBox());
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part.GetFirstStaffDescription(pos, false); staff;
         staff = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        // Both combos receive the same tracks in the same order. A track without sounding events
        // is left out even if it was passed in as the lyric track; the first item is then selected
        // instead.
        if (!track || track->IsConductor() || !track->HasSoundingEvents()) continue;
        const QString name = QString::fromStdString(track->GetName());
        m_lyrics->addItem(name, trackItem(track));
        m_melody->addItem(name, trackItem(track));
    }
    // Must come after the combos are filled, as the search works on their items. Until OK,
    // m_melodyTrack holds the part's finding, which may differ from the item shown if that track
    // was not listed.
    selectTrackItem(m_lyrics, m_lyricTrack);
    m_melodyTrack = part.FindMelodyTrack(m_lyricTrack);
    selectTrackItem(m_melody, m_melodyTrack);
}

void CSingAlongDlg::accept() {
    int size = m_pointSize;
    // Read into a local, so a value refused by the 6 to 36 check leaves m_pointSize alone and the
    // dialog open.
    if (!ReadIntegerField(m_size, size, kMinPointSize, kMaxPointSize, true, this)) return;
    m_pointSize = size;
    m_numbering = m_numberingCheck->isChecked();
    // Happens when the part has no sounding track and both combos are empty: the dialog stays open
    // and the tracks keep their values.
    if (m_lyrics->currentIndex() < 0 || m_melody->currentIndex() < 0) return;
    m_lyricTrack = selectedTrack(m_lyrics, m_lyrics->currentIndex());
    m_melodyTrack = selectedTrack(m_melody, m_melody->currentIndex());
    CDialogWithHelp::accept();
}

// ---- easy notes ----

CSimpleNoteDlg::CSimpleNoteDlg(KE::CSong& song, KE::CStaffArrangement* part, KE::CTrack* lyricTrack, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_part(part), m_lyricTrack(lyricTrack) {
    setWindowTitle(QStringLiteral("Prepare Easy Notes"));
    // 4/4 stands in when the song has no conductor or no measures; otherwise the first measure's
    // meter counts, even if the meter changes later.
    KE::CMeterDef meter(4, 4);
    if (KE::CConductor* conductor = song.GetConductor(); conductor && conductor->GetMeasureCount() > 0)
        meter = conductor->GetMeter(0);
    int chosen = 0;
    // BeatList returns the offered alignments and sets `chosen` to the index of the preset one.
    // The list must not be empty, since it is indexed at once.
    m_alignments = CPartWizard::BeatList(int(meter.m_groups[0]), int(meter.m_den), chosen);
    m_alignment = m_alignments[size_t(chosen)];

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("This song has been analyzed to determined which staves include the "
                                            "melody and lyrics notes.  These staves are already selected by default "
                                            "below."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new QLabel(QStringLiteral("Select the staff which includes the melody notes:"), this));
    m_melody = new QComboBox(this);
    layout->addWidget(m_melody);
    m_lyricsCheck = new QCheckBox(QStringLiteral("Optionally display lyrics from this staff:"), this);
    layout->addWidget(m_lyricsCheck);
    m_lyrics = new QComboBox(this);
    layout->addWidget(m_lyrics);
    m_chordsCheck = new QCheckBox(
        QStringLiteral("Optionally display chord names based on analysis of notes in these staves:"), this);
    layout->addWidget(m_chordsCheck);
    m_staves = new QListWidget(this);
    m_staves->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_staves);
    auto* buttons = new QHBoxLayout;
    m_all = new QPushButton(QStringLiteral("All Staves (except drums)"), this);
    m_viewed = new QPushButton(QStringLiteral("Currently Viewed Staves"), this);
    buttons->addWidget(m_all);
    buttons->addWidget(m_viewed);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* beat = new QHBoxLayout;
    beat->addWidget(new QLabel(QStringLiteral("Align chord names on beats:"), this));
    m_spin = new CTickSpin(m_alignments, chosen, this);
    m_spin->SetValue(m_alignment);
    // With typing blocked, accept can take the spin's value without a check like the one for the
    // point size.
    m_spin->Edit()->setReadOnly(true);
    beat->addWidget(m_spin);
    beat->addStretch();
    layout->addLayout(beat);
    layout->addWidget(MakeButtonBox());

    // The staves list opens with the part's shown staves selected, as if "Currently Viewed Staves"
    // had been clicked.
    ListViewedStaves();
    // These tracks come from the whole song, not from the part as in the sing-along dialog, so the
    // combos also work without a part. Without a track list the vector stays empty, and so do the
    // combos.
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        if (track->IsConductor() || !track->HasSoundingEvents()) continue;
        const QString name = QString::fromStdString(track->GetName());
        m_lyrics->addItem(name, trackItem(track));
        m_melody->addItem(name, trackItem(track));
    }
    // The melody is looked up by the part from the lyric track, so both are needed; lacking
    // either, each combo starts on its first item.
    if (m_lyricTrack && m_part) {
        selectTrackItem(m_lyrics, m_lyricTrack);
        m_melodyTrack = m_part->FindMelodyTrack(m_lyricTrack);
        selectTrackItem(m_melody, m_melodyTrack);
    } else {
        selectTrackItem(m_lyrics, nullptr);
        selectTrackItem(m_melody, nullptr);
    }
    m_lyricsCheck->setChecked(m_displayLyrics);
    m_chordsCheck->setChecked(m_displayChords);
    connect(m_all, &QPushButton::clicked, this, [this] { ListAllStaves(); });
    connect(m_viewed, &QPushButton::clicked, this, [this] { ListViewedStaves(); });
}

// Rebuilds the list from the song with every row selected. Clearing deletes the old items, so a
// selection made by hand is lost.
void CSimpleNoteDlg::ListAllStaves() {
    m_staves->clear();
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = m_song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        // Drum tracks get no row at all rather than an unselected one. Unlike in the combos,
        // sounding events are not required.
        if (track->IsConductor() || track->IsDrumTrack()) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_staves);
        item->setData(Qt::UserRole, trackItem(track));
        item->setSelected(true);
    }
}

// Rebuilds the list with every track but the conductor, drums included, and selects those whose
// staff is shown in the part. The others stay listed, so the user can add them by hand.
void CSimpleNoteDlg::ListViewedStaves() {
    m_staves->clear();
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = m_song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        if (track->IsConductor()) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_staves);
        item->setData(Qt::UserRole, trackItem(track));
        // Null without a part or when the part has no staff for the track; the row is then left
        // unselected.
        const KE::CStaffDescription* staff = m_part ? m_part->FindStaffDescriptionOfTrack(track) : nullptr;
        item->setSelected(staff && staff->IsShown());
    }
}

// Has no refusal: any state of the widgets is taken over and the dialog closes.
void CSimpleNoteDlg::accept() {
    m_displayLyrics = m_lyricsCheck->isChecked();
    m_displayChords = m_chordsCheck->isChecked();
    m_alignment = m_spin->Value();
    // Nothing chosen reads as the first item; an empty list as no track.
    m_lyricTrack = selectedTrack(m_lyrics, m_lyrics->currentIndex() >= 0 ? m_lyrics->currentIndex() : 0);
    // For an empty combo, index 0 has no data, and the invalid variant converts to a null pointer,
    // so MelodyTrack() can be null after OK.
    m_melodyTrack = selectedTrack(m_melody, m_melody->currentIndex() >= 0 ? m_melody->currentIndex() : 0);
    // Emptied first, then filled in row order. An empty result is allowed and reaches the opener
    // as an empty vector.
    m_analysed.clear();
    for (int row = 0; row < m_staves->count(); ++row)
        if (m_staves->item(row)->isSelected())
            m_analysed.push_back(static_cast<KE::CTrack*>(m_staves->item(row)->data(Qt::UserRole).value<void*>()));
    CDialogWithHelp::accept();
}

}  // namespace CX
