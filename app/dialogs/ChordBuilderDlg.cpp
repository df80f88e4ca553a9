/*
 * Keeps one chord, m_chord, in step with the radio buttons, the written name, a two-staff preview
 * and a chord symbol in the score. A click on a structure button reads the buttons through
 * TakeValues, makes chord type and fifth agree, then sends the result out through ShowValues,
 * UpdateName and ApplyToScore. SetChord works the other way, from a name to the chord and the
 * buttons. Both pictures paint from the members, so a change only has to request a repaint. Close
 * and Cancel each end in Finish, which reports to the tool link once.
 */
#include "app/dialogs/ChordBuilderDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "app/dialogs/ChordPictures.h"
#include "app/dialogs/MusicPicture.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordBuilderPreview.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/chords/ChordVoicing.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

// Runs parallel to kRootNames, and the shared index is also the root button's id, so the two
// tables must change together. Index 2 is Bb with code 30 and index 3 is A# with code 31: the two
// spellings of one key stay distinct.
const std::array<int, 17> CChordBuilderDlg::kRootCodes = {0,  33, 30, 31, 27, 24, 25, 21, 20,
                                                          18, 15, 12, 9,  10, 6,  3,  4};

namespace {

const char* const kRootNames[17] = {"C",  "B", "Bb", "A#", "A",  "Ab", "G#", "G", "Gb",
                                    "F#", "F", "E",  "Eb", "D#", "D",  "Db", "C#"};

// The preview's song: one 4/4 measure on a treble and a bass staff.
KE::CSong* MakeBuilderPreviewSong() {
    auto* song = new KE::CSong(nullptr, nullptr, nullptr, 0);
    const KE::CMeterDef four(4, 4);
    song->GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 1, KE::FinalBarline::Stays);
    KE::CTrack* before = nullptr;
    for (long clef : {KE::kClefTreble, KE::kClefBass}) {
        KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, before);
        // The track gets its measure before the clef is set, because the clef is applied to the
        // measure range 0 to 0.
        track->EnsureMeasureCount(nullptr, 1);
        track->SetClefForMeasures(nullptr, 0, 0, int(clef));
        song->GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, KE::Placement::After, nullptr);
        // On the first pass there is no earlier track; on the second the bass track is added after
        // the treble one.
        before = track;
    }
    return song;
}

// The grand staff fills the preview's frame at this zoom (percent).
constexpr int kPreviewZoom = 100;

// These types carry an altered fifth of their own. OnStructureRadio replaces them with major when
// the user picks a fifth that is not altered.
bool IsDiminishedOrAugmented(int quality) {
    return quality == KE::kChordDiminished || quality == KE::kChordDiminishedSeventh ||
           quality == KE::kChordHalfDiminished || quality == KE::kChordAugmented;
}

}  // namespace

