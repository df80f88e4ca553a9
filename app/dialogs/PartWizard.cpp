/*
 * Collects the choices for a prepared part on five wizard pages and holds them in one struct,
 * m_settings. showSettings and its update methods fill controls from that struct; readPage carries
 * the values back when a page is left by Next, Back or Finish. Leaving the type page by Next also
 * loads the stored values of the chosen type, which the later pages then show. The pages are built
 * once in the constructor, and showSettings needs all five, since it touches controls on each.
 * Tracks travel through combo and list items as void pointers.
 */
#include "app/dialogs/PartWizard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWizardPage>

#include "app/dialogs/ChordStyleDlg.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/dialogs/TickSpin.h"
#include "app/shell/HelpService.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

constexpr const char* kPartSection = "PreparePart";
// The wizard's one help topic, for every page.
void showWizardHelp() { CHelpService::ShowHelp(2480); }

// Fallbacks for values the store does not hold. The rows in defaultsOf are positional, so a field
// added or moved here must change place in every row as well.
struct STypeDefaults {
    int lyrics, melody, chords, notes, lyricSize, chordSize, chart;
};

// The row for kSingAlong, {1, 0, 2, 12, 14, 12, 10}, reads: lyrics on, melody only, chord names
// hidden, notes 12, lyrics 14, chord names 12, chord chart 10. A type outside 0..4 takes the
// default row.
STypeDefaults defaultsOf(int type) {
    switch (type) {
    case SPartWizardSettings::kSingAlong:
        return {1, 0, 2, 12, 14, 12, 10};
    case SPartWizardSettings::kEasyNotes:
        return {0, 0, 0, 18, 12, 14, 10};
    case SPartWizardSettings::kFakeBook:
        return {1, 0, 0, 12, 12, 14, 10};
    case SPartWizardSettings::kChordChart:
        return {1, 0, 0, 12, 12, 12, 10};
    case SPartWizardSettings::kCustom:
        return {1, 2, 0, 12, 12, 12, 10};
    default:
        return {1, 0, 0, 12, 12, 12, 10};
    }
}

// Items store a CTrack* converted to void*, so the cast back must name exactly that type. Data
// that holds no such pointer gives null.
KE::CTrack* trackData(const QVariant& data) { return static_cast<KE::CTrack*>(data.value<void*>()); }

}  // namespace

// Ties Qt's page entry to the wizard's shared settings; the page itself stores no values, just its
// id and the wizard it reports to.
class CPartWizard::CPage : public QWizardPage {
public:
    CPage(CPartWizard& wizard, int id) : QWizardPage(&wizard), m_wizard(wizard), m_id(id) {}
    // Qt calls this on the way forward, after the page before has been validated and read, so
    // m_settings is current when it is shown. The two combos are set here because showSettings
    // does not choose their entries.
    void initializePage() override {
        if (m_id == kLyricPage) m_wizard.selectTrack(m_wizard.m_lyricCombo, m_wizard.m_settings.lyricTrack);
        if (m_id == kMelodyPage) m_wizard.selectTrack(m_wizard.m_melodyCombo, m_wizard.m_settings.melodyTrack);
        m_wizard.showSettings();
    }
    // Qt's default resets registered fields on Back. Left empty, so going back leaves the controls
    // as they are.
    void cleanupPage() override {}

private:
    CPartWizard& m_wizard;
    int m_id;
};

