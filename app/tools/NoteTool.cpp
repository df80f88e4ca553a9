/*
 * Turns mouse, key and menu input for notes into calls on two helpers: m_entry places new notes,
 * m_edits changes the selected ones. Sync gives both the active view, and the handlers call it
 * before using them. Menu commands and many key combinations meet in OnToolCommand, which offers
 * an id to one group of commands after another until one takes it. Feedback runs in two stages:
 * MeasureFeedback stores a ghost or a note's info, PaintFeedback draws what was stored. A pitch
 * drag lives in m_drag from press to release and reaches the score only in EndPitchDrag.
 */
#include "app/tools/NoteTool.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteToolDialogs.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/tools/ToolTypedCommands.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "app/view/RangeSelection.h"
#include "scrivel/foundation/PitchName.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/playscore/NoteHeadAudition.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace CX {

namespace {

// 0 says that the id is no accidental command, so the result serves as a test as well as a code:
// OnPitchCommand hands a nonzero code to SetAccidental, IsPitchCommand only asks whether there is
// one.
int AccidentalOf(int id) {
    switch (id) {
    case CommandId::NoteRemoveAccidental:
        return 16;
    case CommandId::NoteDoubleFlat:
        return 5;
    case CommandId::NoteFlat:
        return 4;
    case CommandId::NoteNatural:
        return 3;
    case CommandId::NoteSharp:
        return 1;
    case CommandId::NoteDoubleSharp:
        return 2;
    default:
        return 0;
    }
}

// As with AccidentalOf, 0 means the id is not one of these commands. UpdateCmdUI also compares the
// code with the shapes found in the selection, so the numbers here have to be those the note heads
// carry.
int HeadShapeOf(int id) {
    switch (id) {
    case CommandId::NoteHeadNormal:
        return 4;
    case CommandId::NoteHeadDiamond:
        return 227;
    case CommandId::NoteHeadX:
        return 220;
    case CommandId::NoteHeadPlus:
        return 222;
    case CommandId::NoteHeadSquare:
        return 225;
    case CommandId::NoteHeadTriangle:
        return 223;
    default:
        return 0;
    }
}

// The timing commands: which edit, which way.
struct STimingCommand {
    // Three button ids and the menu id of one edit. They act alike, because FindTiming returns the
    // same row for the four of them.
    int ids[4];
    CNoteToolEdits::ETimingEdit edit;
    int sign;
};
// TimingMenuText picks its texts by the position of a row in this table. A row inserted or moved
// here needs the same change in kTexts, or the menu would name the wrong edit.
constexpr STimingCommand kTimingCommands[] = {
    {{CommandId::NoteAttackRightButton1, CommandId::NoteAttackRightButton2, CommandId::NoteAttackRightButton3,
      CommandId::NoteAttackRight},
     CNoteToolEdits::kMoveAttack,
     1},
    {{CommandId::NoteAttackLeftButton1, CommandId::NoteAttackLeftButton2, CommandId::NoteAttackLeftButton3,
      CommandId::NoteAttackLeft},
     CNoteToolEdits::kMoveAttack,
     -1},
    {{CommandId::NoteDurationIncreaseButton1, CommandId::NoteDurationIncreaseButton2,
      CommandId::NoteDurationIncreaseButton3, CommandId::NoteDurationIncrease},
     CNoteToolEdits::kChangeDuration,
     1},
    {{CommandId::NoteDurationDecreaseButton1, CommandId::NoteDurationDecreaseButton2,
      CommandId::NoteDurationDecreaseButton3, CommandId::NoteDurationDecrease},
     CNoteToolEdits::kChangeDuration,
     -1},
    {{CommandId::NoteShiftRightButton1, CommandId::NoteShiftRightButton2, CommandId::NoteShiftRightButton3,
      CommandId::NoteShiftRight},
     CNoteToolEdits::kShiftNote,
     1},
    {{CommandId::NoteShiftLeftButton1, CommandId::NoteShiftLeftButton2, CommandId::NoteShiftLeftButton3,
      CommandId::NoteShiftLeft},
     CNoteToolEdits::kShiftNote,
     -1},
};
// Ticks that one menu or button command changes; the row's sign gives the direction, so
// NoteShiftLeft sends -15 to EditTiming. The arrow keys take their step from KeyStep instead.
constexpr int kMenuStep = 15;

// The pointer leads into kTimingCommands itself, not to a copy. TimingMenuText depends on that
// when it subtracts the start of the table to get a row number.
const STimingCommand* FindTiming(int id) {
    for (const STimingCommand& c : kTimingCommands)
        for (int i : c.ids)
            if (i == id) return &c;
    return nullptr;
}

// Commands the note tool's menus show that the grace-note tool carries out.
bool IsGraceToolCommand(int id) {
    // The borrow commands are tested as a range, so their ids have to stay consecutive, with no
    // foreign id between left and right.
    return id == CommandId::OrnamentAccidentalDialog || id == CommandId::GraceTranscribe ||
           (id >= CommandId::GraceBorrowLeft && id <= CommandId::GraceBorrowRight);
}

// The commands whose check marks show the selected notes' values in select mode.
bool IsSelectionValueCommand(int id) {
    // The id of a note value is NoteValueBase plus the value in ticks, which leaves wide gaps in
    // this range. The second test keeps out ids that fall into a gap.
    if (id >= CommandId::NoteValueSixtyFourth && id <= CommandId::NoteValueWhole)
        return CNoteToolEntry::IsEntryCommand(id);
    switch (id) {
    case CommandId::NoteNoDot:
    case CommandId::NoteOneDot:
    case CommandId::NoteTwoDots:
    case CommandId::NoteNoTuplet:
    case CommandId::NoteTriplet:
    case CommandId::NoteQuintuplet:
    case CommandId::NoteTripletDoubleFirst:
    case CommandId::NoteSingleVoice:
    case CommandId::NoteUpperVoice:
    case CommandId::NoteLowerVoice:
        return true;
    default:
        return false;
    }
}

// NoteRemoveCourtesy is not in this list because UpdateCmdUI answers for it separately, by whether
// a selected head has a courtesy accidental.
bool IsPitchCommand(int id) {
    return id == CommandId::NoteRaise || id == CommandId::NoteLower || id == CommandId::NoteOctaveUp ||
           id == CommandId::NoteOctaveDown || AccidentalOf(id) || id == CommandId::NoteEnharmonicUp ||
           id == CommandId::NoteEnharmonicDown || id == CommandId::NoteAddCourtesy;
}

// Tells whether a key is down at this moment. OnKeyDown uses it to read combinations such as p +
// Up Arrow, where the letter stays held while the arrow arrives as the key event.
bool Held(int key) { return CHeldKeys::Instance().IsDown(key); }

}  // namespace

CNoteTool::CNoteTool(CToolMgr& manager)
    : CTool(manager), m_entry(std::make_unique<CNoteToolEntry>()), m_edits(std::make_unique<CNoteToolEdits>()) {
    // Both helpers report through the same callback. It captures this, as the other callbacks set
    // here do, so the helpers must not call them once the tool is gone.
    auto status = [this](const QString& text, bool timed) { ShowStatus(text, timed); };
    m_entry->showStatus = status;
    m_edits->showStatus = status;
    // The edits open and close their steps as every tool does.
    m_edits->beginStep = [this](const QString& name, unsigned commandId, bool refuse) {
        return BeginToolEdit(name, commandId, refuse);
    };
    // The measure is marked before EndToolEdit closes the step, and for a step that is discarded
    // as well as for one that is kept.
    m_edits->endStep = [this](bool keep) {
        // Note edits mark their track's measures, not the song's: the page
        // shown is engraved again from its first measure.
        if (CCantrixView* view = ActiveView()) MarkChangedMeasure(view->GetCurrentPageMeasure());
        return EndToolEdit(keep);
    };
    // New and changed notes sound for 200 ms through the program's audition player.
    m_entry->audition = [this](KE::CTrack* track, const KE::CLocation& at, int pitch) {
        KE::CSong* song = Song();
        // The entry helper names a place by measure and slice while the player wants ticks, so the
        // song's conductor converts it first. Without a song there is nothing to convert with, and
        // the note stays silent.
        if (song) Audition(track, song->GetConductor()->GetTickOfLocation(at), pitch);
    };
    m_edits->audition = [this](const std::vector<KE::CNoteHead*>& heads) { AuditionHeads(heads); };
    m_edits->showMessage = [](const QString& text) {
        CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Information);
    };
}

CNoteTool::~CNoteTool() = default;

// Sounds one pitch at the song's default velocity, because a note being placed or dragged has no
// head to ask for its own. A missing player, track or song makes it silent. The later use of app
// needs no test, since a player was found only if app exists.
void CNoteTool::Audition(KE::CTrack* track, long tick, int pitch) const {
    CQVApp* app = GetQVApp();
    KE::CNoteAuditionPlayer* player = app ? app->GetAuditionPlayer() : nullptr;
    KE::CSong* song = Song();
    if (!player || !track || !song) return;
    player->PlayNote(track, std::int32_t(tick), pitch, song->GetDefaultVelocity(), app->GetMasterVolume(), kAuditionMs);
}

// Differs from Audition in taking existing note heads, so no track, tick or velocity has to be
// supplied. An empty list plays nothing.
void CNoteTool::AuditionHeads(const std::vector<KE::CNoteHead*>& heads) const {
    CQVApp* app = GetQVApp();
    KE::CNoteAuditionPlayer* player = app ? app->GetAuditionPlayer() : nullptr;
    if (!player || heads.empty()) return;
    KE::PlayNoteHeads(*player, heads, app->GetMasterVolume(), kAuditionMs);
}

// Brings the helper's grace settings up to date before a click, a mouse move or the Insert key in
// add mode. The settings start from their defaults each time and the grace tool then fills in its
// own, so nothing is left over from an earlier call. Outside grace entry only the flag is written.
void CNoteTool::SyncGraceEntry() {
    m_entry->graceEntry = IsAddMode() && IsGraceEntry();
    if (!m_entry->graceEntry) return;
    m_entry->grace = SGraceEntrySettings();
    if (CTool* grace = GraceTool()) grace->GetGraceEntrySettings(m_entry->grace);
}

// Points both helpers at the active view and tells whether there was one. It can be const because
// it changes the helpers and not the tool's own members, which lets StatusText and UpdateCmdUI
// call it. On false the helpers keep the view they had, so callers that edit or read the selection
// stop there.
bool CNoteTool::Sync() const {
    CCantrixView* view = ActiveView();
    if (!view) return false;
    m_entry->SetView(*view);
    m_edits->SetView(*view);
    return true;
}

// Syncs first so that a caller gets the helper on the active view. The result of Sync is not
// passed on: without a view the caller receives the helper as it last stood.
CNoteToolEntry& CNoteTool::Entry() {
    Sync();
    return *m_entry;
}

CNoteToolEdits& CNoteTool::Edits() {
    Sync();
    return *m_edits;
}

void CNoteTool::ShowStatus(const QString& text, bool timed) const {
    CCustomStatusBar* bar = StatusBar();
    if (!bar) return;
    if (timed)
        bar->ShowTimedMessage(text, nullptr, 2);
    else
        bar->SetMessage(text);
}

// ---- face ----

