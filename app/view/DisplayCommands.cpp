/*
 * Runs the score view's display commands as static functions on the view they are given. A command
 * id is tried against the object-type table, then a switch, then the graph-type range, and last
 * the dialog commands; the result says whether the id was handled. The song edits share one order:
 * read the present state, open a step with BeginEdit, change the song, close the step, then call
 * EngraveAndLayout, and a refused BeginEdit leaves the song as it was. Grace-note messages are
 * queued to the view and work on the score's own steps instead. Drag, feedback and cursor state
 * lives in the view, while the arrow flag, the last status text and the metronome window are
 * shared by all views.
 */
#include "app/view/DisplayCommands.h"

#include <QCursor>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/TemplateSong.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/StaffCommands.h"
#include "app/view/ViewDialogs.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// One flag for the whole program, not per view or song: it starts on and is no part of any undo
// step.
bool g_positionArrows = true;

// Ties a toggle's command id to the hide flag it flips, through a pointer to member, and to the
// words that follow "Show" or "Hide" in the undo step's name.
struct SObjectType {
    int id;
    int KE::CHideTypesOfObjects::*member;
    const char* name;
};

// A row here is enough for OnCommand, OnUpdate and the toggle itself to know a new type, because
// all of them look the id up in this table. Ids must be unique, since the first match wins.
const SObjectType kObjectTypes[] = {
    {CDisplayCommands::kCmdToggleLyrics, &KE::CHideTypesOfObjects::m_HideLyrics, "Lyrics"},
    {CDisplayCommands::kCmdToggleChordNames, &KE::CHideTypesOfObjects::m_HideChordNames, "Chord Names"},
    {CommandId::ViewShowRehearsalMarks, &KE::CHideTypesOfObjects::m_HideRehearsalMarks, "RehearsalMarks"},
    {CommandId::ViewShowInstrumentSoundChanges, &KE::CHideTypesOfObjects::m_HideInstrumentSoundChanges,
     "InstrumentSoundChanges"},
    {CommandId::ViewShowOrnaments, &KE::CHideTypesOfObjects::m_HideOrnaments, "Ornaments"},
    {CommandId::ViewShowBrackets, &KE::CHideTypesOfObjects::m_HideBrackets, "Brackets"},
};

// Null means the id is no object-type toggle; OnCommand and OnUpdate use that as their test before
// the switch.
const SObjectType* objectType(int id) {
    for (const SObjectType& t : kObjectTypes)
        if (t.id == id) return &t;
    return nullptr;
}

// Null without a song or a current arrangement, so callers test the result before using it.
KE::CStaffArrangement* partOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
}

QString g_lastStatus;

// Null when there is no application yet or its main window is of another class; KeepAdjustedTempo
// then does without the toolbar.
CMainToolBar* mainToolBar() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
    return frame ? frame->MainToolBar() : nullptr;
}

CCantrixMainFrame* mainFrame() {
    CQVApp* app = GetQVApp();
    return app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
}