// Settings come first, then the pages, then showSettings. The order matters: buildChordPage writes
// the beat into m_settings, and showSettings dereferences widgets that exist only after the build
// calls.
CPartWizard::CPartWizard(KE::CSong& song, CCantrixView* view, int type, CSettingsStore& store, QWidget* parent)
    : QWizard(parent), m_song(song), m_view(view), m_store(store) {
    setWindowTitle(QStringLiteral("Prepare Part Wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    // Every page's Help and F1 show the wizard's one topic.
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, &showWizardHelp);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &showWizardHelp);
    // kLastUsed is 5, one above kCustom, so it lands here together with negative values and is
    // replaced by the type saved last, or by Sing-Along when none was saved.
    if (type < 0 || type > SPartWizardSettings::kCustom)
        type = store.GetProfileInt(kPartSection, "PartType", SPartWizardSettings::kSingAlong);
    m_settings = StoredSettings(store, type);
    // StoredSettings leaves the track pointers null; they belong to this song and are looked up
    // here. The lyric track has to be found first because the melody search below is given it.
    if (KE::CTrackList* tracks = song.GetTrackList()) m_settings.lyricTrack = tracks->FindLyricTrack();
    if (!m_settings.lyricTrack) m_settings.includeLyrics = false;
    skipChordsWhenNamed();
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement())
        m_settings.melodyTrack = part->FindMelodyTrack(m_settings.lyricTrack);
    buildTypePage();
    buildLyricPage();
    buildMelodyPage();
    buildChordPage();
    buildFontPage();
    setStartId(kTypePage);
    // Qt's own connection to QWizard::back is removed before ours is made. With both in place one
    // click could step back twice, the first time without reading the page.
    button(QWizard::BackButton)->disconnect(this);
    connect(button(QWizard::BackButton), &QAbstractButton::clicked, this, [this] { back(); });
    showSettings();
}

// The chooser is created without a parent, so the wizard owns it. It is deleted while the page
// widgets still exist, because Qt removes child widgets later, in the base destructor.
CPartWizard::~CPartWizard() { delete m_chooser; }

// Show events can come more than once; m_sizeFixed lets the measuring run on the first one only.
void CPartWizard::showEvent(QShowEvent* event) {
    QWizard::showEvent(event);
    if (m_sizeFixed) return;
    // Every page as large as the largest, and the window fixed at that size,
    // so Next and Back do not move under the mouse from step to step.
    QSize largest;
    // expandedTo takes the larger width and the larger height separately: hints of 400x300 and
    // 350x380 give 400x380.
    for (int id : pageIds()) largest = largest.expandedTo(page(id)->sizeHint());
    for (int id : pageIds()) page(id)->setMinimumSize(largest);
    // adjustSize has to come between the new minimum sizes and setFixedSize, which freezes
    // whatever size the window has at that moment.
    adjustSize();
    setFixedSize(size());
    m_sizeFixed = true;
}

void CPartWizard::SetPrompt(const QString& text) { m_prompt->setText(text); }

// These strings are keys in the settings store. If one is changed, values saved under the former
// name are no longer found and the defaults return. Types outside 0..4 share the general section.
const char* CPartWizard::SectionOf(int type) {
    switch (type) {
    case 0:
        return "PrepareSingAlongPart";
    case 1:
        return "PrepareEasyNotesPart";
    case 2:
        return "PrepareFakeBookPart";
    case 3:
        return "PrepareChordChordPart";
    case 4:
        return "PrepareCustomPart";
    default:
        return kPartSection;
    }
}

// Fills in just what is stored per type. Tracks, chord style and beat keep the struct's initial
// values, so a caller must not copy the whole result over settings that already hold them.
SPartWizardSettings CPartWizard::StoredSettings(const CSettingsStore& store, int type) {
    const STypeDefaults d = defaultsOf(type);
    const char* section = SectionOf(type);
    SPartWizardSettings s;
    s.type = type;
    s.includeLyrics = store.GetProfileInt(section, "IncludeLyrics", d.lyrics) != 0;
    s.melodyOption = store.GetProfileInt(section, "DisplayMelodyOption", d.melody);
    s.chordNameOption = store.GetProfileInt(section, "ChordNameTranscriptionOption", d.chords);
    // "Already transcribed" belongs to one song, never to the type.
    if (s.chordNameOption == 1) s.chordNameOption = d.chords;
    s.fontNotes = store.GetProfileInt(section, "FontSizeNotes", d.notes);
    s.fontLyrics = store.GetProfileInt(section, "FontSizeLyrics", d.lyricSize);
    s.fontChordNames = store.GetProfileInt(section, "FontSizeChordNames", d.chordSize);
    s.fontChordChart = store.GetProfileInt(section, "FontSizeChordChart", d.chart);
    return s;
}