bool CNoteTool::IsGraceEntry() const {
    // The grace toolbar decides by itself in add mode, before the selection is looked at. In
    // select mode only the selection counts, whatever the palette shows.
    CPaletteMgr* palette = Frame() ? Frame()->PaletteManager() : nullptr;
    if (IsAddMode() && palette && palette->CurrentTool() == kGraceToolbar) return true;
    // Only grace-note chords selected.
    bool grace = false;
    KE::CScore* score = Score();
    if (!score) return false;
    KE::POSITION pos = nullptr;
    // One chord of normal size settles the answer as false. Objects that are neither chords nor
    // heads, and chords without heads, are passed over, so a selection made up of those alone ends
    // with grace still false.
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        KE::CChord* chord = dynamic_cast<KE::CChord*>(o);
        // A selected head stands for its chord. The cast to CChord gives null for a head, and the
        // head's own chord takes its place, so both kinds of selected object go through the same
        // size test.
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) chord = head->GetChord();
        if (!chord || chord->GetNoteHeadCount() == 0) continue;
        if (!chord->IsSmall()) return false;
        grace = true;
    }
    return grace;
}

// Grace notes come before the piano roll and the piano roll before loudness. GetMenuResourceId
// tests in the same order, which keeps the name and the menu on the same face when two conditions
// hold at once.
QString CNoteTool::GetName(bool withAccelerator) const {
    const char* name = "Note";
    if (IsGraceEntry())
        name = "Grace Note";
    else if (PianoRoll().IsShown(true))
        name = "Piano Roll";
    else if (Frame() && Frame()->IsVelocityModeActive(true))
        name = "Loudness";
    return withAccelerator ? QStringLiteral("&") + QLatin1String(name) : QLatin1String(name);
}

// GetMenuItems switches on this number as well: 2048 and 2047 get short lists of their own there,
// while 1806, 186 and 185 share the long one. A new number needs a case there unless the long list
// suits it.
int CNoteTool::GetMenuResourceId() const {
    if (IsGraceEntry()) return 1806;
    if (PianoRoll().IsShown(true)) return 2048;
    if (Frame() && Frame()->IsVelocityModeActive(true)) return 2047;
    return IsSelectMode() ? 186 : 185;
}

// An entry mode other than normal outranks loudness here, and the piano roll has no test of its
// own. Otherwise the last palette command picks the toolbar; when that command belongs to none,
// the lookup gives 0 and the note toolbar is used.
int CNoteTool::GetPaletteToolbarId() const {
    if (IsGraceEntry()) return kGraceToolbar;
    if (m_entry->entryMode != CNoteToolEntry::kNormal) return kEntryModeToolbar;
    if (Frame() && Frame()->IsVelocityModeActive(true)) return kVelocityToolbar;
    const int toolbar = CPaletteMgr::GetToolIdForCommand(lastPaletteCommand);
    return toolbar ? toolbar : CPaletteMgr::kNoteTool;
}

// Finds the text for a timing command in the current piano roll mode, or null for an id that is no
// timing command. The menu id and the three button ids of an edit give the same text.
const char* CNoteTool::TimingMenuText(int command, int mode) {
    // Rows: move attack right, left, increase, decrease duration, shift right, left; columns by mode.
    static const char* const kTexts[6][3] = {
        {"Move attack right, as-notated only", "Move attack right, as-performed only",
         "Move attack right, as-notated and as-performed"},
        {"Move attack left, as-notated only", "Move attack left, as-performed only",
         "Move attack left, as-Notated and as-performed"},
        {"Increase duration, as-notated only", "Increase duration, as-performed only",
         "Increase duration, Aa-Notated and as-performed"},
        {"Decrease duration, as-notated only", "Decrease duration, as-performed only",
         "Decrease duration, As-Notated and as-performed"},
        {"Shift note right, as-notated only", "Shift note right, as-performed only",
         "Shift note right, as-notated and as-performed"},
        {"Shift note left, as-notated only", "Shift note left, as-performed only",
         "Shift note left, as-notated and as-performed"},
    };
    const STimingCommand* timing = FindTiming(command);
    if (!timing) return nullptr;
    // The distance from the start of the table is the row number. NoteAttackLeft lies in the
    // second entry, so it gives row 1; with mode 1 the text is "Move attack left, as-performed
    // only". The clamp sends a mode outside 0 to 2 to the nearest column.
    const int row = int(timing - kTimingCommands);
    return kTexts[row][std::clamp(mode, 0, 2)];
}

// The pitch and spelling rows the note and grace-note menus share.
void CNoteTool::AppendPitchMenuRows(std::vector<SToolMenuItem>& items) {
    // Built on the first call and copied into the caller's list from then on. The submenu start
    // and end rows have to stay in pairs, since the caller appends further rows right after them.
    static const std::vector<SToolMenuItem> rows = {
        {CToolMenu::kSubmenuStart, "&Pitch"},
        {CommandId::NoteRaise, "Raise pitch\tNumPad '+', or p + Up Arrow, or Ctrl + Up Arrow"},
        {CommandId::NoteLower, "Lower pitch\tNumPad '-', or p + Down Arrow, or Ctrl + Down Arrow"},
        {CommandId::NoteOctaveUp, "Raise pitch one octave\tShift + NumPad '+', or p + PageUp"},
        {CommandId::NoteOctaveDown, "Lower pitch one octave\tShift + NumPad '-', p + DownPage"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CToolMenu::kSubmenuStart, "Accid&entals and spelling"},
        {CommandId::NoteRemoveAccidental, "remove accidental\tra"},
        {CommandId::NoteDoubleFlat, "double flat\tdf, or db"},
        {CommandId::NoteFlat, "flat\tf, or b"},
        {CommandId::NoteNatural, "natural\tna"},
        {CommandId::NoteSharp, "sharp\tss, or #"},
        {CommandId::NoteDoubleSharp, "double sharp\tds, or d#, or x"},
        {0, nullptr},
        {CommandId::NoteAddCourtesy, "Add courtesy accidental\tca, or ("},
        {CommandId::NoteRemoveCourtesy, "Remove courtesy accidental\trc"},
        {0, nullptr},
        {CommandId::NoteRespell, "Default spelling of accidentals\tsp"},
        {CommandId::NoteEnharmonicUp, "Raise enharmonic spelling\te + Up Arrow"},
        {CommandId::NoteEnharmonicDown, "Lower enharmonic spelling\te + Down Arrow"},
        {CToolMenu::kSubmenuEnd, nullptr},
    };
    items.insert(items.end(), rows.begin(), rows.end());
}