CChordBuilderDlg::CChordBuilderDlg(CCantrixView* view, CAppSettings* settings, SToolLink link, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_settings(settings), m_link(std::move(link)) {
    setWindowTitle(QStringLiteral("Chord Builder"));
    setModal(false);
    // Without settings the member defaults stand: playing on, treble staff shown, bass staff
    // hidden.
    if (m_settings) {
        m_play = m_settings->Get(ESetting::PlayInChordBuilderDialog) != 0;
        m_showTreble = m_settings->Get(ESetting::ShowTrebleClef) != 0;
        m_showBass = m_settings->Get(ESetting::ShowBassClef) != 0;
    }
    m_chord.Parse(m_name.toStdString());
    m_preview = std::make_unique<KE::CChordBuilderPreview>(MakeBuilderPreviewSong(), true, kPreviewZoom);
    // Build has to come first: ShowValues and UpdateName use the widgets it creates without
    // testing for null.
    Build();
    ShowValues();
    UpdateName();
}

// Covers a builder that is destroyed without Close or Cancel: the tool link is still told. After
// either of those, Finish returns at once. The chord name is not restored on this path.
CChordBuilderDlg::~CChordBuilderDlg() { Finish(); }

void CChordBuilderDlg::Build() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Makes one titled box of radio buttons whose ids are their positions in `texts`, filled row
    // by row. With 2 columns, item 5 lands in row 2, column 1. The group is stored in m_groups,
    // where the other methods look it up by EGroup.
    auto makeGroup = [this](EGroup group, const QString& title, const std::vector<QString>& texts, int columns) {
        auto* frame = new QGroupBox(title, this);
        auto* grid = new QGridLayout(frame);
        grid->setVerticalSpacing(1);
        auto* buttons = new QButtonGroup(frame);
        for (int i = 0; i < int(texts.size()); ++i) {
            auto* b = new QRadioButton(texts[size_t(i)], frame);
            buttons->addButton(b, i);
            grid->addWidget(b, i / columns, i % columns);
        }
        // idClicked fires for clicks but not for setChecked(), so ShowValues can set the buttons
        // without re-entering OnStructureRadio.
        connect(buttons, &QButtonGroup::idClicked, this, [this, group](int id) { OnStructureRadio(group, id); });
        m_groups[size_t(group)] = buttons;
        return frame;
    };
    std::vector<QString> roots;
    for (const char* r : kRootNames) roots.push_back(QString::fromLatin1(r));
    // The extra "none" entry moves each bass button one place up from its root twin: Bb is root
    // button 2 but bass button 3. ShowValues and TakeValues both allow for this shift.
    std::vector<QString> basses{QStringLiteral("none")};
    basses.insert(basses.end(), roots.begin(), roots.end());
    auto* pitches = new QHBoxLayout;
    pitches->addWidget(makeGroup(kRoot, QStringLiteral("Root"), roots, 1));
    pitches->addWidget(makeGroup(kBass, QStringLiteral("Slash / Bass "), basses, 1));
    left->addLayout(pitches);

    auto* structure = new QVBoxLayout;
    // The order of these texts is significant. TakeValues stores the button id directly as
    // m_nQuality, so each position must equal the type's code. The same holds for the fifth and
    // the extension groups below.
    structure->addWidget(
        makeGroup(kType, QStringLiteral("Chord type"),
                  {QStringLiteral("major"), QStringLiteral("7th"), QStringLiteral("major 7th"), QStringLiteral("6th"),
                   QStringLiteral("minor"), QStringLiteral("minor 7th"), QStringLiteral("minor, major 7th"),
                   QStringLiteral("dim"), QStringLiteral("full dim 7th"), QStringLiteral("half dim (m7b5)"),
                   QStringLiteral("aug"), QStringLiteral("sus"), QStringLiteral("sus7")},
                  2));
    structure->addWidget(makeGroup(
        kFifth, QStringLiteral("5th"),
        {QStringLiteral("normal"), QStringLiteral("5 (no 3rd)"), QStringLiteral("b5"), QStringLiteral("#5")}, 4));
    structure->addWidget(
        makeGroup(kNinth, QStringLiteral("9th"),
                  {QStringLiteral("no 9th"), QStringLiteral("9"), QStringLiteral("b9"), QStringLiteral("#9")}, 4));
    structure->addWidget(
        makeGroup(kEleventh, QStringLiteral("11th"),
                  {QStringLiteral("no 11th"), QStringLiteral("11"), QStringLiteral("b11"), QStringLiteral("#11")}, 4));
    structure->addWidget(
        makeGroup(kThirteenth, QStringLiteral("13th"),
                  {QStringLiteral("no 13th"), QStringLiteral("13"), QStringLiteral("b13"), QStringLiteral("#13")}, 4));
    right->addLayout(structure);

    m_locationLabel = new QLabel(this);
    QFont bold = m_locationLabel->font();
    bold.setBold(true);
    m_locationLabel->setFont(bold);
    right->addWidget(m_locationLabel);
    auto* pictures = new QHBoxLayout;
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addWidget(new QLabel(QStringLiteral("Chord:"), this));
    m_namePicture = new CMusicPicture(this, QSize(220, 90));
    m_namePicture->SetPainter([this](QPainter& p, const QRect& r) { DrawName(p, r); });
    nameColumn->addWidget(m_namePicture);
    pictures->addLayout(nameColumn);
    m_previewPicture = new CMusicPicture(this, QSize(260, 190));
    m_previewPicture->SetPainter([this](QPainter& p, const QRect& r) { DrawPreview(p, r); });
    pictures->addWidget(m_previewPicture);
    right->addLayout(pictures);

    m_playBox = new QCheckBox(QStringLiteral("Play chord each time you change it."), this);
    m_trebleBox = new QCheckBox(QStringLiteral("Show treble clef"), this);
    m_bassBox = new QCheckBox(QStringLiteral("Show bass clef"), this);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_playBox);
    boxes->addWidget(m_trebleBox);
    boxes->addWidget(m_bassBox);
    right->addLayout(boxes);
    // Switching the box on plays the current chord at once, as a sample; switching it off only
    // records the choice.
    connect(m_playBox, &QCheckBox::clicked, this, [this] {
        TakeValues();
        if (m_play) PlayChord();
    });
    // The clef choices do not touch the chord or the score. DrawPreview reads them when it paints,
    // so a repaint of the preview is enough.
    for (QCheckBox* clef : {m_trebleBox, m_bassBox})
        connect(clef, &QCheckBox::clicked, this, [this] {
            TakeValues();
            m_previewPicture->update();
        });
    right->addWidget(
        new QLabel(QStringLiteral("TIP: You can enter chords by playing them on your MIDI keyboard."), this));

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever one has the focus. With this off, Close remains the default button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    addButton(QStringLiteral("Play"), [this] { PlayChord(); });
    addButton(QStringLiteral("Prev"), [this] {
        if (m_link.moveToAdjacent) m_link.moveToAdjacent(false);
    });
    addButton(QStringLiteral("Next"), [this] {
        if (m_link.moveToAdjacent) m_link.moveToAdjacent(true);
    });
    addButton(QStringLiteral("Select Sound"), [this] {
        if (m_link.selectSound) {
            m_link.selectSound();
            return;
        }
        // The play-along sound dialog is the main frame's command.
        CQVApp* app = GetQVApp();
        if (auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr)
            frame->OnCmdMsg(CommandId::PlayAlongSound);
    });
    buttons->addStretch(1);
    addButton(QStringLiteral("Close"), [this] { accept(); })->setDefault(true);
    addButton(QStringLiteral("Cancel"), [this] { reject(); });
    buttons->addWidget(MakeHelpButton());
    right->addLayout(buttons);
}