// PartType goes to the general section, where the constructor looks for it when asked for the last
// used type; the other values go to the type's own section.
void CPartWizard::SaveTypeSettings(CSettingsStore& store, const SPartWizardSettings& s) {
    const char* section = SectionOf(s.type);
    store.WriteProfileInt(kPartSection, "PartType", s.type);
    store.WriteProfileInt(section, "IncludeLyrics", s.includeLyrics ? 1 : 0);
    store.WriteProfileInt(section, "DisplayMelodyOption", s.melodyOption);
    // Option 1 is skipped so that the earlier choice survives: with 2 in the store and 1 set for
    // this song, the store still holds 2 afterwards.
    if (s.chordNameOption != 1) store.WriteProfileInt(section, "ChordNameTranscriptionOption", s.chordNameOption);
    store.WriteProfileInt(section, "FontSizeNotes", s.fontNotes);
    store.WriteProfileInt(section, "FontSizeLyrics", s.fontLyrics);
    store.WriteProfileInt(section, "FontSizeChordNames", s.fontChordNames);
    store.WriteProfileInt(section, "FontSizeChordChart", s.fontChordChart);
}

void CPartWizard::SaveTypeSettings() { SaveTypeSettings(m_store, m_settings); }

// Must run after the stored option has been copied into m_settings, as both callers do; run
// earlier, its 1 would be overwritten.
void CPartWizard::skipChordsWhenNamed() {
    // Chord names the song already holds need no transcribing (not remembered).
    if (KE::CConductor* conductor = m_song.GetConductor())
        if (KE::CChordSymbols::HasChordNames(*conductor)) m_settings.chordNameOption = 1;
}

// Copies field by field instead of assigning the struct, which would wipe the tracks, chord style
// and beat already gathered. It runs on each Next from the type page, even if the type did not
// change, so unsaved edits from later pages give way to the stored values.
void CPartWizard::LoadTypeSettings() {
    const SPartWizardSettings stored = StoredSettings(m_store, m_settings.type);
    // A stored "include lyrics" counts only if this song has a lyric track.
    m_settings.includeLyrics = stored.includeLyrics && m_settings.lyricTrack;
    m_settings.melodyOption = stored.melodyOption;
    m_settings.chordNameOption = stored.chordNameOption;
    skipChordsWhenNamed();
    m_settings.fontNotes = stored.fontNotes;
    m_settings.fontLyrics = stored.fontLyrics;
    m_settings.fontChordNames = stored.fontChordNames;
    m_settings.fontChordChart = stored.fontChordChart;
    showSettings();
}

// Lengths are in ticks, with 1920 divided by the denominator for one beat. Denominators up to 4
// get a fixed list with 480 preselected, which also keeps a zero away from the division. For 6/8
// the list is 1920 / 8 = 240 and 5760 / 8 = 720, with 720 chosen; 7/8 offers 240 alone.
std::vector<int> CPartWizard::BeatList(int numerator, int denominator, int& chosen) {
    if (denominator <= 4) {
        chosen = 1;
        return {240, 480, 960};
    }
    std::vector<int> beats{1920 / denominator};
    chosen = 0;
    // Numerators 6, 9, 12 and so on also get a beat of three units, which becomes the choice. 3/8
    // stays with the single unit because 3 is below 6.
    if (numerator >= 6 && numerator % 3 == 0) {
        beats.push_back(5760 / denominator);
        chosen = 1;
    }
    return beats;
}

// ---- pages ----

void CPartWizard::buildTypePage() {
    auto* page = new CPage(*this, kTypePage);
    page->setTitle(QStringLiteral("Type of part (step 1 of 5)"));
    auto* layout = new QVBoxLayout(page);
    m_prompt = new QLabel(page);
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);
    m_types = new QButtonGroup(page);
    static const char* const names[] = {"Sing-Along part: melody and lyrics in large print",
                                        "Easy-Notes part: large notes with pitch names in the note heads",
                                        "Fake Book Lead Sheet: melody and chord names",
                                        "Chord Chart: lyrics with chord names", "Custom part"};
    // The button id is the type number, so the texts must stay in the order of EType; readPage
    // stores checkedId() directly as the type.
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), page);
        m_types->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch();
    setPage(kTypePage, page);
}