// Builds a new list for the face shown at the moment of the call. The piano roll and loudness
// faces return early; for the others the list is put together in pieces, and what differs between
// add and select mode goes in between the fixed pieces.
std::vector<SToolMenuItem> CNoteTool::GetMenuItems() const {
    const int mode = PianoRollMode();
    // Timing rows take their text from the piano roll mode, so the menu says which times an edit
    // will change: mode 0 the notated, mode 1 the performed, mode 2 both.
    auto timing = [mode](int command) { return SToolMenuItem{command, TimingMenuText(command, mode)}; };
    switch (GetMenuResourceId()) {
    case 2048:
        return {
            timing(CommandId::NoteShiftRight),
            timing(CommandId::NoteShiftLeft),
            {CommandId::NoteSnapBoth, "Snap attack and release\ts + Down Arrow"},
            {CommandId::NoteShiftPerformedRightDialog, "Shift as-performed notes right by ticks...\ts+{ticks}"},
            {CommandId::NoteShiftPerformedLeftDialog, "Shift as-performed notes left by ticks...\ts-{ticks}"},
            {0, nullptr},
            timing(CommandId::NoteAttackRight),
            timing(CommandId::NoteAttackLeft),
            {CommandId::NoteSnapAttack, "Snap attack\ta + Down Arrow"},
            {CommandId::NoteMovePerformedAttackRightDialog, "Move as-performed attack right by ticks...\ta+{ticks}"},
            {CommandId::NoteMovePerformedAttackLeftDialog, "Move as-performed attack left by ticks...\ta-{ticks}"},
            {0, nullptr},
            timing(CommandId::NoteDurationIncrease),
            timing(CommandId::NoteDurationDecrease),
            {CommandId::NoteSnapRelease, "Snap release\td + Down Arrow"},
            {CommandId::NoteIncreasePerformedDurationDialog, "Increase as-performed duration by ticks...\td+{ticks}"},
            {CommandId::NoteDecreasePerformedDurationDialog, "Decrease as-performed duration by ticks...\td-{ticks}"},
            {CommandId::NoteSetDurationDialog, "Set as-performed duration...\td={ticks}"},
            {CommandId::NoteDurationPercentDialog, "Change as-performed duration as percentage...\td%{percent}"},
            {0, nullptr},
            {CommandId::NoteSaveAdjustments, "&Save note duration adjustment\tsda"},
            {CommandId::NoteApplyAdjustments, "      &Apply\tada"},
            {CommandId::PianoRollDurationAdjustment, "      &Edit\teda"},
            {0, nullptr},
            {CommandId::NoteCombineChord, "&Combine chord\tcc"}};
    case 2047:
        return {{CommandId::NoteLouder, "Increase loudness\tl + Up Arrow"},
                {CommandId::NoteSofter, "Decrease loudness\tl + Down Arrow"},
                {CommandId::NoteCrescendo, "Crescendo across selected notes\tl + Right Arrow"},
                {CommandId::NoteDiminuendo, "Diminuendo across selected notes\tl + Left Arrow"},
                {CommandId::NoteContrastUp, "Increase contrast of loundess among notes\tc + Up Arrow"},
                {CommandId::NoteContrastDown, "Decrease contrast of loudness among notes\tc + Down Arrow"},
                {0, nullptr},
                {CommandId::NoteSetVelocityDialog, "Set velocity value...\tv={velocity}"},
                {CommandId::NoteVelocityPercentDialog, "Change velocity as percentage...\tv%{percent}"},
                {CommandId::NoteAverage, "Set loudness to average\tla"},
                {CommandId::NoteConstantVelocity, "Set loudness for new notes\tls"}};
    default:
        break;
    }
    const bool select = IsSelectMode();
    // Grouped as a musician looks for them: what is entered first, then
    // pitch, spelling, look, voice and staff, each group in a popup.
    std::vector<SToolMenuItem> items;
    // Only add mode offers this row. Select mode gets Combine chord and the Timing popup further
    // down instead, which work on notes that exist already.
    if (!select) items.push_back({CommandId::NoteAdd, "&Add note\tIns, or Left Click"});
    const std::vector<SToolMenuItem> common = {
        {CommandId::NoteSequential, "Enter sequential notes\tsn"},
        {CommandId::NoteCut, "Cut note durations\tcut"},
        {0, nullptr},
        {CToolMenu::kSubmenuStart, select ? "Change note &duration" : "Add note &duration"},
        {CommandId::NoteValueWhole, "Whole\t11"},
        {CommandId::NoteValueHalf, "Half\t22"},
        {CommandId::NoteValueQuarter, "Quarter\t4"},
        {CommandId::NoteValueEighth, "Eighth\t8"},
        {CommandId::NoteValueSixteenth, "Sixteenth\t16"},
        {CommandId::NoteValueThirtySecond, "Thirty-second\t32"},
        {CommandId::NoteValueSixtyFourth, "Sixty-fourth\t64"},
        {0, nullptr},
        {CommandId::NoteNoDot, "No dot\t0."},
        {CommandId::NoteOneDot, "Single dot\t."},
        {CommandId::NoteTwoDots, "Double dot\t2."},
        {0, nullptr},
        {CommandId::NoteNoTuplet, "No tuplet\t00"},
        {CommandId::NoteTriplet, "Triplet\t33"},
        {CommandId::NoteTripletDoubleFirst, "Triplet, first note twice as long\t3s"},
        {CommandId::NoteQuintuplet, "Quintuplet\t55"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::NoteDivideTuplet, "Divide triplet or quintuplets into two tuplets\tdt"},
        {CommandId::NoteJoinTuplets, "&Join pair of triplets or quintuplets\tjt"},
        {CToolMenu::kSubmenuStart, "&Move selection"},
        {CommandId::NoteNext, "Advance to next note or rest\tRight Arrow"},
        {CommandId::NotePrevious, "Advance to previous note or rest\tLeft Arrow"},
        {CommandId::NoteAbove, "Advance to note above\tUp Arrow"},
        {CommandId::NoteBelow, "Advance to note below\tDown Arrow"},
        {CommandId::RegionSelectionToRegion, "Convert selection of notes &to region\tcnr, or qcnr"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {0, nullptr},
        {CommandId::ToolDelete, "&Delete note\tDel"},
        {CommandId::NoteAddTie, "Add t&ie to selected note\tti or ="},
        {CommandId::NoteCollapseTie, "C&ollapse (or uncollapse) tie\tct"},
        {0, nullptr},
    };
    items.insert(items.end(), common.begin(), common.end());
    AppendPitchMenuRows(items);
    const std::vector<SToolMenuItem> afterPitch = {
        {CommandId::ToolAccent, "Accent mark\tShift + A"},
        {CToolMenu::kSubmenuStart, "Note &head"},
        {CommandId::NoteHeadNormal, "Normal note head\thn"},
        {CommandId::NoteHeadDiamond, "Diamond note head (harmonic)\thd, or hh"},
        {CommandId::NoteHeadX, "X note head\thx"},
        {CommandId::NoteHeadPlus, "+ note head\th+"},
        {CommandId::NoteHeadSquare, "Square note head\ths"},
        {CommandId::NoteHeadTriangle, "Triangle note head\tht"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {0, nullptr},
        {CToolMenu::kSubmenuStart, "&Voice"},
        {CommandId::NoteSingleVoice, "Single voice\tsv"},
        {CommandId::NoteUpperVoice, "Upper voice\tuv"},
        {CommandId::NoteLowerVoice, "Lower voice\tlv"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CToolMenu::kSubmenuStart, "&Staff"},
        {CommandId::NoteStaffUp, "Move &up one staff\tShift + Up Arrow"},
        {CommandId::NoteStaffDown, "Move do&wn one staff\tShift + Down Arrow"},
        {0, nullptr},
        {CommandId::NoteUpLower, "Move up one staff, into its lower voice\tul"},
        {CommandId::NoteUpUpper, "Move up one staff, into its upper voice\tuu"},
        {CommandId::NoteUpSingle, "Move up one staff, into its single voice\tus"},
        {CommandId::NoteDownUpper, "Move down one staff, into its upper voice\tdu"},
        {CommandId::NoteDownLower, "Move down one staff, into its lower voice\tdl"},
        {CommandId::NoteDownSingle, "Move down one staff, into its single voice\tds"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::NoteLoudnessToggle, "&Loudness (velocity)\tShift + V"},
        {0, nullptr},
    };
    items.insert(items.end(), afterPitch.begin(), afterPitch.end());
    if (select) {
        items.push_back({CommandId::NoteCombineChord, "&Combine chord\tcc"});
        items.push_back({CToolMenu::kSubmenuStart, "&Timing"});
        for (int command :
             {CommandId::NoteShiftRight, CommandId::NoteShiftLeft, CommandId::NoteAttackRight,
              CommandId::NoteAttackLeft, CommandId::NoteDurationIncrease, CommandId::NoteDurationDecrease})
            items.push_back(timing(command));
        items.push_back({CToolMenu::kSubmenuEnd, nullptr});
    }
    const std::vector<SToolMenuItem> rest = {
        {CToolMenu::kSubmenuStart, "Pia&no roll"},
        {CommandId::PianoRollNone, "Do not display piano roll\tnpr"},
        {CommandId::PianoRollEditBoth, "Edit both as-notated and as-performed\tpn, or np"},
        {CommandId::PianoRollEditAsWritten, "Edit as-notated note attacks and durations\ten"},
        {CommandId::PianoRollEditAsPerformed, "Edit as-performed note attacks and durations\tep"},
        {CommandId::NotePianoRollToggle, "Attack and release (piano roll)\tShift + Y"},
        {CommandId::NoteRuler, "Set note ruler interval\tru"},
        {CToolMenu::kSubmenuEnd, nullptr},
        // The clean-up rows keep the Region menu's texts, under their heading.
        {CToolMenu::kSubmenuStart, "&Remove"},
        {CommandId::RegionRemoveRests, "      rests\trr"},
        {CommandId::RegionRemoveOverlaps, "      overlaps of notes\tro"},
        {CToolMenu::kSubmenuStart, "Remove rests smaller than"},
        {CommandId::RegionRemoveRestsSmallerThan16th, "16th rest\tr16r"},
        {CommandId::RegionRemoveRestsSmallerThan8th, "8th rest\tr8r"},
        {CommandId::RegionRemoveRestsSmallerThanQuarter, "quarter rest\tr4r"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::RegionRemoveInaudibleNotes, "Remove silent notes...\trsn"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::SettingsDragNotePitches, "Enable dragging of note pitches"},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// Tells which palette commands belong to this tool. AcceptsSelection relies on it to refuse a
// selection while the palette stands on another tool's command.
bool CNoteTool::IsCommand(int paletteCommand) const {
    switch (paletteCommand) {
    case CommandId::PaletteNotesGroup:
    case CommandId::PaletteAddNotes:
    case CommandId::PaletteNoteHeads:
    case CommandId::PaletteVoice:
    case CommandId::NoteRuler:
    case CommandId::PaletteVelocity:
        return true;
    default:
        // The piano roll commands are accepted as a range, so an id placed between PianoRollNone
        // and PianoRollAdjustDurations counts as this tool's too.
        return paletteCommand >= CommandId::PianoRollNone && paletteCommand <= CommandId::PianoRollAdjustDurations;
    }
}

// Narrower than IsCommand: NoteRuler is not included, and the piano roll commands are named one by
// one, so an id added between them is not taken in by itself.
bool CNoteTool::IsPaletteCommand(int paletteCommand) const {
    switch (paletteCommand) {
    case CommandId::PaletteNotesGroup:
    case CommandId::PaletteAddNotes:
    case CommandId::PaletteNoteHeads:
    case CommandId::PaletteVoice:
    case CommandId::PianoRollNone:
    case CommandId::PianoRollEditBoth:
    case CommandId::PianoRollEditAsWritten:
    case CommandId::PianoRollEditAsPerformed:
    case CommandId::PianoRollAdjustDurations:
    case CommandId::PaletteVelocity:
        return true;
    default:
        return false;
    }
}

bool CNoteTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CNoteHead::classCNoteHead);
    // The tools after it add theirs: a click selects clefs, rests, marks too.
    return false;
}

// Returns the first selected object that lets this tool take over the selection, or null. A
// positive palette command that IsCommand does not know refuses at once, while 0 or less sets no
// condition.
KE::COndrel* CNoteTool::AcceptsSelection(int paletteCommand) {
    KE::CScore* score = Score();
    if (!score || score->GetSelectionCount() == 0) return nullptr;
    if (paletteCommand > 0 && paletteCommand != CommandId::PaletteAddNotes && !IsCommand(paletteCommand))
        return nullptr;
    const int filter = Manager().NoteSelectionFilter();
    // A note head is accepted with any filter up to 4. With 3 or 4 a whole chord is accepted as
    // well, and above 4 nothing is.
    const bool chords = filter == 3 || filter == 4;
    if (filter > 4) return nullptr;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        if (dynamic_cast<KE::CNoteHead*>(o)) return o;
        if (chords && dynamic_cast<KE::CChord*>(o)) return o;
    }
    return nullptr;
}

// Lets the tool come forward with nothing selected when the palette stands on a piano roll or
// loudness command, since those change what the view displays and need no note. A selection or a
// missing view answers no.
bool CNoteTool::WantsActivationWithoutSelection() const {
    if (SelectionCount() > 0 || !ActiveView()) return false;
    CPaletteMgr* palette = Frame() ? Frame()->PaletteManager() : nullptr;
    const int command = palette ? palette->GetCurrentCommand() : 0;
    return command == CommandId::PianoRollNone || command == CommandId::PianoRollEditBoth ||
           command == CommandId::PianoRollEditAsWritten || command == CommandId::PianoRollEditAsPerformed ||
           command == CommandId::PianoRollAdjustDurations || command == CommandId::PaletteVelocity;
}

namespace {

// OnPaletteButton uses this to see whether such a display is being left, OnAfterLeaveAddMode to
// see whether one should stay. The three editing commands after PianoRollEditBoth are covered as a
// range.
bool IsPianoRollOrLoudnessCommand(int command) {
    return command == CommandId::PianoRollNone || command == CommandId::PianoRollEditBoth ||
           (command >= CommandId::PianoRollEditAsWritten && command <= CommandId::PianoRollAdjustDurations) ||
           command == CommandId::PaletteVelocity;
}

}  // namespace

// The ruler appears only in normal entry mode, but the command is remembered and passed to the
// piano roll manager in either case. GetPaletteToolbarId later reads lastPaletteCommand to choose
// the toolbar.
bool CNoteTool::OnChosenFromPalette(int& command, int& /*toolbar*/, int /*previousCommand*/, int /*flag*/) {
    if (command == CommandId::NoteRuler && m_entry->entryMode == CNoteToolEntry::kNormal) {
        m_entry->rulerShown = true;
        if (CCantrixView* view = ActiveView()) view->update();
    }
    lastPaletteCommand = command;
    PianoRoll().OnPaletteCommand(command);
    return true;
}

bool CNoteTool::OnPaletteButton(int newToolbar, int newCommand, int /*oldToolbar*/, int oldCommand, int /*flag*/) {
    CCantrixView* view = ActiveView();
    auto redraw = [view] {
        if (view) view->update();
    };
    const bool normal = m_entry->entryMode == CNoteToolEntry::kNormal;
    // The ruler is settled before the switch. Pressing its button while it shows leaves it showing
    // and ends here; another button hides it and then goes on to its own case.
    if (m_entry->rulerShown) {
        if (newCommand == CommandId::NoteRuler) {
            redraw();
            return false;
        }
        m_entry->rulerShown = false;
        redraw();
    }
    switch (newCommand) {
    case CommandId::PaletteAddNotes:
        // Add Notes leaves sequential or cut entry and trims the selection to note heads, then
        // runs on into the steps it shares with the notes group button. The order of the two cases
        // is therefore fixed.
        m_entry->entryMode = CNoteToolEntry::kNormal;
        if (KE::CScore* score = Score(); score && score->GetSelection()) score->GetSelection()->ReduceToNoteHeads();
        [[fallthrough]];
    case CommandId::PaletteNotesGroup: {
        lastPaletteCommand = newCommand;
        // The palette is switched before the grace test below, because in add mode IsGraceEntry
        // asks the palette for its current tool.
        if (CPaletteMgr* palette = Frame() ? Frame()->PaletteManager() : nullptr)
            palette->SetCurrentCommand(newToolbar);
        // Grace notes are not the note face's to edit.
        if (IsGraceEntry() && SelectionCount() > 0) {
            ClearSelectionAndStatus();
            redraw();
        }
        if (IsPianoRollOrLoudnessCommand(oldCommand) || oldCommand == CommandId::PaletteVelocity) redraw();
        return true;
    }
    case CommandId::NoteRuler:
        // In sequential or cut entry the button only repaints; the flag stays off, as in
        // OnChosenFromPalette.
        if (normal) m_entry->rulerShown = true;
        redraw();
        return false;
    case CommandId::PianoRollEditBoth:
    case CommandId::PianoRollEditAsWritten:
    case CommandId::PianoRollEditAsPerformed:
    case CommandId::PianoRollAdjustDurations:
        UpdateStatusText();
        return false;
    case CommandId::PaletteVelocity:
        lastPaletteCommand = newCommand;
        UpdateStatusText();
        return false;
    default:
        return false;
    }
}

// A note head that comes first in the selection keeps the commands with this tool. Otherwise these
// four are given up to others, although IsCommand accepts the last three; the two methods answer
// different questions and should not be merged.
bool CNoteTool::IsOtherToolsCommand(int paletteCommand) const {
    if (paletteCommand == 0) return false;
    if (SelectionCount() > 0 && dynamic_cast<KE::CNoteHead*>(FirstSelected())) return false;
    return paletteCommand == CommandId::ToolGraceNote || paletteCommand == CommandId::PaletteAddNotes ||
           paletteCommand == CommandId::PaletteNoteHeads || paletteCommand == CommandId::NoteRuler;
}

// Puts the palette back on the note tool after add mode. A selection keeps the palette where it
// is, and so does a piano roll or loudness command, whose display goes on in select mode.
void CNoteTool::OnAfterLeaveAddMode() {
    CPaletteMgr* palette = Frame() ? Frame()->PaletteManager() : nullptr;
    if (!palette || SelectionCount() > 0 || IsPianoRollOrLoudnessCommand(palette->GetCurrentCommand())) return;
    palette->SwitchCommand(CPaletteMgr::kNoteTool);
}

const std::vector<STypedCommand>* CNoteTool::GetTypedCommands() const { return &CToolTypedCommands::NoteTool(); }

// ---- input ----

bool CNoteTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    // In select mode a press first tries to take hold of the selected note. When BeginPitchDrag
    // refuses, the press goes on to CTool like an ordinary click, so selecting still works with
    // dragging enabled.
    if (view && IsSelectMode() && !IsPlaying() && BeginPitchDrag(view, point)) return true;
    if (!view || !IsAddMode()) return CTool::OnLButtonDown(view, flags, point);
    if (!Sync()) return false;
    if (IsPlaying()) return false;
    // Add mode only from here on. The helpers need their view from Sync before SyncGraceEntry
    // writes to one of them, and playback has been ruled out before anything is changed.
    if (StatusBar()) StatusBar()->ClearTimedMessage();
    SyncGraceEntry();
    // A cut ends notes; only an added note has a pitch to drag.
    if (dragNotePitches && m_entry->entryMode != CNoteToolEntry::kCut && BeginAddPitchDrag(view, point)) return true;
    // Reached with dragging off, in cut mode, or when the drag could not start. The click then
    // takes effect on the press, whereas a drag adds its note on the release.
    m_entry->AddNoteAt(point);
    return true;
}