// The text is stored before the frame is looked up, so LastStatusText gives it even when there is
// no main frame to show it.
void timedStatus(const QString& text) {
    g_lastStatus = text;
    if (CQVApp* app = GetQVApp())
        if (CMainFrameLink* frame = app->GetMainFrame()) frame->SetStatusText(text);
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// KE::COndrelPtr, and the unique_ptr member needs the complete type to delete it.
SGraceNoteRecord::SGraceNoteRecord() = default;
SGraceNoteRecord::~SGraceNoteRecord() = default;

bool CDisplayCommands::PlaybackPositionArrows() { return g_positionArrows; }

const QString& CDisplayCommands::LastStatusText() { return g_lastStatus; }

// True means the id belongs to these commands, not that something changed: a command refused
// during playback still returns true. False comes only from MetronomeSetup without a window maker
// and from an id that RunDialogCommand does not know either.
bool CDisplayCommands::OnCommand(CCantrixView& view, int id) {
    if (objectType(id)) {
        ToggleObjectType(view, id);
        return true;
    }
    switch (id) {
    case CommandId::ViewShowInstrumentNames:
        ToggleInstrumentNames(view);
        return true;
    case kCmdCollapseMultipleMeasureRests:
        CollapseMultipleMeasureRests(view);
        return true;
    case kCmdTogglePlaybackPositionArrows:
        g_positionArrows = !g_positionArrows;
        view.InvalidateScore();
        return true;
    case kCmdPageLayout:
        PageLayout(view);
        return true;
    case CommandId::ViewRefreshCurrentPage:
        RefreshCurrentPage(view);
        return true;
    case CommandId::ViewRefreshEntireScore:
        RefreshEntireScore(view);
        return true;
    case kCmdKeepAdjustedTempo:
        KeepAdjustedTempo(view);
        return true;
    case CommandId::LyricsCopyBetweenStaves:
        CopyLyricsBetweenStaves(view);
        return true;
    case CommandId::LyricsAddKaraokeLineBreaks:
        AddKaraokeLineBreaks(view);
        return true;
    // The only case here that passes on its command's own result, so that false can reach the
    // caller when no metronome window can be made.
    case kCmdMetronomeSetup:
        return MetronomeSetup(view);
    case kCmdRestingStavesOptions:
        RestingStavesOptions(view);
        return true;
    case kCmdMultipleStavesPart:
        MultipleStavesPart(view);
        return true;
    case CommandId::RegionSelect:
    case CommandId::RegionSelectHint:
        if (auto& ask = SelectRegionDialog()) ask(view);
        return true;
    // The frame is also the timer's context object, so the queued close is dropped if the frame is
    // destroyed first.
    case CommandId::WindowCloseView:
        // Closed later, as the window's own close: it asks about saving first.
        if (QWidget* frame = view.parentWidget()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return true;
    default:
        break;
    }
    // Takes every id between the two bounds, both included, so the graph-type ids must stay one
    // unbroken block with no other command among them.
    if (id >= CommandId::GraphTypePitchBend && id <= CommandId::GraphTypeLast) {
        if (auto* frame = mainFrame()) frame->OnGraphType(id);
        view.InvalidateScore();
        return true;
    }
    return RunDialogCommand(view, id);
}

// When the id is not handled, enabled and checked are left as the caller set them.
bool CDisplayCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked) {
    if (objectType(id)) {
        enabled = !view.IsPlaying();
        checked = IsObjectTypeShown(view, id);
        return true;
    }
    switch (id) {
    case CommandId::ViewShowInstrumentNames:
        enabled = true;
        // The arrangement stores a hide mode while the menu item says "show", so the check mark is
        // on for mode 0 and off for any other.
        checked = partOf(view) && partOf(view)->GetHideInstrumentNames() == 0;
        return true;
    case kCmdCollapseMultipleMeasureRests:
        enabled = !view.IsPlaying();
        checked = view.GetSong() && view.GetSong()->GetCollapseMultiMeasureRests() != 0;
        return true;
    case kCmdTogglePlaybackPositionArrows:
        enabled = true;
        checked = g_positionArrows;
        return true;
    default:
        return false;
    }
}

// Reads false without a current part, so the menu item is then unchecked, just as when the type is
// hidden.
bool CDisplayCommands::IsObjectTypeShown(CCantrixView& view, int id) {
    const SObjectType* type = objectType(id);
    KE::CStaffArrangement* part = partOf(view);
    if (!type || !part) return false;
    KE::CHideTypesOfObjects types;
    part->GetHiddenObjectTypes(types);
    return types.*(type->member) == 0;
}

void CDisplayCommands::ToggleObjectType(CCantrixView& view, int id) {
    const SObjectType* type = objectType(id);
    KE::CStaffArrangement* part = partOf(view);
    if (!type || !part) return;
    // The whole set of flags is read, one is flipped and the set is written back, so the other
    // types keep their state. This is a local copy: if BeginEdit refuses, the part has not been
    // touched.
    KE::CHideTypesOfObjects types;
    part->GetHiddenObjectTypes(types);
    // With lyrics hidden (1) the flag becomes 0 and the step is called "Show Lyrics"; with lyrics
    // shown (0) it becomes 1 and the step is "Hide Lyrics".
    const bool wasHidden = types.*(type->member) != 0;
    types.*(type->member) = wasHidden ? 0 : 1;
    // Showing and hiding do not touch the music: allowed while playing.
    if (!view.BeginEdit(QStringLiteral("%1 %2").arg(wasHidden ? "Show" : "Hide", type->name), false)) return;
    part->SetHiddenObjectTypes(view.GetSong()->GetActiveUndoManager(), types);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::ToggleInstrumentNames(CCantrixView& view) {
    KE::CStaffArrangement* part = partOf(view);
    if (!part) return;
    // Any nonzero mode counts as hidden and goes to 0, and 0 goes to 1. A mode of 2 would
    // therefore become 0 and, at the next toggle, 1 rather than 2.
    const int mode = part->GetHideInstrumentNames();
    if (!view.BeginEdit(mode != 0 ? QStringLiteral("Show Instrument Names") : QStringLiteral("Hide Instrument Names"),
                        false))
        return;
    part->SetHideInstrumentNames(view.GetSong()->GetActiveUndoManager(), mode != 0 ? 0 : 1);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

// This flag belongs to the song, not to the current part like the hide flags above, and is set
// without passing an undo manager.
void CDisplayCommands::CollapseMultipleMeasureRests(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    const int on = song->GetCollapseMultiMeasureRests();
    if (!view.BeginEdit(on ? QStringLiteral("Uncollapse Multiple Measure Rests")
                           : QStringLiteral("Collapse Multiple Measure Rests")))
        return;
    song->SetCollapseMultiMeasureRests(on ? 0 : 1);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::PageLayout(CCantrixView& view) {
    if (view.IsPlaying()) {
        timedStatus(QStringLiteral("Cannot switch to page layout during playback"));
        return;
    }
    view.SetPageView(false);
}

// Without a current page the whole score is refreshed instead, under that command's own step name.
// With one, only the page's measures are marked dirty, in each track, and layout starts at the
// page's first measure.
void CDisplayCommands::RefreshCurrentPage(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    KE::CScorePage* page = view.GetCurrentPage();
    if (!song || view.IsPlaying()) return;
    if (!page) return RefreshEntireScore(view);
    if (!view.BeginEdit(QStringLiteral("Refresh Current Page"))) return;
    KE::CTrackList* tracks = song->GetTrackList();
    KE::POSITION pos = nullptr;
    // A null pos after fetching a track means it was the last one: the body still runs for it, and
    // the loop ends before GetNextTrack is called with a null position.
    for (KE::CTrack* t = tracks ? tracks->GetFirstTrack(pos) : nullptr; t;
         t = pos ? tracks->GetNextTrack(pos) : nullptr)
        t->MarkMeasuresDirty(int(page->GetFirstMeasure()), int(page->GetLastMeasure()));
    view.EndEdit(true);
    view.EngraveAndLayout(page->GetFirstMeasure(), true);
}

void CDisplayCommands::RefreshEntireScore(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    if (!view.BeginEdit(QStringLiteral("Refresh Entire Score"))) return;
    // The conductor marks everything in one call, so no walk over the tracks is needed as in
    // RefreshCurrentPage.
    song->GetConductor()->MarkAllMeasuresDirty();
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

// Writes the playback percentage into the song's own tempo events and then puts the control back
// to normal. Doing only the first half would apply the percentage twice at the next playback.
void CDisplayCommands::KeepAdjustedTempo(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    CMainToolBar* bar = mainToolBar();
    // The view's hook comes first, then the main toolbar, and 100 stands in when neither exists. A
    // reading of 80 is passed on as the factor 0.8.
    const int percent = view.Transport().tempoPercent ? view.Transport().tempoPercent()
                        : bar                         ? bar->GetTempoPercent()
                                                      : 100;
    if (!view.BeginEdit(QStringLiteral("Save Adjusted Tempo"))) return;
    try {
        // The range runs from 0 to the largest signed 32-bit value, so it covers the tempo events
        // of the whole song.
        KE::ScaleTempoInRange(song->GetActiveUndoManager(), song->GetConductor()->GetEventStream(),
                              float(percent * 0.01), 0, 0x7FFFFFFF);
    } catch (const std::exception&) {
        // Returning here skips the reset below: the tempo was not kept, so the control must go on
        // showing the adjusted percentage.
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    // The song now plays at the kept tempo itself: the toolbar must not scale it a second time.
    if (view.Hooks().stepTempo)
        view.Hooks().stepTempo(0);
    else if (bar)
        bar->SetTempoPercent(100);
    view.EngraveAndLayout(0, true);
    timedStatus(QStringLiteral("Adjusted tempo saved"));
}

// Builds a proposal from the region or the current part, lets the dialog settle it, and opens the
// edit step only once source and target are known.
void CDisplayCommands::CopyLyricsBetweenStaves(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    KE::CConductor* conductor = song->GetConductor();
    CViewDialogs::SLyricsCopyChoice choice;
    KE::CTrack* last = nullptr;
    // A complete region gives the source track and both ends. If there is none, or its range
    // cannot be read, the block below fills in the defaults.
    if (view.Region().State != KE::CRangeSelectionEngine::kComplete ||
        !view.Region().GetRange(choice.source, last, choice.from, choice.to)) {
        KE::CStaffArrangement* part = partOf(view);
        KE::POSITION pos = nullptr;
        KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr;
        choice.source = staff ? staff->GetTrack() : nullptr;
        // Default range is the whole song. With 8 measures lastMeasure is 7, and the range runs
        // from the start of measure 0 to the full length of measure 7, so its last beat is
        // included.
        const int lastMeasure = conductor->GetMeasureCount() - 1;
        choice.from = KE::CLocation(0, KE::g_sliceZero);
        choice.to = KE::CLocation(lastMeasure, conductor->GetMeasureLengthSlice(lastMeasure));
    }
    CViewDialogs& dialogs = CViewDialogs::Current();
    if (!dialogs.copyLyricsBetweenStaves || !dialogs.copyLyricsBetweenStaves(choice)) return;
    // Tested after the dialog because the target is not set before it. A missing staff, or the
    // same staff on both sides, ends the command before BeginEdit, so no empty step appears in the
    // undo list.
    if (!choice.source || !choice.target || choice.source == choice.target) return;
    if (!view.BeginEdit(QStringLiteral("Copy Lyrics Between Staves"))) return;
    try {
        choice.target->AppendLyricVersesFrom(song->GetActiveUndoManager(), choice.source, choice.from.m_measure,
                                             choice.from, choice.to);
    } catch (const std::exception&) {
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::AddKaraokeLineBreaks(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || !view.BeginEdit(QStringLiteral("Add Karaoke Line Breaks"))) return;
    song->AddKaraokeLineBreaks();
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

// Measures count from 0. A region from measure 4 to the very start of measure 8 gives 4 to 7, and
// one ending inside measure 8 gives 4 to 8. Without a complete region a song of 32 measures gives
// 0 to 31, and without a song both are 0.
void CDisplayCommands::GetMeasureRangeForCommand(CCantrixView& view, int& first, int& last) {
    KE::CSong* song = view.GetSong();
    first = 0;
    last = song && song->GetConductor() ? song->GetConductor()->GetMeasureCount() - 1 : 0;
    KE::CLocation from, to;
    if (view.Region().State == KE::CRangeSelectionEngine::kComplete && view.Region().GetLocationRange(from, to)) {
        first = from.m_measure;
        last = to.m_slice.IsZero() ? to.m_measure - 1 : to.m_measure;
        // An empty region at the start of measure 4 would give 4 to 3 by the rule above; this
        // makes it 4 to 4, so callers get at least one measure.
        if (last < first) last = first;
    }
}

}  // namespace CX

namespace CX {

namespace {

// Only one metronome window exists at a time, whichever view opened it.
QPointer<QWidget>& metronomeWindow() {
    // QPointer becomes null by itself when the widget is destroyed, so a closed window reads as
    // "none open" and the next command makes a new one.
    static QPointer<QWidget> window;
    return window;
}

// A step opened on the score itself ends through the view's edit cycle when
// it has one, so that the view's state joins it.
void endScoreEdit(CCantrixView& view, long measure) {
    // A measure of -1 is allowed: it goes unchanged to the call that ends the edit, while layout
    // starts at max(0, -1), which is 0.
    KE::CScore* score = view.GetScore();
    if (CViewEditLink* link = view.EditLink())
        link->Cycle().EndEditAt(measure, true);
    else if (score)
        score->EndEdit(measure, true);
    view.EngraveAndLayout(std::max(0L, measure), true);
}

// The step of the posting tool goes on when it was the last one; else a new one.
void openGraceStep(KE::CScore& score, const char* name, unsigned toolCommand) {
    // Callers finish their lookups before this point, because a step opened here has to be closed
    // again by endScoreEdit or AbortEdit on every path.
    if (toolCommand != 0)
        score.ContinueEdit(name, toolCommand);
    else
        score.BeginEdit(name, 0, false);
}

// Joins the grace chord at the record's place to the chord the given number of ticks later. Like
// the two functions after it, it returns 0 on success and on failure alike, as the result of the
// message.
int addSlurToGraceNote(CCantrixView& view, int ticks, const SGraceNoteRecord& record) {
    KE::CScore* score = view.GetScore();
    KE::CSong* song = view.GetSong();
    if (!score || !song || !record.track || !song->GetConductor()) return 0;
    // The chord lookups below read the score's laid-out symbols, so a layout still under way has
    // to finish first.
    score->WaitForLayout();
    KE::CLocation at;
    at.InitValidated(record.measure, record.slice);
    KE::CConductor* conductor = song->GetConductor();
    // Adding in ticks lets the main chord lie past the bar line: a grace chord at tick 1900 with a
    // distance of 40 is looked up at tick 1940, in whichever measure the conductor finds that
    // tick.
    const KE::CLocation to = conductor->GetLocationOfTick(conductor->GetTickOfLocation(at) + ticks);
    // Without both chords there is nothing to join, and no step.
    if (!KE::FindSoundingChordAt(*score, record.track, at.m_measure, at.m_slice, 1) ||
        !KE::FindSoundingChordAt(*score, record.track, to.m_measure, to.m_slice, 1))
        return 0;
    openGraceStep(*score, "Add Slur to Grace Note", record.toolCommand);
    try {
        auto dc = view.ClientContextForRegion();
        KE::AddSlurBetweenLocations(*score, record.track, at, to, KE::ESlurPlacement::Automatic, dc.get());
    } catch (const std::exception&) {
        // Closes the step opened above; leaving without it would keep the score inside an edit.
        score->AbortEdit(-1);
        return 0;
    }
    endScoreEdit(view, at.m_measure);
    return 0;
}

int refitSlurToGraceNote(CCantrixView& view, const SGraceNoteRecord& record) {
    KE::CScore* score = view.GetScore();
    if (!score || !record.slur) return 0;
    score->WaitForLayout();
    // The record only holds a reference to the slur, and time has passed since the post. If it no
    // longer resolves, or resolves to something other than a slur, the message ends with no step
    // opened.
    auto* slur = dynamic_cast<KE::CSlur*>(record.slur->Resolve(false));
    if (!slur) return 0;
    KE::CChord* first = nullptr;
    KE::CChord* last = nullptr;
    slur->GetEndChords(first, last);
    if (!first || !last) return 0;
    openGraceStep(*score, "Refit to Grace Note", record.toolCommand);
    // Declared outside the try block because endScoreEdit needs it afterwards as the place to lay
    // out from.
    long measure = 0;
    try {
        // Start and end are taken before Relayout changes the slur, and are passed back to it with
        // the end chords. The side is kept as well: a slur above the notes is laid out above
        // again.
        const KE::CSlurGeometry geometry = slur->GetSlurGeometry();
        measure = geometry.start.m_measure;
        auto dc = view.ClientContextForRegion();
        slur->Relayout(dc.get(), first, geometry.start, last, geometry.end,
                       slur->IsAbove() ? KE::ESlurPlacement::Above : KE::ESlurPlacement::Below);
    } catch (const std::exception&) {
        score->AbortEdit(-1);
        return 0;
    }
    endScoreEdit(view, measure);
    return 0;
}

// Marks the chord at the record's track, place and voice. Without such a chord it returns before
// any step is opened or reopened.
int addAccentToGraceNoteSlur(CCantrixView& view, int code, const SGraceNoteRecord& record) {
    KE::CScore* score = view.GetScore();
    KE::CSong* song = view.GetSong();
    if (!score || !song || !record.track) return 0;
    KE::CChord* chord = KE::FindChordAt(*score, record.track, record.measure, record.slice, record.voice);
    if (!chord) return 0;
    // Right after the tool's slur the accent joins that step.
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // When the newest finished step carries the tool's command id it is reopened, so one undo
    // takes back slur and accent together. If a step with another id came in between, or
    // toolCommand is 0, the accent gets a step of its own.
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    if (last && record.toolCommand != 0 && last->GetCommandId() == int(record.toolCommand))
        score->ReopenEdit(last);
    else
        score->BeginEdit("Add Accent to Grace Note Slur", 0, false);
    try {
        chord->ReplaceArticulationMarks(code, false);
    } catch (const std::exception&) {
        score->AbortEdit(-1);
        return 0;
    }
    // No start measure is given, so layout runs from the beginning of the score.
    endScoreEdit(view, -1);
    return 0;
}

}  // namespace

// Delivers the message from the event loop, after the posting tool has returned. The record must
// not be null, since the queued call reads its fields without a test.
void CDisplayCommands::PostGraceNoteMessage(CCantrixView& view, int message, int wParam,
                                            std::unique_ptr<SGraceNoteRecord> record) {
    // The functor owns the record: delivered or dropped with the view, it goes.
    std::shared_ptr<SGraceNoteRecord> owned(std::move(record));
    // Capturing a shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
    QPointer<CCantrixView> target(&view);
    QTimer::singleShot(0, &view, [target, message, wParam, owned]() mutable {
        if (!target) return;
        // A shared_ptr cannot give up its object, so a fresh record is filled for the handler,
        // which wants sole ownership. The record has no copy operation: a field added to
        // SGraceNoteRecord must be added here too, or it arrives with its default value.
        std::unique_ptr<SGraceNoteRecord> taken(new SGraceNoteRecord);
        std::swap(taken->slur, owned->slur);
        taken->track = owned->track;
        taken->measure = owned->measure;
        taken->slice = owned->slice;
        taken->voice = owned->voice;
        taken->toolCommand = owned->toolCommand;
        OnGraceNoteMessage(*target, message, wParam, std::move(taken));
    });
}

// Playback is tested on delivery, not at the post, so a message queued just before playback starts
// is dropped. The record is freed when this function returns, whichever branch is taken.
int CDisplayCommands::OnGraceNoteMessage(CCantrixView& view, int message, int wParam,
                                         std::unique_ptr<SGraceNoteRecord> record) {
    if (!record || view.IsPlaying()) return 0;
    switch (message) {
    case kMsgAddSlurToGraceNote:
        return addSlurToGraceNote(view, wParam, *record);
    case kMsgRefitSlurToGraceNote:
        return refitSlurToGraceNote(view, *record);
    case kMsgAddAccentToGraceNoteSlur:
        return addAccentToGraceNoteSlur(view, wParam, *record);
    default:
        return 0;
    }
}

// ---- dialogs ----

bool CDisplayCommands::RunDialogCommand(CCantrixView& view, int id) {
    // True says the id is a dialog command, even if its dialog is not set or playback keeps it
    // from opening. The cases that do not test "stopped" open during playback as well.
    CViewCommandDialogs& dialogs = view.CommandDialogs();
    const bool stopped = !view.IsPlaying();
    switch (id) {
    case kCmdShowHideTypesOfObjects:
        // The dialog makes its own step; it may ask for the chord names next.
        if (dialogs.hideTypesOfObjects && dialogs.hideTypesOfObjects(view) == kCmdTranscribeChordNames) {
            // Queued rather than called, so this command returns before the next dialog opens. It
            // goes back through the view's OnCommand, and its own playback test applies at that
            // time.
            QPointer<CCantrixView> target(&view);
            QTimer::singleShot(0, &view, [target] {
                if (target) target->OnCommand(kCmdTranscribeChordNames);
            });
        }
        return true;
    case kCmdInstrumentNameOptions:
        if (dialogs.instrumentNameOptions) dialogs.instrumentNameOptions(view);
        return true;
    case kCmdMeasureNumbers:
        if (dialogs.measureNumbers) dialogs.measureNumbers(view);
        return true;
    case kCmdSongTitleAndAuthors:
        if (dialogs.songInfo) dialogs.songInfo(view);
        return true;
    case kCmdRepetitionInstructions:
        if (stopped && dialogs.repeatInstructions) dialogs.repeatInstructions(view);
        return true;
    // The menu passes 0 here, while OnLyricsImported opens the same dialog with 1.
    case kCmdSingAlongPart:
        if (stopped && dialogs.singAlongPart) dialogs.singAlongPart(view, 0);
        return true;
    case CommandId::StaffEasyNotesPart:
    case CommandId::ViewFakeBookLeadSheet:
    case CommandId::ViewChordChart:
    case CommandId::StaffPartWizard:
        // One dialog serves four commands, told apart by a number. ViewChordChart fails the first
        // two tests and gives 3; StaffPartWizard fails all three and gives 5. The value 4 is not
        // produced here.
        if (dialogs.preparePart)
            dialogs.preparePart(view, id == CommandId::StaffEasyNotesPart      ? 1
                                      : id == CommandId::ViewFakeBookLeadSheet ? 2
                                      : id == CommandId::ViewChordChart        ? 3
                                                                               : 5);
        return true;
    case CommandId::StaffPianoReduction:
        if (stopped && dialogs.pianoReduction) dialogs.pianoReduction(view);
        return true;
    case kCmdChordNameDisplayStyles:
        if (stopped && dialogs.chordNameStyles) dialogs.chordNameStyles(view);
        return true;
    case kCmdTranscribeChordNames:
        if (stopped && dialogs.chordTranscription) {
            int first = 0, last = 0;
            // The range is worked out when the command runs, so a region selected while it was
            // queued counts.
            GetMeasureRangeForCommand(view, first, last);
            dialogs.chordTranscription(view, first, last);
        }
        return true;
    case kCmdDisplayOrDefinePart:
        if (dialogs.partsDialog) dialogs.partsDialog(view, 0);
        return true;
    default:
        return false;
    }
}

// Returned by reference so that the program can assign the dialog. The static inside the function
// exists from the first call on, which keeps it independent of the start-up order of other
// globals.
std::function<void(CCantrixView&)>& CDisplayCommands::SelectRegionDialog() {
    static std::function<void(CCantrixView&)> dialog;
    return dialog;
}

void CDisplayCommands::OnLyricsImported(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    // The import must have left a lyric track; otherwise there is nothing to make a sing-along
    // part from, and the user is not asked.
    if (!song || view.IsPlaying() || !song->GetTrackList() || !song->GetTrackList()->FindLyricTrack()) return;
    if (auto& prepare = view.CommandDialogs().singAlongPart) prepare(view, 1);
}

QWidget* CDisplayCommands::OpenMetronomeWindow() { return metronomeWindow().data(); }

// The order of the tests matters: an open window is brought forward even during playback, a
// missing maker gives false, and only then does playback stop a new window, with true because the
// command was still handled.
bool CDisplayCommands::MetronomeSetup(CCantrixView& view) {
    if (QWidget* open = metronomeWindow()) {
        open->raise();
        open->activateWindow();
        return true;
    }
    auto& make = view.CommandDialogs().metronome;
    if (!make) return false;
    if (view.IsPlaying()) return true;
    QWidget* window = make(view);
    if (!window) return true;
    // Closing destroys the widget, which in turn clears the QPointer set on the next line. Without
    // this a closed window would only be hidden, and the command would raise it without showing
    // it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    metronomeWindow() = window;
    // At the main window's lower right, inside its frame's borders.
    QWidget* main = view.window();
    if (CQVApp* app = GetQVApp())
        if (QWidget* w = app->GetMainWindow()) main = w;
    // Sized before its measurements are read below, since the position is counted back from the
    // lower right corner.
    window->adjustSize();
    if (main) {
        const QRect outer = main->frameGeometry();
        const QRect inner = main->geometry();
        // Both side borders are equal, so half the width difference is one of them: an outer width
        // of 1016 and an inner one of 1000 give 8.
        const int frameWidth = std::max(0, (outer.width() - inner.width()) / 2);
        const int frameHeight = std::max(0, outer.bottom() - inner.bottom());
        const QSize size = window->frameGeometry().size();
        // QRect's right and bottom are the last pixels inside, hence the + 1. With outer.right()
        // 1015, a border of 8 and a window 300 wide, x is 708 and the window covers 708 to 1007,
        // the last column inside the border.
        window->move(outer.right() - frameWidth - size.width() + 1, outer.bottom() - frameHeight - size.height() + 1);
    }
    window->show();
    return true;
}

void CDisplayCommands::RestingStavesOptions(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    auto& ask = view.CommandDialogs().restingStavesOptions;
    if (!song) return;
    CAppSettings* settings = GetQVApp() ? GetQVApp()->GetSettings() : nullptr;
    SRestingStavesOptions options;
    // The hide state comes from the song, not from the settings. Without settings the other two
    // options keep the defaults of their struct.
    options.hide = song->GetHideRestingStaves() != 0;
    if (settings) {
        options.autoShowNewMeasures = settings->Get(ESetting::AutoShowEmptyStavesForNewMeasures);
        options.option2 = settings->Get(ESetting::HideEmptyStavesOpt2);
    }
    if (!view.BeginEdit(QStringLiteral("Hide/Show Resting Staves"), false)) return;
    // The step is already open while the dialog runs, so a cancelled or missing dialog has to end
    // it with false before leaving.
    if (!ask || !ask(options)) return view.EndEdit(false);
    song->SetHideRestingStaves(options.hide ? 1 : 0);
    if (settings) {
        // Settings are written only after the dialog was accepted. The song's choice is stored
        // there too, although this command reads it back from the song.
        settings->Set(ESetting::HideEmptyStaves, options.hide ? 1 : 0);
        settings->Set(ESetting::AutoShowEmptyStavesForNewMeasures, options.autoShowNewMeasures);
        settings->Set(ESetting::HideEmptyStavesOpt2, options.option2);
    }
    // Measure layouts are thrown away only if the dialog asked for it, and before the step ends,
    // because the call takes the active undo manager.
    if (options.relayout) song->InvalidateMeasureLayouts(song->GetActiveUndoManager());
    view.EndEditAt(KE::kAllMeasures);
    view.EngraveAndLayout(0, options.relayout);
}

void CDisplayCommands::MultipleStavesPart(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    auto& ask = view.CommandDialogs().addPart;
    // The dialog is the last test, so it opens only with a song, a stopped view and a dialog set.
    // If it answers false, neither staves nor layout are touched.
    if (!song || view.IsPlaying() || !ask || !ask(view)) return;
    // New staves of the part: the user picks the shown ones, or they stay hidden.
    KE::CStaffArrangement* part = partOf(view);
    if (part && part->CheckNewStaves()) CStaffCommands::ShowAndHideStaves(view);
    song->MarkAllMeasuresDirty(1);
    view.EngraveAndLayout(0, true);
}

// ---- view helpers ----

void CDisplayCommands::TrackRegionDrag(CCantrixView& view, QPoint device, bool shift, bool add) {
    // The drag state carries over from one mouse move to the next, and each move selects in the
    // strip between the previous point and this one. With a threshold of 0 only a repeat of the
    // same device point is skipped.
    SDisplayState& state = view.DisplayState();
    constexpr int kThreshold = 0;
    if (std::abs(device.x() - state.lastDevice.x()) <= kThreshold &&
        std::abs(device.y() - state.lastDevice.y()) <= kThreshold)
        return;
    state.lastDevice = device;
    view.ShowStatusText(QString());
    // The rectangle is widened by 1 on each side, so a level move still has height: from (100, 50)
    // to (104, 50) its corners are (99, 49) and (105, 51).
    const QPoint p = view.DeviceToPage(device);
    const QRect rect(QPoint(std::min(state.previous.x(), p.x()) - 1, std::min(state.previous.y(), p.y()) - 1),
                     QPoint(std::max(state.previous.x(), p.x()) + 1, std::max(state.previous.y(), p.y()) + 1));
    // A turn starts the swept band afresh from where the pointer turned.
    if (state.movingRight ? p.x() < state.previous.x() - kThreshold : p.x() > state.previous.x() + kThreshold) {
        // Only a left or right turn moves the anchor row. The rectangle above was built before
        // this, so the turning move itself still reaches back to the old row.
        state.previous.setY(p.y());
        state.movingRight = !state.movingRight;
    }
    if (state.movingDown ? p.y() < state.previous.y() - kThreshold : p.y() > state.previous.y() + kThreshold) {
        state.previous.setX(p.x());
        state.movingDown = !state.movingDown;
    }
    // x follows every move while y stays at the anchor row, so the strips join into one band. From
    // (100, 50) to (110, 80) and on to (120, 85), the second strip spans x 110 to 120 and y 50 to
    // 85, before widening.
    state.previous.setX(p.x());
    KE::CScore* score = view.GetScore();
    if (!score) return;
    // An adding sweep never takes back what it crossed before.
    std::vector<KE::COndrel*> kept;
    // Collected before ClickSelect changes the selection. When the sweep does not add, the list
    // stays empty and the loop at the end does nothing.
    KE::POSITION pos = nullptr;
    if (add)
        for (KE::COndrelPtr* ptr = score->GetFirstSelectedPtr(pos); ptr; ptr = score->GetNextSelectedPtr(pos))
            if (KE::COndrel* o = ptr->m_selected ? ptr->Resolve(true) : nullptr) kept.push_back(o);
    view.ClickSelect(true, rect, p, shift, false, add ? 1 : 0);
    for (KE::COndrel* o : kept)
        if (!score->GetSelection()->IsSelected(o)) score->SelectObject(o, 0);
}

void CDisplayCommands::SaveFeedbackBackground(CCantrixView& view, const QRect& rect) {
    SDisplayState& state = view.DisplayState();
    // The old picture is dropped first, so a rectangle wholly outside the view leaves none, and
    // RestoreFeedbackBackground then returns 0.
    state.feedback = QPixmap();
    state.feedbackRect = rect.intersected(view.rect());
    if (!state.feedbackRect.isEmpty()) state.feedback = view.grab(state.feedbackRect);
}

int CDisplayCommands::RestoreFeedbackBackground(CCantrixView& view, bool free, bool showCursor) {
    SDisplayState& state = view.DisplayState();
    // Comes before the test for a picture, so the cursor returns even when nothing was saved.
    if (showCursor) ShowMouseCursor(view);
    if (state.feedback.isNull()) return 0;
    // The page repaints from its picture: what lay under the feedback comes back.
    view.update(state.feedbackRect);
    // The picture can go at once: update() has already taken the rectangle and only schedules the
    // repaint.
    if (free) FreeFeedbackBackground(view);
    return 1;
}

void CDisplayCommands::FreeFeedbackBackground(CCantrixView& view) {
    view.DisplayState().feedback = QPixmap();
    view.DisplayState().feedbackRect = QRect();
}

void CDisplayCommands::ShowMouseCursor(CCantrixView& view) {
    SDisplayState& state = view.DisplayState();
    // The flag makes repeated calls harmless and leaves the cursor alone unless HideMouseCursor
    // blanked it.
    if (!state.cursorHidden) return;
    state.cursorHidden = false;
    view.unsetCursor();
}

void CDisplayCommands::HideMouseCursor(CCantrixView& view) {
    SDisplayState& state = view.DisplayState();
    if (state.cursorHidden) return;
    state.cursorHidden = true;
    view.setCursor(Qt::BlankCursor);
}

bool CDisplayCommands::ApplyTemplatePageTexts(KE::CSong& song, const QString& path) {
    QString error;
    // The template is read as a whole song of its own, and the target is changed only after that
    // succeeded. The error text is not passed on; the caller learns of a failure only by false.
    std::unique_ptr<KE::CSong> source = CStaffCommands::ReadTemplateSong(path, error);
    if (!source) return false;
    KE::CEngravePageTextList::CopyPageTexts(song.GetActiveUndoManager(), song, *source);
    return true;
}

bool CDisplayCommands::ApplyMidiFileDefaultTemplate(KE::CSong& song) {
    // The settings name the templates folder, so without an application or its settings there is
    // no path to try and the song stays as it is.
    CAppSettings* settings = GetQVApp() ? GetQVApp()->GetSettings() : nullptr;
    if (!settings) return false;
    return ApplyTemplatePageTexts(song, QDir(settings->GetTemplatesFolder()).filePath(CTemplateSong::kMidiFileDefault));
}

}  // namespace CX