// Offers the staves of the current part, not the whole track list. Without a current part the
// combo stays empty, and readPage handles that as index -1.
void CPartWizard::fillTrackCombo(QComboBox* combo, bool soundingOnly) {
    KE::CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    if (!part) return;
    KE::POSITION pos = nullptr;
    // pos is the iteration cursor that both calls share; it must not be changed inside the loop.
    for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        if (!track || track->IsConductor() || (soundingOnly && !track->HasSoundingEvents())) continue;
        combo->addItem(QString::fromStdString(track->GetName()), QVariant::fromValue(static_cast<void*>(track)));
    }
}

// Finds the entry by its stored pointer, so tracks with equal names are told apart. A null or
// unlisted track falls back to the first entry, and an empty combo to no selection.
void CPartWizard::selectTrack(QComboBox* combo, KE::CTrack* track) {
    const int index = combo->findData(QVariant::fromValue(static_cast<void*>(track)));
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

void CPartWizard::buildLyricPage() {
    auto* page = new CPage(*this, kLyricPage);
    page->setTitle(QStringLiteral("Lyrics (step 2 of 5)"));
    auto* layout = new QVBoxLayout(page);
    m_noLyrics = new QLabel(
        QStringLiteral("This song does not have any staves with lyrics.  Hit the 'Next' button to skip this step."),
        page);
    m_noLyrics->setWordWrap(true);
    layout->addWidget(m_noLyrics);
    m_includeLyrics = new QCheckBox(QStringLiteral("Include lyrics"), page);
    layout->addWidget(m_includeLyrics);
    m_lyricNote = new QLabel(QStringLiteral("This staff was found to hold the lyrics:"), page);
    layout->addWidget(m_lyricNote);
    m_lyricLabel = new QLabel(QStringLiteral("Staff with lyrics:"), page);
    layout->addWidget(m_lyricLabel);
    m_lyricCombo = new QComboBox(page);
    layout->addWidget(m_lyricCombo);
    layout->addStretch();
    fillTrackCombo(m_lyricCombo, false);
    // clicked is sent for user actions and not for setChecked(), so updateLyricControls can set
    // the box without calling itself again through this handler.
    connect(m_includeLyrics, &QCheckBox::clicked, this, [this](bool on) {
        m_settings.includeLyrics = on;
        updateLyricControls();
    });
    setPage(kLyricPage, page);
}

// Corrects the settings before showing them: no lyric track turns lyrics off, and a chord chart
// with a lyric track turns them on. The box is then disabled in both cases, as the user has no
// choice to make.
void CPartWizard::updateLyricControls() {
    const bool lyrics = m_settings.lyricTrack != nullptr;
    if (!lyrics) m_settings.includeLyrics = false;
    if (lyrics && m_settings.type == SPartWizardSettings::kChordChart) m_settings.includeLyrics = true;
    m_noLyrics->setVisible(!lyrics);
    m_includeLyrics->setChecked(m_settings.includeLyrics);
    m_includeLyrics->setEnabled(lyrics && m_settings.type != SPartWizardSettings::kChordChart);
    m_lyricNote->setVisible(lyrics);
    m_lyricLabel->setVisible(lyrics);
    m_lyricCombo->setVisible(lyrics);
    m_lyricCombo->setEnabled(m_settings.includeLyrics);
}

void CPartWizard::buildMelodyPage() {
    auto* page = new CPage(*this, kMelodyPage);
    page->setTitle(QStringLiteral("Melody (step 3 of 5)"));
    auto* layout = new QVBoxLayout(page);
    m_chartNote = new QLabel(
        QStringLiteral("Chord charts do not display melody notes.  So, skip this step by hitting the 'Next' button."),
        page);
    m_chartNote->setWordWrap(true);
    layout->addWidget(m_chartNote);
    m_melodyLabel = new QLabel(QStringLiteral("Staff with the melody:"), page);
    layout->addWidget(m_melodyLabel);
    m_melodyCombo = new QComboBox(page);
    layout->addWidget(m_melodyCombo);
    auto* group = new QGroupBox(QStringLiteral("Display"), page);
    m_melodyGroupBox = group;
    auto* inner = new QVBoxLayout(group);
    m_melody = new QButtonGroup(page);
    static const char* const names[] = {"Melody only; the accompaniment on a hidden staff",
                                        "Melody and accompaniment on two staves", "Melody staff unchanged, not split"};
    // The ids 0 to 2 are the melodyOption values, so the order of the texts is part of the stored
    // format.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), group);
        m_melody->addButton(radio, i);
        inner->addWidget(radio);
    }
    layout->addWidget(group);
    layout->addStretch();
    // Tracks without sounding events are left out here, unlike in the lyric combo.
    fillTrackCombo(m_melodyCombo, true);
    setPage(kMelodyPage, page);
}