// The release point is followed once more before the drag ends. Without that, a release away from
// the last reported mouse position would apply the pitch of that older position.
bool CNoteTool::OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    if (!IsPitchDragActive()) return CTool::OnLButtonUp(view, flags, point);
    FollowPitchDrag(view, point);
    EndPitchDrag(view, true);
    return true;
}

bool CNoteTool::OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    if (!view || IsPlaying()) return false;
    // The position is stored before the pane is refreshed, because GetPitchNameText reads m_mouse
    // when neither a drag nor a single selected note supplies the pitch.
    m_mouse = point;
    UpdatePitchPane();
    // A running drag takes the move for itself, in add mode as well as select mode. If it fell
    // through, the ghost would be placed again under the cursor and lose the time fixed at the
    // press.
    if (IsPitchDragActive()) {
        FollowPitchDrag(view, point);
        return true;
    }
    if (IsAddMode() && Sync()) {
        SyncGraceEntry();
        // The mouse takes the lead from the keyboard's insertion point.
        m_entry->keyboardInsertion = false;
        return ShowFeedback(view, point);
    }
    // Select mode: the offsets or velocity of the note under the cursor, when shown.
    if (IsSelectMode() && Sync()) return ShowFeedback(view, point);
    return CTool::OnMouseMove(view, flags, point);
}

void CNoteTool::ConstrainDragPoint(QPoint& point) {
    // A pitch drag changes the pitch only: the time stays where it started.
    if (IsPitchDragActive()) point.setX(m_drag.x);
}

// Clears what belongs to entry, so that select mode does not inherit the grace flag or the entry
// frame, and takes the ghost off the view.
void CNoteTool::OnLeaveAddMode() {
    m_entry->graceEntry = false;
    m_entry->ForgetEntryFrame();
    if (CCantrixView* view = ActiveView()) HideFeedback(view);
}

void CNoteTool::Activate() {
    // The keyboard's insertion point starts afresh with the tool.
    m_entry->keyboardInsertion = false;
    m_entry->ForgetEntryFrame();
    CTool::Activate();
}

// A drag still running is ended with apply false: a note being dragged keeps its old pitch and a
// note not yet added is not added. This comes before CTool::Deactivate, while the tool is still in
// charge of the view's feedback.
void CNoteTool::Deactivate(CTool* newTool, bool keepStatus) {
    if (IsPitchDragActive()) EndPitchDrag(ActiveView(), false);
    m_entry->rulerShown = false;
    // The pane is the note tool's while it is current.
    if (CCustomStatusBar* bar = StatusBar()) bar->SetPaneText(CCustomStatusBar::kPitchPane, QString());
    CTool::Deactivate(newTool, keepStatus);
}

// ---- ghost note and pitch drag ----

bool CNoteTool::AddModeGhost(QPoint point, CNoteGhost::SPlace& place) {
    // Fills in the ghost's place from the keyboard's insertion point while that leads, otherwise
    // from what lies under the cursor. A mouse hit also becomes the insertion point, so arrow keys
    // and Insert go on from where the mouse was. False means the point hits no place for a note.
    CNoteToolEntry::SHit hit;
    if (m_entry->keyboardInsertion && m_entry->HasInsertionPoint())
        hit = m_entry->insertion;
    else if (!m_entry->HitTest(point, hit))
        return false;
    else
        m_entry->SetInsertionFromHit(hit);
    place.track = hit.track;
    place.measure = hit.location.m_measure;
    place.slice = hit.location.m_slice;
    place.step = hit.staffStep;
    place.value = m_entry->noteValue;
    place.dots = m_entry->dots;
    place.tuplet = m_entry->tuplet;
    if (m_entry->graceEntry) {
        // Grace entry shows an eighth of cue size, whatever its value.
        place.value = 240;
        place.dots = 0;
        place.tuplet = 0;
        place.grace = true;
        place.slash = m_entry->grace.slash != 0;
    }
    place.highlight = hit.measure;
    // The entry helper's step length sets the spacing of the ruler marks. A length of 0 leaves the
    // tinted measure without marks.
    place.rulerTicks = m_entry->StepLength();
    return true;
}

// Chooses the feedback for the moment, stores it for PaintFeedback and returns the rectangle it
// covers. The drag is tested first because it can run in select mode too, where the ghost has to
// show in place of the note's info. Storing info clears the ghost and storing a ghost clears the
// info, so they do not appear together.
QRect CNoteTool::MeasureFeedback(CCantrixView* view, QPoint point) {
    if (!view || !Sync()) return {};
    CNoteGhost::SPlace place;
    if (IsPitchDragActive()) {
        // A dragged note's place sets no highlight and no ruler ticks, so the ghost appears
        // without the tinted measure it has while the mouse moves in add mode.
        place.track = m_drag.track;
        place.measure = m_drag.at.m_measure;
        place.slice = m_drag.at.m_slice;
        place.step = m_drag.step;
        place.value = m_drag.value;
        place.dots = m_drag.dots;
        place.tuplet = m_drag.tuplet;
    } else if (IsSelectMode()) {
        m_ghost = CNoteGhost::SPlace();
        return MeasureNoteInfo(view, point);
    } else if (!AddModeGhost(point, place)) {
        return {};
    }
    m_info = SNoteInfo();
    const QRect rect = CNoteGhost::Measure(*view, place);
    // Only a place that covers something on the current page replaces the stored ghost.
    if (!rect.isEmpty()) m_ghost = place;
    return rect;
}

// Draws what MeasureFeedback stored last and does no hit test of its own, so the measuring call
// has to come first. Info text has priority: the method returns after it and leaves the ghost
// undrawn.
void CNoteTool::PaintFeedback(CCantrixView* view, QPainter& painter) {
    if (!view) return;
    if (!m_info.text.isEmpty()) {
        const QPalette& colours = view->palette();
        painter.save();
        // The note lit, its music still readable; the text opaque beside the cursor.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        QColor lit = colours.color(QPalette::Highlight);
        // Multiplying darkens the page by the fill colour, so the highlight colour is lightened to
        // 160 percent for the note. The text box below uses the full colour, drawn over the page
        // in the normal mode.
        painter.fillRect(m_info.noteRect, lit.lighter(160));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(m_info.textRect, lit);
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.setFont(view->font());
        painter.drawText(m_info.textRect, Qt::AlignCenter, m_info.text);
        painter.restore();
        return;
    }
    // A null track marks an empty ghost, which is what EndPitchDrag and select mode leave behind
    // by assigning a fresh SPlace.
    if (m_ghost.track) CNoteGhost::Paint(*view, painter, m_ghost);
}

QRect CNoteTool::MeasureNoteInfo(CCantrixView* view, QPoint point) {
    // Cleared before the first test, so that the early returns below leave no text for
    // PaintFeedback. Moving off a note therefore removes its info.
    m_info = SNoteInfo();
    const bool roll = PianoRoll().IsShown(true);
    // Loudness counts only when the piano roll is not shown, so the text is either the timing
    // offsets or the velocity.
    const bool loudness = !roll && Frame() && Frame()->IsVelocityModeActive(true);
    if (!roll && !loudness) return {};
    // The note of the hit's track, time and pitch, in any voice.
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options) || !HitTrack()) return {};
    KE::CNoteHead* head = nullptr;
    // The hit names a place and a pitch but no voice, so voices 0 to 2 are tried in turn and the
    // first that has a head there wins. If none does, the test below ends the method without info.
    for (int voice = 0; voice < 3 && !head; ++voice) {
        KE::CNoteHeadPtr ptr(Score(), HitTrack(), HitMeasure(), HitSlice(), voice, HitPitch());
        head = dynamic_cast<KE::CNoteHead*>(ptr.Resolve(false));
    }
    if (!head || !head->GetChord() || head->FindPage() != view->GetCurrentPage()) return {};
    auto dc = view->ClientContextForRegion();
    QString text;
    if (roll) {
        const CNoteToolEdits::STimes t = m_edits->TimesOf(*head);
        // Shows how far the performed attack and release lie from the written ones, with signs.
        // Written 480 to 960 and performed 470 to 940 gives "-10/-20": ten ticks early, released
        // twenty ticks early.
        text = QString::asprintf("%+i/%+i", int(t.performedAttack - t.writtenAttack),
                                 int(t.performedRelease - t.writtenRelease));
    } else {
        text = QStringLiteral("vel = %1").arg(head->GetVelocity());
    }
    const KE::CRect b = head->GetAbsoluteBounds(dc.get());
    QRect note = view->PageToDevice(QRect(b.left, b.top, b.Width(), b.Height()));
    const QFontMetrics metrics(view->font());
    // The extra 6 by 2 pixels are a margin around the text, which PaintFeedback centres in this
    // rectangle.
    const QSize size = metrics.size(0, text) + QSize(6, 2);
    // Beside the cursor: a third of its width to the right, centred on its height.
    const QRect textRect(QPoint(point.x() + 32 / 3, point.y() - size.height() / 2), size);
    QRect covered = textRect.united(note);
    if (loudness) {
        // Ten logical units in device pixels, and at least one pixel: at 1.5 pixels per unit the
        // rectangle grows by 15 on each side. The piano roll text does without this margin.
        const int grow = std::max(1, int(10 * view->DevicePerLogical()));
        covered.adjust(-grow, -grow, grow, grow);
    }
    m_info = {text, textRect, note};
    return covered.adjusted(-2, -2, 2, 2);
}