// Copies the chord and the options into the widgets; TakeValues is its inverse. It changes no
// chord data and writes nothing to the score.
void CChordBuilderDlg::ShowValues() {
    auto check = [this](EGroup group, int index) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the states are set and restored afterwards.
        QButtonGroup* g = m_groups[size_t(group)];
        // A code outside the table leaves every button of its group clear.
        g->setExclusive(false);
        for (QAbstractButton* b : g->buttons()) {
            const bool on = g->id(b) == index;
            b->setChecked(on);
            QFont font = b->font();
            font.setBold(on);
            b->setFont(font);
        }
        g->setExclusive(true);
    };
    // Finds the button for a pitch code. Code 30 sits at index 2, giving 2 for the root group and
    // 3 for the bass group. The result -1 matches no button id.
    auto indexOf = [](int code, bool bass) {
        if (bass && code == KE::kChordNoBass) return 0;
        for (size_t i = 0; i < kRootCodes.size(); ++i)
            if (kRootCodes[i] == code) return int(i) + (bass ? 1 : 0);
        return -1;
    };
    check(kRoot, indexOf(m_chord.m_nRoot, false));
    check(kBass, indexOf(m_chord.m_nBass, true));
    check(kType, m_chord.m_nQuality);
    check(kFifth, m_chord.m_nFifth);
    check(kNinth, m_chord.m_nNinth);
    check(kEleventh, m_chord.m_nEleventh);
    check(kThirteenth, m_chord.m_nThirteenth);
    m_playBox->setChecked(m_play);
    m_trebleBox->setChecked(m_showTreble);
    m_bassBox->setChecked(m_showBass);
    m_locationLabel->setText(LocationText());
}

int CChordBuilderDlg::ChosenIndex(EGroup group) const { return m_groups[size_t(group)]->checkedId(); }

// Reads the widgets back into the chord and the options. A group with nothing checked yields -1
// and leaves its field alone, so a parsed value that has no button survives a click in another
// group.
void CChordBuilderDlg::TakeValues() {
    if (const int root = ChosenIndex(kRoot); root >= 0) m_chord.m_nRoot = kRootCodes[size_t(root)];
    if (const int bass = ChosenIndex(kBass); bass >= 0)
        m_chord.m_nBass = bass == 0 ? KE::kChordNoBass : kRootCodes[size_t(bass - 1)];
    // The order must follow EGroup from kType on, because the loop indexes with g - kType: kNinth
    // is 4 and kType is 2, so it reaches fields[2], the ninth.
    int* fields[] = {&m_chord.m_nQuality, &m_chord.m_nFifth, &m_chord.m_nNinth, &m_chord.m_nEleventh,
                     &m_chord.m_nThirteenth};
    for (int g = kType; g < kGroupCount; ++g)
        if (const int index = ChosenIndex(EGroup(g)); index >= 0) *fields[g - kType] = index;
    m_play = m_playBox->isChecked();
    m_showTreble = m_trebleBox->isChecked();
    m_showBass = m_bassBox->isChecked();
}