void CPartWizard::updateMelodyControls() {
    const bool chart = m_settings.type == SPartWizardSettings::kChordChart;
    m_chartNote->setVisible(chart);
    m_melodyLabel->setVisible(!chart);
    m_melodyCombo->setEnabled(!chart);
    m_melodyGroupBox->setEnabled(!chart);
    // button() returns null for an option outside 0..2; the current mark then stays where it is.
    if (QAbstractButton* b = m_melody->button(m_settings.melodyOption)) b->setChecked(true);
}

void CPartWizard::buildChordPage() {
    auto* page = new CPage(*this, kChordPage);
    page->setTitle(QStringLiteral("Chord names (step 4 of 5)"));
    auto* layout = new QVBoxLayout(page);
    m_chordOption = new QButtonGroup(page);
    static const char* const names[] = {"Transcribe chord names now",
                                        "Skip this step, because chord names have already been transcribed.",
                                        "Skip this step, and do not display chord names."};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), page);
        m_chordOption->addButton(radio, i);
        layout->addWidget(radio);
    }
    // Created without a parent and deleted in the wizard's destructor.
    m_chooser = new CChordStyleChooser;
    layout->addWidget(m_chooser->Build(page, m_view ? ProgramChordStyleFile() : std::string(), false));
    m_reviewStyle = new QPushButton(QStringLiteral("Review or Edit Chord Style"), page);
    layout->addWidget(m_reviewStyle, 0, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("Analyse the notes of these staves:"), page));
    m_analysed = new QListWidget(page);
    m_analysed->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_analysed);
    auto* buttons = new QHBoxLayout;
    m_allStaves = new QPushButton(QStringLiteral("All Staves (except drums)"), page);
    m_viewedStaves = new QPushButton(QStringLiteral("Currently Viewed Staves"), page);
    buttons->addWidget(m_allStaves);
    buttons->addWidget(m_viewedStaves);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* beatRow = new QHBoxLayout;
    beatRow->addWidget(new QLabel(QStringLiteral("Align chord names on beats:"), page));
    KE::CMeterDef meter(4, 4);
    // A song with no conductor or no measures counts as 4/4, which gives the beats 240, 480 and
    // 960 with 480 chosen.
    if (KE::CConductor* conductor = m_song.GetConductor(); conductor && conductor->GetMeasureCount() > 0)
        meter = conductor->GetMeter(0);
    int chosen = 0;
    m_beats = BeatList(int(meter.m_groups[0]), int(meter.m_den), chosen);
    m_beat = new CTickSpin(m_beats, chosen, page);
    m_beat->SetValue(m_beats[size_t(chosen)]);
    m_beat->Edit()->setReadOnly(true);
    // Stored now as well, so that Settings() agrees with the spin box before the chord page has
    // been read.
    m_settings.beat = m_beats[size_t(chosen)];
    beatRow->addWidget(m_beat);
    beatRow->addStretch();
    layout->addLayout(beatRow);
    // The most recent style, with its chord types in the boxes.
    m_chooser->Init();
    listViewedStaves();
    // idClicked comes from user clicks alone; updateChordControls can therefore check a button
    // without setting this off.
    connect(m_chordOption, &QButtonGroup::idClicked, this, [this](int id) {
        m_settings.chordNameOption = id;
        updateChordControls();
    });
    connect(m_allStaves, &QPushButton::clicked, this, [this] { listAllStaves(); });
    connect(m_viewedStaves, &QPushButton::clicked, this, [this] { listViewedStaves(); });
    connect(m_reviewStyle, &QPushButton::clicked, this, [this] {
        // The callback is optional, and without it the button does nothing.
        if (!editChordStyle) return;
        const QString chosenStyle = editChordStyle(m_chooser->GetName());
        if (chosenStyle.isEmpty()) return;
        // The combo is refilled before the name is looked up, so a style added in the dialog can
        // be found. If the name is not in the list, OnSelChange is not called.
        m_chooser->FillCombo();
        if (m_chooser->SelectName(chosenStyle)) m_chooser->OnSelChange();
    });
    setPage(kChordPage, page);
}