// Takes hold of the one selected note, or returns false so that the press counts as a click. It
// wants dragging enabled, a selection of exactly one object, a head with a chord and a track, and
// that head on the page shown. The score is not touched here; the start values go into m_drag, and
// EndPitchDrag makes the change.
bool CNoteTool::BeginPitchDrag(CCantrixView* view, QPoint point) {
    if (!dragNotePitches || SelectionCount() != 1 || !Sync()) return false;
    auto* head = dynamic_cast<KE::CNoteHead*>(FirstSelected());
    KE::CChord* chord = head ? head->GetChord() : nullptr;
    if (!chord || !chord->GetTrack() || head->FindPage() != view->GetCurrentPage()) return false;
    // Only a press on the note itself drags it.
    auto dc = view->ClientContextForRegion();
    const KE::CRect b = head->GetAbsoluteBounds(dc.get());
    if (!view->PageToDevice(QRect(b.left, b.top, b.Width(), b.Height())).adjusted(-2, -2, 2, 2).contains(point))
        return false;
    m_drag = SPitchDrag();
    m_drag.active = true;
    m_drag.head = head;
    m_drag.track = chord->GetTrack();
    m_drag.at = chord->GetChordLocation();
    // Start and current pitch begin equal. FollowPitchDrag moves only the current one, and
    // EndPitchDrag compares the two to see whether there is a change to make.
    m_drag.startPitch = m_drag.pitch = head->GetPitch();
    m_drag.startStep = m_drag.step = head->m_step;
    m_drag.x = point.x();
    const CNoteToolEdits::STimes times = m_edits->TimesOf(*head);
    int value = 480;
    // The written length is split into value, dots and tuplet so that the ghost looks like the
    // note being dragged. The performed times play no part in it.
    CNoteToolEdits::SplitNoteLength(times.writtenRelease - times.writtenAttack, value, m_drag.dots, m_drag.tuplet);
    m_drag.value = value;
    ShowFeedback(view, point);
    return true;
}

// Starts a drag for a note that is not in the score yet. The whole hit is kept, because
// EndPitchDrag needs it to add the note. A hit without a normal slice is refused, and
// OnLButtonDown then gives the press to AddNoteAt.
bool CNoteTool::BeginAddPitchDrag(CCantrixView* view, QPoint point) {
    CNoteToolEntry::SHit hit;
    KE::CSong* song = Song();
    if (!song || !m_entry->HitTest(point, hit) || !hit.normalSlice) return false;
    m_entry->keyboardInsertion = false;
    m_drag = SPitchDrag();
    m_drag.active = true;
    m_drag.adding = true;
    m_drag.hit = hit;
    m_drag.track = hit.track;
    m_drag.at = hit.location;
    m_drag.startPitch = m_drag.pitch = hit.pitch;
    m_drag.startStep = m_drag.step = hit.staffStep;
    m_drag.x = point.x();
    int tuplet = 0;
    m_drag.end = hit.location;
    // The end is the start moved on by the length about to be entered. FollowPitchDrag looks
    // through this span for pitches the track already sounds, so it has to be set before the first
    // move.
    song->GetConductor()->OffsetLocation(m_drag.end, m_entry->EntryDuration(tuplet));
    m_drag.value = m_entry->noteValue;
    m_drag.dots = m_entry->dots;
    m_drag.tuplet = m_entry->tuplet;
    ShowFeedback(view, point);
    return true;
}

// Moves a running drag to the staff place under the cursor. The x of the press replaces the
// cursor's, so the hit test stays at the same time. A point that hits nothing, or another track,
// leaves the last pitch standing. The score does not change here; only m_drag, the pane, the sound
// and the ghost follow.
void CNoteTool::FollowPitchDrag(CCantrixView* view, QPoint point) {
    if (!view || !IsPitchDragActive()) return;
    point.setX(m_drag.x);
    CNoteToolEntry::SHit hit;
    if (!m_entry->HitTest(point, hit) || hit.track != m_drag.track) return;
    // Back on the starting place the note keeps its own spelling of the pitch.
    const int pitch = hit.staffStep == m_drag.startStep ? m_drag.startPitch : hit.pitch;
    // Most mouse moves stay on the same staff place. Stopping here keeps the note from sounding
    // again at each of them.
    if (pitch == m_drag.pitch) return;
    // A pitch the chord already holds would stack two equal notes.
    if (pitch != m_drag.startPitch && m_drag.head) {
        // The starting pitch is exempt because the dragged head still holds it in the chord.
        // Without the exemption a drag could leave that pitch but not come back to it.
        KE::CChord* chord = m_drag.head->GetChord();
        if (chord && chord->FindNoteHeadByPitch(pitch)) return;
    }
    // A new note may not stack on a pitch the track already sounds there.
    if (pitch != m_drag.startPitch && m_drag.adding) {
        std::vector<BYTE> sounding;
        // The whole span of the new note is searched, not just its attack, so a pitch that
        // overlaps a later part of it is refused as well. The ghost then stays on the last pitch
        // allowed.
        m_drag.track->CollectPitchesOverlapping(m_drag.at, m_drag.end, sounding);
        if (std::find(sounding.begin(), sounding.end(), BYTE(pitch)) != sounding.end()) return;
    }
    // Pitch and step are stored before the calls that follow: the pane reads the pitch from m_drag
    // and MeasureFeedback reads the step for the ghost.
    m_drag.pitch = pitch;
    m_drag.step = hit.staffStep;
    UpdatePitchPane();
    if (m_entry->audition) m_entry->audition(m_drag.track, m_drag.at, pitch);
    ShowFeedback(view, point);
}

// Ends a drag by adding the new note, by changing the dragged one, or, with apply false, by
// cleaning up only. The drag is copied and m_drag cleared first, so that the edit and the updates
// it sets off do not find a drag still running, and UpdatePitchPane does not show its pitch.
void CNoteTool::EndPitchDrag(CCantrixView* view, bool apply) {
    const SPitchDrag drag = m_drag;
    m_drag = SPitchDrag();
    if (view) HideFeedback(view);
    m_ghost = CNoteGhost::SPlace();
    if (drag.adding) {
        if (!apply || !Sync() || IsPlaying()) return;
        // The note goes where the ghost stood: its time, the pitch shown.
        CNoteToolEntry::SHit hit = drag.hit;
        // The hit kept from the press still has the pitch first pointed at. Pitch and staff step
        // are replaced together, so that the head stands on the line or space that matches its
        // sound.
        hit.pitch = drag.pitch;
        hit.staffStep = drag.step;
        if (m_entry->AddNoteStep(hit)) OnSelectionChanged(false);
        return;
    }
    // A note brought back to its starting pitch is left alone, so no undo step is opened for a
    // drag that changed nothing.
    if (!apply || drag.pitch == drag.startPitch || !Sync()) return;
    m_edits->ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const CNoteToolEdits::STimes&) {
            // The edit runs over the selected notes, but only the dragged head is altered. The
            // others are answered with true, the same answer as a change that worked.
            return &head != drag.head || head.ChangePitch(drag.pitch, false);
        },
        CNoteToolEdits::kUndoPitch | CNoteToolEdits::kAlwaysNewStep, GetMoveActionName());
    UpdateStatusText();
}

// Tests run from the particular to the general: a running drag, then Enter, then arrows with a
// letter held, then with Shift or Ctrl, then alone. A held letter thus wins over a modifier. The
// "|| true" after a command reports the key as used even if the command had nothing to do.
bool CNoteTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    if (!view || !Sync()) return false;
    if (IsPitchDragActive() && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Enter gives up the drag just as Escape does, since apply is false for both. The test
        // stands before the next use of Enter, which would otherwise take it for a typed number.
        EndPitchDrag(view, false);
        return true;
    }
    CCantrixMainFrame* frame = Frame();
    const int step = KeyStep(autoRepeat);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return OnTypedNumberEnter();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // Without p held the page keys are not this tool's, and false leaves them to whoever
        // handles keys next.
        if (!Held(Qt::Key_P)) return false;
        return OnToolCommand(key == Qt::Key_PageUp ? CommandId::NoteOctaveUp : CommandId::NoteOctaveDown) || true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int sign = key == Qt::Key_Right ? 1 : -1;
        const int mode = PianoRollMode();
        // The status bar follows the timing the keys changed.
        auto timing = [&](CNoteToolEdits::ETimingEdit edit) {
            // During playback the edit is left out, yet the key still counts as used, so the arrow
            // does not move the selection instead.
            if (!IsPlaying()) {
                // A completed range is turned into a selection before the edit. The menu path in
                // OnTimingCommand does the same, so keys and menu act on the same notes.
                SelectRangeNotesForTiming();
                m_edits->EditTiming(edit, mode, sign * step);
            }
            UpdateStatusText();
            return true;
        };
        if (Held(Qt::Key_A)) return timing(CNoteToolEdits::kMoveAttack);
        if (Held(Qt::Key_D)) return timing(CNoteToolEdits::kChangeDuration);
        if (Held(Qt::Key_L))
            return OnToolCommand(sign > 0 ? CommandId::NoteCrescendo : CommandId::NoteDiminuendo) || true;
        if (shift) return timing(CNoteToolEdits::kShiftNote);
        if (IsAddMode()) {
            // The empty point stands for no mouse position. AddModeGhost does not look at it while
            // the keyboard's insertion point leads.
            if (m_entry->MoveInsertionPointHorizontally(sign > 0)) ShowFeedback(view, QPoint());
            return true;
        }
        return Navigate(sign > 0 ? CommandId::NoteNext : CommandId::NotePrevious) || true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const bool up = key == Qt::Key_Up;
        if (Held(Qt::Key_P)) return OnToolCommand(up ? CommandId::NoteRaise : CommandId::NoteLower) || true;
        if (Held(Qt::Key_E))
            return OnToolCommand(up ? CommandId::NoteEnharmonicUp : CommandId::NoteEnharmonicDown) || true;
        // Only the down arrow snaps. With a and the up arrow the key passes on to the later tests,
        // so adding Shift moves the note up a staff.
        if (!up && Held(Qt::Key_A)) return OnToolCommand(CommandId::NoteSnapAttack) || true;
        if (!up && Held(Qt::Key_D)) return OnToolCommand(CommandId::NoteSnapRelease) || true;
        if (Held(Qt::Key_L)) {
            frame->ClearQuickCommand();
            // A single press changes the velocity by 1 and a key held down by 4 at each repeat.
            // The menu commands in OnVelocityCommand use 4 throughout.
            const int v = autoRepeat ? 4 : 1;
            m_edits->ChangeVelocityBy(up ? v : -v);
            UpdateStatusText();
            return true;
        }
        if (Held(Qt::Key_C)) return OnToolCommand(up ? CommandId::NoteContrastUp : CommandId::NoteContrastDown) || true;
        if (!up && Held(Qt::Key_S)) return OnToolCommand(CommandId::NoteSnapBoth) || true;
        if (shift) return OnToolCommand(up ? CommandId::NoteStaffUp : CommandId::NoteStaffDown) || true;
        if (ctrl) return OnToolCommand(up ? CommandId::NoteRaise : CommandId::NoteLower) || true;
        if (IsAddMode()) {
            if (m_entry->MoveInsertionPointVertically(up)) ShowFeedback(view, QPoint());
            return true;
        }
        return Navigate(up ? CommandId::NoteAbove : CommandId::NoteBelow) || true;
    }
    if (key == Qt::Key_Insert) {
        if (!IsAddMode()) return false;
        // Grace settings are read again here because the palette may have changed since the last
        // mouse move, and the keyboard can add a note without one.
        SyncGraceEntry();
        return m_entry->AddNoteAtInsertionPoint();
    }
    if (key == Qt::Key_Plus) return OnToolCommand(shift ? CommandId::NoteOctaveUp : CommandId::NoteRaise) || true;
    if (key == Qt::Key_Minus) return OnToolCommand(shift ? CommandId::NoteOctaveDown : CommandId::NoteLower) || true;
    return false;
}

