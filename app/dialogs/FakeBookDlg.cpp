/*
 * Collects the choices for a lead sheet in widgets filled from the song and publishes them when
 * the dialog ends. The constructor derives the alignment values from the first meter, then fills
 * the staff list and both combos; FillStaves rebuilds the list when a staff button is pressed. The
 * widgets carry track pointers as item data, so the song's tracks must outlive the dialog's use of
 * them. accept turns the selections into the members behind the getters, while OnReviewStyle
 * stores the style name alone and ends with its own code.
 */
#include "app/dialogs/FakeBookDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialogs/ChordStyleDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/MusicPicture.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

// The pointer travels as a plain integer, which lets findData match a track by value;
// FakeBookTrackOf turns it back. Neither owns the track.
QVariant FakeBookItemData(KE::CTrack* track) { return QVariant::fromValue(reinterpret_cast<quintptr>(track)); }
KE::CTrack* FakeBookTrackOf(const QVariant& data) { return reinterpret_cast<KE::CTrack*>(data.value<quintptr>()); }

}  // namespace

CFakeBookDlg::CFakeBookDlg(KE::CSong& song, KE::CTrack* lyrics, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_lyrics(lyrics) {
    setWindowTitle(QStringLiteral("Fake Book Lead Sheet"));
    // Chord names align on a beat: a compound meter also offers (and
    // prefers) its dotted beat.
    const KE::CMeterDef meter = song.GetConductor() ? song.GetConductor()->GetMeter(0) : KE::CMeterDef(4, 4);
    // A zero denominator is read as 4 and so gets the simple-meter values below.
    const int den = meter.m_den ? meter.m_den : 4;
    if (den > 4) {
        // A whole note is 1920 units, so x/8 offers 240 and x/16 offers 120.
        m_values.push_back(1920 / den);
        m_alignment = m_values.back();
        const int numerator = meter.GetNumeratorSum();
        // The dotted beat is three of those notes: 6/8 offers 240 and 720 and starts on 720, while
        // 3/8 and 5/8 keep 240 alone.
        if (numerator >= 6 && numerator % 3 == 0) {
            m_values.push_back(5760 / den);
            m_alignment = m_values.back();
        }
    } else {
        m_values = {240, 480, 960};
        m_alignment = 480;
    }

    auto* layout = new QVBoxLayout(this);
    auto* staves = new QGroupBox(QStringLiteral("Melody and Lyrics Staff"), this);
    auto* sGrid = new QGridLayout(staves);
    auto* intro = new QLabel(QStringLiteral("This song has been analyzed to determined which staves include the melody "
                                            "and lyrics notes.  These staves are already selected by default below."),
                             staves);
    intro->setWordWrap(true);
    sGrid->addWidget(intro, 0, 0, 1, 2);
    m_melodyCombo = new QComboBox(staves);
    m_lyricsCombo = new QComboBox(staves);
    sGrid->addWidget(new QLabel(QStringLiteral("Select the staff which includes the melody notes:"), staves), 1, 0);
    sGrid->addWidget(m_melodyCombo, 1, 1);
    sGrid->addWidget(new QLabel(QStringLiteral("Select the staff which includes the lyrics:"), staves), 2, 0);
    sGrid->addWidget(m_lyricsCombo, 2, 1);
    layout->addWidget(staves);

    auto* chords = new QGroupBox(QStringLiteral("Chord Names"), this);
    auto* cGrid = new QGridLayout(chords);
    m_styleCombo = new QComboBox(chords);
    m_styleCombo->setEditable(true);
    auto* review = new QPushButton(QStringLiteral("Review or Edit Chord Style"), chords);
    review->setAutoDefault(false);
    cGrid->addWidget(new QLabel(QStringLiteral("Chord Style:"), chords), 0, 0);
    cGrid->addWidget(m_styleCombo, 0, 1);
    cGrid->addWidget(review, 0, 2);
    cGrid->addWidget(
        new QLabel(QStringLiteral("Analyze chords based on notes in one or more selected staves:"), chords), 1, 0, 1,
        3);
    m_list = new QListWidget(chords);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    cGrid->addWidget(m_list, 2, 0, 2, 2);
    auto* all = new QPushButton(QStringLiteral("All Staves (except drums)"), chords);
    auto* viewed = new QPushButton(QStringLiteral("Currently Viewed Staves"), chords);
    // A push button in a dialog is auto-default unless told otherwise, so Enter could trigger a
    // refill instead of OK.
    all->setAutoDefault(false);
    viewed->setAutoDefault(false);
    cGrid->addWidget(all, 2, 2);
    cGrid->addWidget(viewed, 3, 2);
    cGrid->addWidget(new QLabel(QStringLiteral("Align chord names on beats:"), chords), 4, 0);
    m_picture = new CMusicPicture(chords, QSize(40, 48));
    // The painter reads m_alignment each time it draws, so the spin handler only has to store the
    // new value and ask for an update.
    m_picture->SetPainter(
        [this](QPainter& painter, const QRect& rect) { DrawNotePicture(painter, rect, m_alignment); });
    cGrid->addWidget(m_picture, 4, 1);
    m_spin = new QSpinBox(chords);
    m_spin->setRange(0, int(m_values.size()) - 1);
    // The spin box holds an index into m_values, not a duration. Both 480 in {240, 480, 960} and
    // 720 in {240, 720} sit at index 1; a lone value leaves 0. As valueChanged is not connected
    // yet, m_alignment must already agree with this index.
    m_spin->setValue(m_values.size() > 1 && m_alignment == m_values[1] ? 1 : 0);
    cGrid->addWidget(m_spin, 4, 2);
    layout->addWidget(chords);
    AddDialogButtons(this, layout);

    connect(m_spin, &QSpinBox::valueChanged, this, [this](int index) {
        if (index >= 0 && index < int(m_values.size())) m_alignment = m_values[size_t(index)];
        m_picture->update();
    });
    connect(review, &QPushButton::clicked, this, [this] { OnReviewStyle(); });
    connect(all, &QPushButton::clicked, this, [this] { FillStaves(true); });
    connect(viewed, &QPushButton::clicked, this, [this] { FillStaves(false); });

    FillStaves(false);
    KE::CTrackList* tracks = song.GetTrackList();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = tracks ? tracks->GetFirstTrack(pos) : nullptr; t; t = tracks->GetNextTrack(pos)) {
        // Both combos get the same tracks in the same order, so an index found in one also fits
        // the other.
        if (t->IsConductor() || !t->HasSoundingEvents()) continue;
        m_melodyCombo->addItem(QString::fromStdString(t->GetName()), FakeBookItemData(t));
        m_lyricsCombo->addItem(QString::fromStdString(t->GetName()), FakeBookItemData(t));
    }
    // The lyrics' own staff is the likeliest melody.
    const int given = lyrics ? m_lyricsCombo->findData(FakeBookItemData(lyrics)) : -1;
    // A given track that was filtered out above, or no track at all, falls back to the first
    // entry, or to -1 when the combos are empty.
    m_lyricsCombo->setCurrentIndex(given >= 0 ? given : (m_lyricsCombo->count() ? 0 : -1));
    m_melodyCombo->setCurrentIndex(given >= 0 ? given : (m_melodyCombo->count() ? 0 : -1));
}