QComboBox* CPartWizard::StyleCombo() const { return m_chooser ? m_chooser->Combo() : nullptr; }

void CPartWizard::listAllStaves() {
    m_analysed->clear();
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = m_song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        if (track->IsConductor() || track->IsDrumTrack()) continue;
        // Passing the list as parent adds the item to it at once. That has to come before
        // setSelected, which has no effect on an item outside a list.
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_analysed);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        item->setSelected(true);
    }
}

// Lists the same tracks as listAllStaves, but selects those whose staff is shown in the current
// part. With no current part nothing is selected.
void CPartWizard::listViewedStaves() {
    m_analysed->clear();
    KE::CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = m_song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        if (track->IsConductor() || track->IsDrumTrack()) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_analysed);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        const KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
        item->setSelected(staff && staff->IsShown());
    }
}

// Staves, beat and style matter only when names are transcribed now (option 0), so the other two
// options disable them.
void CPartWizard::updateChordControls() {
    if (QAbstractButton* b = m_chordOption->button(m_settings.chordNameOption)) b->setChecked(true);
    const bool now = m_settings.chordNameOption == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_analysed, m_beat, m_reviewStyle, m_allStaves, m_viewedStaves})
        w->setEnabled(now);
    m_chooser->EnableCombo(now);
}

void CPartWizard::buildFontPage() {
    auto* page = new CPage(*this, kFontPage);
    page->setTitle(QStringLiteral("Font sizes (step 5 of 5)"));
    auto* layout = new QVBoxLayout(page);
    m_scoreFontsLabel = new QLabel(QStringLiteral("Choose font sizes for the items in the score:"), page);
    layout->addWidget(m_scoreFontsLabel);
    static const char* const names[] = {
        "Notes:", "Lyrics:", "Chord names:", "Choose font size for printing the chord chart:"};
    // Row order is notes, lyrics, chord names, chord chart. updateFontControls and readPage index
    // their arrays the same way, so the three must change together. Each row is a widget of its
    // own so that label and field can be hidden in one call.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QWidget(page);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QString::fromLatin1(names[i]), row);
        if (i == 3) m_chartFontLabel = label;
        rowLayout->addWidget(label);
        m_fonts[size_t(i)] = new QLineEdit(row);
        m_fonts[size_t(i)]->setMaximumWidth(60);
        rowLayout->addWidget(m_fonts[size_t(i)]);
        rowLayout->addStretch();
        m_fontRows[size_t(i)] = row;
        layout->addWidget(row);
    }
    layout->addStretch();
    setPage(kFontPage, page);
}