void CNoteTool::DeleteSelection() {
    if (!Sync() || IsPlaying()) return;
    m_edits->DeleteSelection();
    Manager().Refresh();
}

// Moves the selection to the neighbouring chord, or to the neighbouring note within the chord.
// Nothing selected, or playback, gives false; OnKeyDown and OnToolCommand turn that into a used
// command all the same. The insertion point is not moved here.
bool CNoteTool::Navigate(int id) {
    KE::CScore* score = Score();
    if (!score || !score->GetSelection() || score->GetSelectionCount() == 0 || IsPlaying()) return false;
    KE::CSelectedOndrelList* selection = score->GetSelection();
    bool moved = false;
    if (id == CommandId::NoteNext || id == CommandId::NotePrevious) {
        KE::CLocation at;
        KE::CTrack* track = nullptr;
        bool isChord = false;
        // The call also reports the new place, its track and whether a chord stands there. They
        // are not needed here, as the selection itself has been changed.
        moved = selection->MoveToNeighbourChord(id == CommandId::NoteNext, false, at, track, isChord);
    } else {
        moved = selection->MoveToNeighbourNoteInChord(id == CommandId::NoteAbove, true);
    }
    // Others are told only of a real move, while the view is repainted in either case.
    if (moved) Manager().NotifySelectionChanged();
    if (CCantrixView* view = ActiveView()) view->update();
    return moved;
}

// The regions are built from the selection before that is cleared. When none result, the method
// returns with the selection as it was, so the user does not lose it for nothing.
void CNoteTool::ConvertSelectionToRegion() {
    CCantrixView* view = ActiveView();
    KE::CScore* score = Score();
    if (!view || !score || !score->GetSelection()) return;
    KE::CSelectionRegionList regions;
    regions.BuildFromSelection(*score->GetSelection(), true, false, false, false);
    if (regions.IsEmpty()) return;
    view->Region().SetFromRegionList(regions);
    score->ClearSelection(false);
    Manager().NotifySelectionChanged();
    view->update();
}

// Returns true when the id is one of its pitch, spelling or head shape commands. The answer says
// who owns the id, not whether a note changed, so OnToolCommand stops looking even if the edit
// found nothing to do.
bool CNoteTool::OnPitchCommand(int id) {
    if (id == CommandId::NoteRaise || id == CommandId::NoteLower || id == CommandId::NoteOctaveUp ||
        id == CommandId::NoteOctaveDown) {
        // Steps are in semitones, so an octave is 12. The chain ends in -12 without a test of its
        // own, which holds only because the condition above admits exactly these four ids.
        const int step = id == CommandId::NoteRaise      ? 1
                         : id == CommandId::NoteLower    ? -1
                         : id == CommandId::NoteOctaveUp ? 12
                                                         : -12;
        m_edits->StepPitch(step);
        return true;
    }
    if (const int code = AccidentalOf(id)) {
        m_edits->SetAccidental(code);
        return true;
    }
    switch (id) {
    case CommandId::NoteEnharmonicUp:
    case CommandId::NoteEnharmonicDown:
        m_edits->StepEnharmonic(id == CommandId::NoteEnharmonicUp);
        return true;
    case CommandId::NoteAddCourtesy:
    case CommandId::NoteRemoveCourtesy:
        m_edits->SetCourtesyAccidental(id == CommandId::NoteAddCourtesy);
        return true;
    case CommandId::NoteRespell:
        m_edits->RespellAccidentals();
        return true;
    default:
        break;
    }
    if (const int shape = HeadShapeOf(id)) {
        // Shapes apply to selected notes only. In add mode the command is used up without an edit
        // and goes no further along the groups.
        if (IsSelectMode()) m_edits->SetNoteHeadShape(shape);
        return true;
    }
    return false;
}