QString CChordBuilderDlg::LocationText() const {
    KE::CSong* song = m_view ? m_view->GetSong() : nullptr;
    if (!m_hasLocation || !song || !song->GetConductor())
        return QStringLiteral("Click on score where you want to add chord");
    int measure = 0, beat = 0, tick = 0;
    song->GetConductor()->LocationToMeasureBeatTick(m_location, measure, beat, tick, false);
    // The tick is shown only when the location lies off the beat.
    if (tick == 0) return QStringLiteral("Chord Location:    Measure: %1  Beat: %2").arg(measure).arg(beat);
    return QStringLiteral("Chord Location:    Measure: %1  Beat: %2 Tick: %3").arg(measure).arg(beat).arg(tick);
}

void CChordBuilderDlg::ChooseButton(EGroup group, int index) {
    // click() sends the same signals as a mouse click, so the full OnStructureRadio path runs. An
    // index without a button is ignored.
    if (QAbstractButton* b = m_groups[size_t(group)]->button(index)) b->click();
}

// Handles a click in any of the seven groups. Only the fifth and the chord type affect each other;
// root, bass and extension clicks go straight through to the display and the score.
void CChordBuilderDlg::OnStructureRadio(EGroup group, int index) {
    TakeValues();
    // This is a reference into m_chord, so assignments below change the chord itself.
    int& quality = m_chord.m_nQuality;
    if (group == kFifth) {
        // "normal" and "5 (no 3rd)" contradict a diminished or augmented type, which therefore
        // falls back to major; other types are kept.
        if (index <= 1) {
            if (IsDiminishedOrAugmented(quality)) quality = KE::kChordMajor;
        } else if (index == 2) {
            // A flat fifth selects a diminished type. The listed seventh chords become half
            // diminished, so "minor 7th" turns into m7b5; the three diminished types stay as they
            // are, and anything else, such as "6th", becomes plain diminished.
            if (quality == KE::kChordDominantSeventh || quality == KE::kChordMajorSeventh ||
                quality == KE::kChordMinorSeventh || quality == KE::kChordSeventhSuspendedFourth)
                quality = KE::kChordHalfDiminished;
            else if (quality != KE::kChordDiminished && quality != KE::kChordDiminishedSeventh &&
                     quality != KE::kChordHalfDiminished)
                quality = KE::kChordDiminished;
        } else {
            quality = KE::kChordAugmented;
        }
    } else if (group == kType) {
        // The reverse direction: the type picks the fifth button, 2 for "b5", 3 for "#5" and 0 for
        // "normal". Minor with a major 7th is the exception and keeps the fifth already chosen.
        if (quality == KE::kChordDiminished || quality == KE::kChordDiminishedSeventh ||
            quality == KE::kChordHalfDiminished)
            m_chord.m_nFifth = 2;
        else if (quality == KE::kChordAugmented)
            m_chord.m_nFifth = 3;
        else if (quality != KE::kChordMinorMajorSeventh)
            m_chord.m_nFifth = 0;
        // Compares type codes by size, so it depends on their order: from "dim" on, which includes
        // the augmented and suspended types, choosing a type clears the 9th, 11th and 13th.
        if (quality >= KE::kChordDiminished) m_chord.m_nNinth = m_chord.m_nEleventh = m_chord.m_nThirteenth = 0;
    }
    ShowValues();
    UpdateName();
    // Playing waits for the next DrawName, so the new name is on screen when the chord sounds.
    if (m_play) {
        m_playAfterRepaint = true;
        update();
    }
    // Must follow UpdateName, since the text written to the score is m_name.
    ApplyToScore();
}

void CChordBuilderDlg::UpdateName() {
    // The name is formatted afresh from the chord's fields, so after a click it may be spelled
    // differently from the text given to SetChord.
    m_name = QString::fromStdString(m_chord.FormatName());
    m_namePicture->update();
    m_previewPicture->update();
}