// Rebuilds the list from scratch, dropping the user's own selection. With `all`, drum tracks are
// left out and each listed staff is selected; without it, drum tracks are listed too and the
// current part decides the selection.
void CFakeBookDlg::FillStaves(bool all) {
    m_list->clear();
    KE::CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    KE::CTrackList* tracks = m_song.GetTrackList();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = tracks ? tracks->GetFirstTrack(pos) : nullptr; t; t = tracks->GetNextTrack(pos)) {
        if (t->IsConductor() || (all && t->IsDrumTrack())) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(t->GetName()), m_list);
        item->setData(Qt::UserRole, FakeBookItemData(t));
        bool selected = all;
        // A track without a staff in the part stays unselected, as does each track when there is
        // no current part. Both hidden states count as not viewed.
        if (!all && part) {
            KE::POSITION sp = nullptr;
            for (KE::CStaffDescription* s = part->GetFirstStaffDescription(sp, false); s;
                 s = part->GetNextStaffDescription(sp, false))
                if (s->GetTrack() == t)
                    selected = s->GetHiddenState() != KE::kStaffHidden && s->GetHiddenState() != KE::kStaffHiddenForNow;
        }
        // Selecting works only because the item was created inside m_list; an item outside a list
        // ignores it.
        item->setSelected(selected);
    }
}

void CFakeBookDlg::accept() {
    auto chosen = [](QComboBox* combo) {
        // An empty combo yields null, so callers must expect a null melody or lyrics track. An
        // index of -1 is read as the first entry.
        if (combo->count() == 0) return static_cast<KE::CTrack*>(nullptr);
        return FakeBookTrackOf(combo->itemData(combo->currentIndex() < 0 ? 0 : combo->currentIndex()));
    };
    m_lyrics = chosen(m_lyricsCombo);
    m_melody = chosen(m_melodyCombo);
    m_analysis.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) m_analysis.push_back(FakeBookTrackOf(m_list->item(i)->data(Qt::UserRole)));
    m_style = m_styleCombo->currentText();
    CDialogWithHelp::accept();
}

// Leaves the track members as they were, so after this result only the style name reflects the
// user's input.
void CFakeBookDlg::OnReviewStyle() {
    m_style = m_styleCombo->currentText();
    done(kReviewStyleResult);
}

}  // namespace CX