// Values, dots, tuplets and voices have two meanings, and this method chooses: in add mode or
// without a selection they set what is entered next, otherwise they change the selected notes.
// Staff moves, ties, tuplet edits and deletion follow below. False passes the id on to the timing
// commands.
bool CNoteTool::OnRhythmCommand(int id) {
    const bool value = id >= CommandId::NoteValueSixtyFourth && id <= CommandId::NoteValueWhole &&
                       CNoteToolEntry::IsEntryCommand(id);
    const bool dots = id == CommandId::NoteNoDot || id == CommandId::NoteOneDot || id == CommandId::NoteTwoDots;
    const bool tuplet = id == CommandId::NoteNoTuplet || id == CommandId::NoteTriplet ||
                        id == CommandId::NoteQuintuplet || id == CommandId::NoteTripletDoubleFirst;
    const bool voice = (id >= CommandId::NoteSingleVoice && id <= CommandId::NoteLowerVoice) ||
                       (id >= CommandId::PaletteVoiceSingle && id <= CommandId::PaletteVoiceLower);
    // The palette's voice buttons have ids of their own. They are mapped by their distance from
    // the first, so both runs of ids need the same order: the third button becomes NoteSingleVoice
    // + 2, like the third menu command.
    const int voiceId = id >= CommandId::PaletteVoiceSingle && id <= CommandId::PaletteVoiceLower
                            ? CommandId::NoteSingleVoice + (id - CommandId::PaletteVoiceSingle)
                            : id;
    if (value || dots || tuplet || voice) {
        if (IsPlaying()) return true;
        // A value with nothing selected in select mode starts entry.
        if (value && IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
        // Tested after the possible switch to add mode just above, so the value that started entry
        // also becomes the first one used for it.
        if (IsAddMode() || SelectionCount() == 0) return m_entry->OnEntryCommand(voiceId);
        // The id holds the length: the quarter's id less NoteValueBase is 480. -1 marks a part the
        // command does not set. A value command passes 0 dots along with it, while a dot command
        // passes -1 for the value.
        if (value) m_edits->SetNoteDuration(id - CommandId::NoteValueBase, 0, -1);
        if (dots)
            m_edits->SetNoteDuration(-1, id == CommandId::NoteNoDot ? 0 : id == CommandId::NoteOneDot ? 1 : 2, -1);
        if (tuplet) {
            // Both triplet commands give 3. The true passed for mode 1 tells the conversion that
            // the piano roll is set to performed times only.
            const int kind = id == CommandId::NoteNoTuplet ? 0 : id == CommandId::NoteQuintuplet ? 5 : 3;
            m_edits->ConvertToTuplet(kind, PianoRollMode() == 1);
        }
        if (voice) m_edits->ChangeVoice(voiceId - CommandId::NoteSingleVoice);
        return true;
    }
    // Reached by entry commands that are neither value, dot, tuplet nor voice, such as sequential
    // or cut entry. They concern entry alone and go to its helper even with notes selected.
    if (CNoteToolEntry::IsEntryCommand(id)) return m_entry->OnEntryCommand(id);
    switch (id) {
    case CommandId::NoteStaffUp:
    case CommandId::NoteStaffDown:
        m_edits->MoveToStaff(id == CommandId::NoteStaffUp, 0);
        return true;
    case CommandId::NoteCombineChord:
        m_edits->CombineIntoChord();
        return true;
    case CommandId::NoteDivideTuplet:
        if (!IsPlaying()) m_edits->DivideTuplet();
        return true;
    case CommandId::NoteJoinTuplets:
        if (!IsPlaying()) m_edits->JoinTuplets();
        return true;
    case CommandId::NoteAddTie:
        m_edits->AddTie();
        return true;
    case CommandId::NoteCollapseTie:
        m_edits->CollapseTies();
        return true;
    case CommandId::ToolDelete:
    case CommandId::NoteDeleteGraceNote:
        DeleteSelection();
        return true;
    default:
        break;
    }
    // Six consecutive ids, the three upward moves first. The offset picks direction and voice
    // together: offset 1 goes up with -1, offset 4 goes down with 1. NoteStaffUp and NoteStaffDown
    // pass 0 there. Changing the order of the ids would break both readings.
    if (id >= CommandId::NoteUpLower && id <= CommandId::NoteDownSingle) {
        static const int kVoiceChoice[] = {1, -1, 2, -1, 1, 2};
        m_edits->MoveToStaff(id <= CommandId::NoteUpLower + 2, kVoiceChoice[id - CommandId::NoteUpLower]);
        return true;
    }
    return false;
}

// Turns a completed range into a selection of its note heads, so that a timing edit has notes to
// work on. Notes already selected win over the range. Without the piano roll, during playback or
// with the range unfinished, nothing happens and the edit meets the selection as it is.
void CNoteTool::SelectRangeNotesForTiming() {
    CCantrixView* view = ActiveView();
    KE::CScore* score = Score();
    if (IsPlaying() || !view || !score || !score->GetSelection() || !PianoRoll().IsShown(true)) return;
    if (view->Region().State != KE::CRangeSelectionEngine::kComplete || SelectionCount() > 0) return;
    if (IsAddMode()) MouseModes().OnSelectMode();
    KE::CRangeSelectionEngine& range = view->Region();
    // Asked a second time because the switch to select mode just above may have ended the range.
    if (range.State != KE::CRangeSelectionEngine::kComplete) return;
    // The notes are gathered before the range is cleared, since the range is what tells which
    // notes lie inside it.
    range.SelectObjectsInRange(*score->GetSelection(), &KE::CNoteHead::classCNoteHead);
    range.Clear();
    Manager().NotifySelectionChanged();
    view->update();
}

// Handles the six timing edits, in their menu and button forms, and the three snaps. Their ids
// count as handled during playback too, though nothing is edited then. NoteAttackLeftButton2, for
// example, finds the second row and moves the attack by -15 in the current mode.
bool CNoteTool::OnTimingCommand(int id) {
    if (const STimingCommand* timing = FindTiming(id)) {
        if (!IsPlaying()) {
            SelectRangeNotesForTiming();
            m_edits->EditTiming(timing->edit, PianoRollMode(), timing->sign * kMenuStep);
        }
        return true;
    }
    if ((id == CommandId::NoteSnapAttack || id == CommandId::NoteSnapRelease || id == CommandId::NoteSnapBoth) &&
        !IsPlaying())
        SelectRangeNotesForTiming();
    switch (id) {
    case CommandId::NoteSnapAttack:
        if (!IsPlaying()) m_edits->Snap(CNoteToolEdits::kSnapAttack);
        return true;
    case CommandId::NoteSnapRelease:
        if (!IsPlaying()) m_edits->Snap(CNoteToolEdits::kSnapRelease);
        return true;
    case CommandId::NoteSnapBoth:
        if (!IsPlaying()) m_edits->Snap(CNoteToolEdits::kSnapAttackAndRelease);
        return true;
    default:
        return false;
    }
}

// Claims the loudness ids and returns false for others, so that OnToolCommand can go on to CTool.
// The percentage and set-value commands are not here: they need a number and go through
// OnTypedNumberCommand.
bool CNoteTool::OnVelocityCommand(int id) {
    switch (id) {
    case CommandId::NoteLouder:
    case CommandId::NoteSofter:
        m_edits->ChangeVelocityBy(id == CommandId::NoteLouder ? 4 : -4);
        return true;
    case CommandId::NoteContrastUp:
    case CommandId::NoteContrastDown:
        m_edits->NudgeContrast(id == CommandId::NoteContrastUp);
        return true;
    case CommandId::NoteCrescendo:
    case CommandId::NoteDiminuendo:
        m_edits->NudgeCrescendo(id == CommandId::NoteCrescendo);
        return true;
    case CommandId::NoteAverage:
        m_edits->SetVelocityToAverage();
        return true;
    case CommandId::NoteConstantVelocity:
    case CommandId::NoteConstantVelocityButton:
        SetConstantVelocity();
        return true;
    default:
        return false;
    }
}

// Takes the same edits in two forms: a typed command that brings its number along, and a menu
// command that asks for it. GetNumberForCommand supplies the number for both, and the switch below
// knows only the typed ids.
bool CNoteTool::OnTypedNumberCommand(int id) {
    const bool typed = id >= CommandId::NoteTypedSetDuration && id <= CommandId::NoteTypedVelocityPercent;
    const bool dialog = CToolTypedCommands::NumericEntry(id) != nullptr;
    if (!typed && !dialog) return false;
    // The menu form stops before the number is fetched, so no dialog opens for an edit that has no
    // notes or cannot run during playback.
    if (dialog && (SelectionCount() == 0 || IsPlaying())) return true;
    int n = 0;
    // No number means no edit, but the command still counts as handled, so the later groups do not
    // get to see it.
    if (!GetNumberForCommand(id, n)) return true;
    // A menu command with its dialog's number does what its typed form does.
    if (dialog)
        for (int t = CommandId::NoteTypedSetDuration; t <= CommandId::NoteTypedVelocityPercent; ++t)
            if (CToolTypedCommands::MenuCommandOfTyped(t) == id) {
                // The menu id is exchanged for its typed twin, found by asking each typed command
                // for its menu command. An id without a twin stays as it is and ends in the
                // default case.
                id = t;
                break;
            }
    switch (id) {
    case CommandId::NoteTypedSetDuration:
        m_edits->SetPerformedDuration(n);
        break;
    case CommandId::NoteTypedIncreaseDuration:
        // Typed ticks change the performed times whatever the piano roll mode, unlike the arrow
        // keys and buttons. The sign tells increase from decrease: 20 typed for a decrease arrives
        // as -20.
        m_edits->EditTiming(CNoteToolEdits::kChangeDuration, CNoteToolEdits::kPerformedOnly, n);
        break;
    case CommandId::NoteTypedDecreaseDuration:
        m_edits->EditTiming(CNoteToolEdits::kChangeDuration, CNoteToolEdits::kPerformedOnly, -n);
        break;
    case CommandId::NoteTypedDurationPercent:
        m_edits->SetPerformedPercent(n);
        break;
    case CommandId::NoteTypedAttackRight:
        m_edits->EditTiming(CNoteToolEdits::kMoveAttack, CNoteToolEdits::kPerformedOnly, n);
        break;
    case CommandId::NoteTypedAttackLeft:
        m_edits->EditTiming(CNoteToolEdits::kMoveAttack, CNoteToolEdits::kPerformedOnly, -n);
        break;
    case CommandId::NoteTypedShiftRight:
        m_edits->EditTiming(CNoteToolEdits::kShiftNote, CNoteToolEdits::kPerformedOnly, n);
        break;
    case CommandId::NoteTypedShiftLeft:
        m_edits->EditTiming(CNoteToolEdits::kShiftNote, CNoteToolEdits::kPerformedOnly, -n);
        break;
    case CommandId::NoteTypedSetVelocity:
        m_edits->SetVelocity(n);
        break;
    case CommandId::NoteTypedVelocityUp:
        m_edits->ChangeVelocityBy(n);
        break;
    case CommandId::NoteTypedVelocityDown:
        m_edits->ChangeVelocityBy(-n);
        break;
    case CommandId::NoteTypedVelocityPercent:
        m_edits->SetVelocityPercent(n);
        break;
    default:
        break;
    }
    return true;
}

// Offers the id to one group after another; the first that claims it ends the search. Commands
// with special handling come first, then the editing groups, then CTool, and last the grace tool.
// An id claimed early does not reach a later group, so the order is part of the behaviour. Without
// a view the answer is false.
bool CNoteTool::OnToolCommand(int id) {
    if (!Sync()) return false;
    // The command adds no note by itself. In add mode it explains how to place one; in select mode
    // it does nothing and still counts as handled.
    if (id == CommandId::NoteAdd) {
        if (IsAddMode())
            CPromptService::Current().Ask(
                QStringLiteral("Move the red note to the location where you want to add it, and either hit the "
                               "Ins(ert) key or click the left mouse button.  To raise (or lower) the pitch "
                               "afterwards, type 'p + Up (or Down) Arrow' or 'Ctrl + Up (or Down) Arrow'."),
                EPromptButtons::Ok, EPromptIcon::Information);
        return true;
    }
    if (id == CommandId::NoteNext || id == CommandId::NotePrevious) {
        // In add mode entered by key these commands move the insertion point, otherwise the
        // selection. OnKeyDown has a similar split for the bare arrow keys.
        if (MouseModes().IsAddModeByKey())
            return m_entry->MoveInsertionPointHorizontally(id == CommandId::NoteNext) || true;
        return Navigate(id) || true;
    }
    if (id == CommandId::NoteAbove || id == CommandId::NoteBelow) return Navigate(id) || true;
    if (id == CommandId::SettingsDragNotePitches) {
        dragNotePitches = !dragNotePitches;
        return true;
    }
    if (id == CommandId::RegionSelectionToRegion) {
        ConvertSelectionToRegion();
        return true;
    }
    if (id == CommandId::NotePianoRollToggle) {
        Frame()->PostCommand(CommandId::ViewTogglePianoRoll);
        return true;
    }
    if (id == CommandId::NoteLoudnessToggle) {
        // The frame switches the display of velocities.
        Frame()->PostCommand(CommandId::ToolbarShowLoudness);
        return true;
    }
    // The grace-note tool's own commands, and while its palette shows, any it knows.
    if (IsGraceToolCommand(id)) return PassToGraceTool(id) || true;
    if (id == CommandId::NoteSaveAdjustments || id == CommandId::NoteApplyAdjustments) {
        if (id == CommandId::NoteSaveAdjustments)
            m_edits->SaveDurationAdjustments();
        else
            m_edits->ApplyDurationAdjustments();
        UpdateStatusText();
        return true;
    }
    // The short circuit matters: a group is asked only if the ones before it refused the id. The
    // status text is renewed afterwards, because it may show the times or velocities the edit has
    // just changed.
    if (OnRhythmCommand(id) || OnTimingCommand(id) || OnTypedNumberCommand(id)) {
        UpdateStatusText();
        return true;
    }
    // Pitch and loudness edits need notes to work on.
    if (OnPitchCommand(id) || OnVelocityCommand(id)) {
        UpdateStatusText();
        return true;
    }
    if (CTool::OnToolCommand(id)) return true;
    CPaletteMgr* palette = Frame() ? Frame()->PaletteManager() : nullptr;
    // The last resort, for an id that neither the groups above nor CTool accepted. It goes to the
    // grace tool only while that tool's toolbar is the current one.
    return palette && palette->CurrentTool() == kGraceToolbar && PassToGraceTool(id);
}

CTool* CNoteTool::GraceTool() const {
    CTool* grace = Manager().FindToolByCommand(CommandId::ToolGraceNote);
    // Without a grace-note tool the lookup falls back to the no-object tool,
    // which would hand the command straight back.
    return grace && grace != this && grace->IsCommand(CommandId::ToolGraceNote) ? grace : nullptr;
}

bool CNoteTool::PassToGraceTool(int id) {
    CTool* grace = GraceTool();
    // A grace-note tool that hands note commands back must not loop.
    if (!grace || m_passingToGrace) return false;
    // The flag covers just this one call. If the grace tool sends the command back, the nested
    // call is refused and returns false, and the flag is down again for the next command.
    m_passingToGrace = true;
    const bool handled = grace->OnToolCommand(id);
    m_passingToGrace = false;
    return handled;
}

// Keeps one analysis of the selection for a whole round of command updates, where many commands
// ask the same thing. A new serial brings a new analysis, and serial 0 reuses nothing. The
// reference leads to the tool's own member, so its contents change with the next analysis.
const CNoteToolEdits::SSelectionAnalysis& CNoteTool::passAnalysis() const {
    const unsigned pass = Manager().StatePassSerial();
    if (pass == 0 || pass != m_analysisPass) {
        m_analysis = m_edits->AnalyseSelection();
        m_analysisPass = pass;
    }
    return m_analysis;
}

// Works like passAnalysis but with a serial of its own, so either result can be fetched without
// the other. The figures are copied out even when the answer is false; the caller has to look at
// the result before using them.
bool CNoteTool::passLoudness(CNoteLoudnessStats& stats) const {
    const unsigned pass = Manager().StatePassSerial();
    if (pass == 0 || pass != m_loudnessPass) {
        m_loudness = CNoteLoudnessStats();
        m_loudnessOk = m_edits->ComputeLoudness(m_loudness);
        m_loudnessPass = pass;
    }
    stats = m_loudness;
    return m_loudnessOk;
}

// Answers whether a command is enabled and checked. Blocks are tried in order and the first that
// fits returns. Values, dots, tuplets and voices fit two of them: with a selection in select mode
// the marks show the notes, otherwise they show the entry settings. Swapping those blocks would
// show the wrong one.
bool CNoteTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool stopped = !IsPlaying();
    const bool selected = SelectionCount() > 0;
    if (command == CommandId::SettingsDragNotePitches) {
        enabled = true;
        checked = dragNotePitches ? 1 : 0;
        return true;
    }
    // The edits below read the view's selection: before the tool has a view
    // (the menu can be drawn first) they have nothing to read.
    if (!Sync()) return false;
    // Select mode: what the selected notes have, all (checked) or some (mixed).
    if (IsSelectMode() && selected && (IsSelectionValueCommand(command) || HeadShapeOf(command))) {
        enabled = stopped;
        const CNoteToolEdits::SSelectionAnalysis& a = passAnalysis();
        // The selection may hold objects but no note heads; then there is no value to show and the
        // mark stays off.
        if (a.noteHeads == 0) {
            checked = 0;
        } else if (command >= CommandId::NoteValueSixtyFourth && command <= CommandId::NoteValueWhole) {
            checked = CNoteToolEdits::CheckStateOf(a.values, command - CommandId::NoteValueBase);
        } else if (command == CommandId::NoteNoDot || command == CommandId::NoteOneDot ||
                   command == CommandId::NoteTwoDots) {
            const int dots = command == CommandId::NoteNoDot ? 0 : command == CommandId::NoteOneDot ? 1 : 2;
            checked = CNoteToolEdits::CheckStateOf(a.dots, dots);
        } else if (command == CommandId::NoteTripletDoubleFirst) {
            // The analysis counts both kinds of triplet as 3. The entry's doubleFirst setting
            // decides whether this command shows a mark for them.
            checked = m_entry->doubleFirst ? CNoteToolEdits::CheckStateOf(a.tuplets, 3) : 0;
        } else if (command == CommandId::NoteNoTuplet || command == CommandId::NoteTriplet ||
                   command == CommandId::NoteQuintuplet) {
            const int kind = command == CommandId::NoteNoTuplet ? 0 : command == CommandId::NoteTriplet ? 3 : 5;
            checked = CNoteToolEdits::CheckStateOf(a.tuplets, kind);
        } else if (command >= CommandId::NoteSingleVoice && command <= CommandId::NoteLowerVoice) {
            // Anything but notes selected: no voice is everyone's.
            checked = a.otherObjects ? 0 : CNoteToolEdits::CheckStateOf(a.voices, command - CommandId::NoteSingleVoice);
        } else {
            checked = CNoteToolEdits::CheckStateOf(a.shapes, HeadShapeOf(command));
        }
        return true;
    }
    if (CNoteToolEntry::IsEntryCommand(command)) {
        enabled = stopped;
        const CNoteToolEntry& e = *m_entry;
        // -1 stands for a command that none of the tests below covers, and checked then keeps what
        // the caller passed in. A test that applies leaves 0 or 1.
        int value = -1;
        if (command >= CommandId::NoteValueSixtyFourth && command <= CommandId::NoteValueWhole)
            value = e.noteValue == command - CommandId::NoteValueBase;
        if (command == CommandId::NoteNoDot) value = e.dots == 0;
        if (command == CommandId::NoteOneDot) value = e.dots == 1;
        if (command == CommandId::NoteTwoDots) value = e.dots == 2;
        if (command == CommandId::NoteNoTuplet) value = e.tuplet == 0;
        // Both triplet commands stand for tuplet 3, and doubleFirst tells them apart, so at most
        // one of them is checked.
        if (command == CommandId::NoteTriplet) value = e.tuplet == 3 && !e.doubleFirst;
        if (command == CommandId::NoteQuintuplet) value = e.tuplet == 5;
        if (command == CommandId::NoteTripletDoubleFirst) value = e.tuplet == 3 && e.doubleFirst;
        if (command == CommandId::NoteSequential) value = e.entryMode == CNoteToolEntry::kSequential;
        if (command == CommandId::NoteCut) value = e.entryMode == CNoteToolEntry::kCut;
        if (command >= CommandId::NoteSingleVoice && command <= CommandId::NoteLowerVoice)
            value = CNoteToolEntry::CurrentVoice() == command - CommandId::NoteSingleVoice;
        if (command >= CommandId::NoteRulerNoTuplets && command <= CommandId::NoteRulerQuintuplets) value = 0;
        if (value >= 0) checked = value;
        return true;
    }
    if (command == CommandId::NoteRuler) {
        enabled = true;
        checked = 0;
        return true;
    }
    if (command == CommandId::NoteRemoveCourtesy) {
        bool any = false;
        // One selected head with a courtesy accidental is enough to enable the command.
        for (KE::CNoteHead* head : m_edits->SelectedNoteHeads()) any = any || head->HasCourtesyAccidental();
        enabled = stopped && any;
        return true;
    }
    if (command == CommandId::NoteContrastUp || command == CommandId::NoteContrastDown ||
        command == CommandId::NoteCrescendo || command == CommandId::NoteDiminuendo) {
        CNoteLoudnessStats stats;
        const bool ok = passLoudness(stats);
        // Contrast needs two notes, a crescendo needs two different times. Three notes in one
        // chord give count 3 and distinctTicks 1, so the contrast commands are enabled and the
        // crescendo ones are not.
        enabled = ok && (command == CommandId::NoteContrastUp || command == CommandId::NoteContrastDown
                             ? stats.count >= 2
                             : stats.distinctTicks >= 2);
        return true;
    }
    // The grace tool answers for its own commands. Without one the id goes on to the tests below.
    if (IsGraceToolCommand(command))
        if (CTool* grace = GraceTool()) return grace->UpdateCmdUI(command, enabled, checked);
    if (command == CommandId::NoteConstantVelocity || command == CommandId::NoteConstantVelocityButton ||
        command == CommandId::NotePianoRollToggle || command == CommandId::NoteLoudnessToggle) {
        enabled = true;
        return true;
    }
    if (command == CommandId::NoteDivideTuplet || command == CommandId::NoteJoinTuplets) {
        // Only the question that belongs to the command is asked, and during playback neither is.
        enabled = stopped &&
                  (command == CommandId::NoteDivideTuplet ? m_edits->CanDivideTuplet() : m_edits->CanJoinTuplets());
        return true;
    }
    if (command == CommandId::NoteSaveAdjustments || command == CommandId::NoteApplyAdjustments) {
        CCantrixView* view = ActiveView();
        const bool range = view && view->Region().State == KE::CRangeSelectionEngine::kComplete;
        enabled = stopped && (selected || range);
        return true;
    }
    if (command == CommandId::ToolDelete || command == CommandId::NoteDeleteGraceNote) {
        enabled = stopped && selected;
        return true;
    }
    // A range stands in for the selection: the edit selects its notes first.
    if (FindTiming(command) || command == CommandId::NoteSnapAttack || command == CommandId::NoteSnapRelease ||
        command == CommandId::NoteSnapBoth) {
        CCantrixView* view = ActiveView();
        const bool range = view && view->Region().State == KE::CRangeSelectionEngine::kComplete;
        enabled = stopped && (selected || range);
        return true;
    }
    if (IsPitchCommand(command) || CToolTypedCommands::NumericEntry(command)) {
        enabled = stopped && selected;
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

// Plays the selected notes once for a change of the selection, if the setting asks for it. Objects
// without a chord are passed over, and two different places in the selection keep it silent.
void CNoteTool::AuditionNewSelection(bool playing) {
    KE::CScore* score = Score();
    KE::CSelectedOndrelList* selection = score ? score->GetSelection() : nullptr;
    if (!selection || selection->GetChangeCounter() == m_auditionedSelection) return;
    // The counter is noted before the other conditions are tested. A change made during playback,
    // or with the setting off, therefore counts as dealt with and does not sound at some later
    // call.
    m_auditionedSelection = selection->GetChangeCounter();
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    if (playing || !IsSelectMode() || !settings || !settings->Get(ESetting::PlaySelectedNotes)) return;
    // Chords at several places are not one sound.
    bool found = false;
    KE::CLocation at;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        KE::CChord* chord = dynamic_cast<KE::CChord*>(o);
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) chord = head->GetChord();
        if (!chord) continue;
        const KE::CLocation location = chord->GetChordLocation();
        if (found && !(location == at)) return;
        found = true;
        at = location;
    }
    if (found) m_edits->PlaySelectedNotes();
}