// Loads a chord without editing the score. The given spelling is kept as the name, not
// reformatted, and becomes the one Cancel restores. A null location leaves the previous one in
// force.
void CChordBuilderDlg::SetChord(const QString& name, const KE::CLocation* location, bool play) {
    m_name = m_restore = name;
    // Starts from a fresh chord so that nothing of the previous one can remain in fields the new
    // name does not set.
    m_chord = KE::CChordNameFormat();
    m_chord.Parse(name.toStdString());
    if (location) {
        m_location = *location;
        m_hasLocation = true;
    }
    ShowValues();
    m_namePicture->update();
    m_previewPicture->update();
    // Both must agree: the caller's request and the user's check box.
    if (play && m_play) PlayChord();
}

// Writes m_name into the chord symbol already present at the location. It creates no symbol: with
// no location, view, song, score or symbol there it returns quietly, and the builder goes on
// working by itself.
void CChordBuilderDlg::ApplyToScore() {
    if (!m_hasLocation || !m_view) return;
    KE::CSong* song = m_view->GetSong();
    KE::CScore* score = m_view->GetScore();
    if (!song || !score || !song->GetConductor()) return;
    KE::CEngraveChordName* symbol = KE::CChordSymbols::FindChordName(*song->GetConductor(), m_location);
    if (!symbol) return;
    // When the view refuses the edit, the symbol is left untouched and there is no EndEdit to
    // pair.
    if (!m_view->BeginEdit(QStringLiteral("Edit Chord"))) return;
    symbol->SetText(song->GetActiveUndoManager(), m_name.toStdString());
    m_view->EndEdit(true);
}

void CChordBuilderDlg::DrawName(QPainter& painter, const QRect& rect) {
    DrawChordText(painter, rect.adjusted(6, 6, -6, -6), m_name);
    if (m_playAfterRepaint) {
        // Cleared before playing so that one choice sounds once; later repaints, such as
        // uncovering the window, stay silent.
        m_playAfterRepaint = false;
        PlayChord();
    }
}

void CChordBuilderDlg::DrawPreview(QPainter& painter, const QRect& rect) {
    if (!m_preview) return;
    try {
        // Staves and chord are handed over on each paint, before the layout that depends on them.
        // This is why callers need only call update() after a change.
        m_preview->ShowStaves(m_showTreble, m_showBass);
        m_preview->ShowChord(m_chord);
        KE::CDrawnEngravingPass pass;
        KE::CEngraveLayoutHooks hooks;
        m_preview->Layout(100, CSize(rect.width(), rect.height()), &pass, &hooks);
        m_preview->DrawAt(painter, rect.left(), rect.top());
    } catch (const std::exception&) {
        // A preview that cannot be laid out stays blank; the name still shows.
    }
}

// Turns the chord into MIDI notes and sends them to the link's player if one is set, otherwise to
// the program's note audition. A chord that yields no notes makes no sound.
void CChordBuilderDlg::PlayChord() {
    std::vector<int> notes;
    KE::CChordVoicing::BuildChordMidiNotes(m_chord, notes, true, true);
    if (notes.empty()) return;
    if (m_link.play) {
        m_link.play(notes);
    } else if (CQVApp* app = GetQVApp()) {
        app->GetMidiConfig().AuditionNotes(notes);
    }
}

void CChordBuilderDlg::Finish() {
    if (m_finished) return;
    // Set before the callback runs, so a callback that leads back here, for example by destroying
    // the dialog, is not called a second time.
    m_finished = true;
    if (m_link.closed) m_link.closed();
}

void CChordBuilderDlg::accept() {
    // A repaint still pending while the window closes must not play the chord; reject does the
    // same.
    m_playAfterRepaint = false;
    TakeValues();
    if (m_settings) {
        m_settings->Set(ESetting::PlayInChordBuilderDialog, m_play ? 1 : 0);
        m_settings->Set(ESetting::ShowTrebleClef, m_showTreble ? 1 : 0);
        m_settings->Set(ESetting::ShowBassClef, m_showBass ? 1 : 0);
    }
    Finish();
    CDialogWithHelp::accept();
}

void CChordBuilderDlg::reject() {
    m_playAfterRepaint = false;
    // The saved name is parsed again so that name and chord agree, then written to the score as
    // one more edit. Earlier "Edit Chord" steps are not undone. The play and clef options are not
    // stored.
    m_name = m_restore;
    m_chord = KE::CChordNameFormat();
    m_chord.Parse(m_name.toStdString());
    ApplyToScore();
    Finish();
    CDialogWithHelp::reject();
}

}  // namespace CX