void CPartWizard::updateFontControls() {
    const bool chart = m_settings.type == SPartWizardSettings::kChordChart;
    m_scoreFontsLabel->setVisible(!chart);
    for (int i = 0; i < 3; ++i) m_fontRows[size_t(i)]->setVisible(!chart);
    m_fontRows[3]->setVisible(chart);
    const int sizes[] = {m_settings.fontNotes, m_settings.fontLyrics, m_settings.fontChordNames,
                         m_settings.fontChordChart};
    // Hidden rows are filled too, because readPage reads the four fields whatever the type is.
    for (int i = 0; i < 4; ++i) m_fonts[size_t(i)]->setText(QString::number(sizes[i]));
}

// Overwrites controls with m_settings, so edits on a page must have gone through readPage before
// this runs or they are lost.
void CPartWizard::showSettings() {
    if (QAbstractButton* b = m_types->button(m_settings.type)) b->setChecked(true);
    updateLyricControls();
    updateMelodyControls();
    updateChordControls();
    updateFontControls();
}

// ---- moving between pages ----

bool CPartWizard::readPage(int id) {
    switch (id) {
    case kTypePage:
        // checkedId() is -1 when no button is marked; returning false then keeps the user on the
        // page.
        m_settings.type = m_types->checkedId();
        return m_settings.type >= 0;
    case kLyricPage:
        m_settings.includeLyrics = m_includeLyrics->isChecked();
        m_settings.lyricTrack = m_lyricCombo->currentIndex() >= 0 ? trackData(m_lyricCombo->currentData())
                                                                  : m_settings.lyricTrack;
        return true;
    case kMelodyPage:
        // With no button marked, -1 is raised to 0, the first option.
        m_settings.melodyOption = std::max(0, m_melody->checkedId());
        m_settings.melodyTrack = m_melodyCombo->currentIndex() >= 0 ? trackData(m_melodyCombo->currentData()) : nullptr;
        return true;
    case kChordPage:
        m_settings.chordNameOption = std::max(0, m_chordOption->checkedId());
        m_settings.chordStyle = m_chooser->GetName();
        m_settings.beat = m_beat->Value();
        // The page can be read more than once, on Next and again on Back, so the list is emptied
        // first to avoid duplicates.
        m_settings.analysedTracks.clear();
        for (int row = 0; row < m_analysed->count(); ++row)
            if (m_analysed->item(row)->isSelected())
                m_settings.analysedTracks.push_back(trackData(m_analysed->item(row)->data(Qt::UserRole)));
        return true;
    case kFontPage: {
        int* sizes[] = {&m_settings.fontNotes, &m_settings.fontLyrics, &m_settings.fontChordNames,
                        &m_settings.fontChordChart};
        for (int i = 0; i < 4; ++i) {
            int value = *sizes[i];
            // The value goes through a local copy, so a refused entry leaves its setting as it
            // was. Rows before it are already stored: if chord names fail, the new note and lyric
            // sizes remain.
            if (!ReadIntegerField(m_fonts[size_t(i)], value, kMinFont, kMaxFont, true, this)) return false;
            *sizes[i] = value;
        }
        return true;
    }
    default:
        return true;
    }
}

// Qt calls this for Finish as well as Next, which is how the font page gets read. The type must be
// read before LoadTypeSettings, which loads by m_settings.type.
bool CPartWizard::validateCurrentPage() {
    const int id = currentId();
    if (!readPage(id)) return false;
    if (id == kTypePage) LoadTypeSettings();
    return true;
}

// The values have to be stored before leaving: coming forward again runs initializePage, which
// refills the controls from m_settings. A refused value keeps the page open.
void CPartWizard::back() {
    if (!readPage(currentId())) return;
    QWizard::back();
}

// Qt's default follows ascending ids and would show melody (2055) before lyrics (2056), so the
// order is spelled out. -1 marks the font page as the last, where Finish appears.
int CPartWizard::nextId() const {
    switch (currentId()) {
    case kTypePage:
        return kLyricPage;
    case kLyricPage:
        return kMelodyPage;
    case kMelodyPage:
        return kChordPage;
    case kChordPage:
        return kFontPage;
    default:
        return -1;
    }
}

}  // namespace CX