// Brings what depends on the selection up to date. The manager classifies the selection before the
// sound, the status text and the pitch pane follow. EndPitchDrag calls this itself after it has
// added a note.
void CNoteTool::OnSelectionChanged(bool playing) {
    if (!Sync()) return;
    Manager().ClassifyNoteSelection();
    AuditionNewSelection(playing);
    UpdateStatusText();
    UpdatePitchPane();
}

// Takes the pitch from the first source that has one: a running drag, the single selected note,
// the place under the cursor. -1 means not found yet. Without a view, or with a pitch outside 0 to
// 127, the text is empty and the answer false.
bool CNoteTool::GetPitchNameText(QString& text) {
    text.clear();
    CCantrixView* view = ActiveView();
    if (!view) return false;
    int pitch = -1;
    if (IsPitchDragActive()) {
        pitch = m_drag.pitch;
    } else if (IsSelectMode() && SelectionCount() == 1) {
        if (auto* head = dynamic_cast<KE::CNoteHead*>(FirstSelected())) pitch = head->GetPitch();
    }
    // The hit test runs only while no pitch is known and the mouse lies inside the view, so a
    // selected note keeps its name in the pane wherever the cursor goes.
    if (pitch < 0 && view->rect().contains(m_mouse) && HitTest(view, m_mouse)) pitch = HitPitch();
    if (pitch < 0 || pitch > 127) return false;
    text = QString::fromStdString(KE::FormatPitchName(pitch, false));
    return !text.isEmpty();
}

void CNoteTool::UpdatePitchPane() {
    CCustomStatusBar* bar = StatusBar();
    if (!bar) return;
    QString text;
    GetPitchNameText(text);
    // This runs on mouse moves, so the pane is written only when its text differs. A failed lookup
    // leaves the text empty, which clears a name shown before.
    if (bar->PaneText(CCustomStatusBar::kPitchPane) != text) bar->SetPaneText(CCustomStatusBar::kPitchPane, text);
}

// Multiples of 4096 are taken off the id first, so 4396 counts as 300. From 200 to 399 the status
// text is computed anew; with another id, or without a view, the message is cleared instead.
void CNoteTool::OnUndoStateChanged(unsigned undoId) {
    const unsigned base = undoId % 4096;
    if ((base >= 200 && base < 400) && Sync())
        UpdateStatusText();
    else if (StatusBar())
        StatusBar()->SetMessage(QString());
}

void CNoteTool::SetConstantVelocity() {
    KE::CSong* song = Song();
    if (!song || !Sync()) return;
    CNoteLoudnessStats stats;
    // The dialog opens with the average of the notes, or with the song's default when there are
    // none to average.
    int velocity = m_edits->ComputeLoudness(stats) ? stats.average : song->GetDefaultVelocity();
    bool forNewNotes = false;
    const auto& dialog = CNoteToolDialogs::Current().noteVelocity;
    // Without a dialog installed, or when it is declined, neither the notes nor the song's default
    // change.
    if (!dialog || !dialog(velocity, forNewNotes)) return;
    // 0 would be a note-off: the velocity stays a sounding one.
    velocity = std::clamp(velocity, 1, 127);
    // With notes selected, a failed edit ends here and leaves the default for new notes alone too.
    // With none selected the edit is skipped, and only the default can change.
    if (SelectionCount() > 0 && !m_edits->SetConstantVelocity(velocity)) return;
    if (forNewNotes) song->SetDefaultVelocity(velocity);
}

// The piano roll comes before loudness, as in GetName. In the plain note face the text is empty,
// so UpdateStatusText then wipes the message in the bar.
QString CNoteTool::StatusText() const {
    if (!Sync()) return QString();
    if (PianoRoll().IsShown(true)) return m_edits->PianoRollStatus();
    if (Frame() && Frame()->IsVelocityModeActive(true)) return m_edits->VelocityStatus();
    return QString();
}

void CNoteTool::UpdateStatusText() {
    if (CCustomStatusBar* bar = StatusBar()) bar->SetMessage(StatusText());
}

}  // namespace CX
