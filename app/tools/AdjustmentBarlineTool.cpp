/*
 * Puts rebar marks on the score, by click or by tapping Insert during playback, and re-bars the
 * song to them. Edits run through RunEdit, which wraps one change in a named step; a recording
 * instead opens its step with BeginToolEdit and keeps it open until playback ends. Keys, typed
 * letters and menu commands lead to the same edit methods, most of which start from the first
 * selected mark. A recording runs from StartRecording through the taps to OnPlaybackStopped, with
 * m_recording telling whether that step is still open. The tap lines are drawn by a separate
 * overlay widget that reads the tool's own list of marks.
 */
#include "app/tools/AdjustmentBarlineTool.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/MouseModeMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/SplitCommands.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/AdjustmentBarline.h"
#include "scrivel/transcribe/OptionsTrackTranscriber.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

// Serves both as the snap distance to a bar start and as the step of one Ctrl+Arrow move. A
// position at tick 12 snaps to 0, one at tick 16 stays.
constexpr long kSnapTicks = 15;

// Null when there is no score or no system holds the measure; callers take that as "no such
// measure" and give up.
KE::CVerticalMeasure* verticalMeasureOf(KE::CScore* score, long measure) {
    auto* system = score ? dynamic_cast<KE::CSystem*>(score->FindSystemOfMeasure(measure)) : nullptr;
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

// Red lines over the view where Insert was tapped, one a tap, repainted
// with the view (the marks keep their page places while it scrolls).
class CTapMarkOverlay : public QWidget {
public:
    // The marks and the beat flag are kept by reference, so later taps show up without being
    // handed over. The overlay must therefore be gone before the tool that owns them.
    CTapMarkOverlay(CCantrixView* view, const std::vector<QRect>& marks, const bool& beats)
        : QWidget(view), m_view(view), m_marks(marks), m_beats(beats) {
        // Lets clicks through to the view underneath, which the overlay covers completely.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(view->rect());
        show();
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_view) return;
        // Follows the view's size on each paint, since the overlay is sized only once at creation.
        setGeometry(m_view->rect());
        QPainter painter(this);
        QPen pen(QColor(255, 0, 0));
        pen.setWidth(1);
        if (m_beats) pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        for (const QRect& page : m_marks) {
            // Marks are stored in page coordinates and converted at paint time, which is what
            // keeps them in place under scrolling.
            const QRect device = m_view->PageToDevice(page);
            painter.drawLine(device.left(), device.top(), device.left(), device.bottom());
        }
    }

private:
    // Turns null if the view goes away, so paintEvent can test it before use.
    QPointer<CCantrixView> m_view;
    const std::vector<QRect>& m_marks;
    const bool& m_beats;
};

// The view is the overlay's Qt parent and may delete it first. QPointer then reads null, and
// deleting null does nothing.
QPointer<CTapMarkOverlay> g_overlay;

// Every track except the conductor, in list order; empty without a song or track list.
std::vector<KE::CTrack*> noteTracks(KE::CSong* song) {
    std::vector<KE::CTrack*> tracks;
    KE::CTrackList* list = song ? song->GetTrackList() : nullptr;
    for (KE::POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;)
        if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor()) tracks.push_back(t);
    return tracks;
}

}  // namespace

// The overlay refers to members of this object, so it has to go first.
CAdjustmentBarlineTool::~CAdjustmentBarlineTool() { delete g_overlay.data(); }

bool CAdjustmentBarlineTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    CPaletteMgr* palette = Frame()->PaletteManager();
    // With the rebar palette in front, rebar marks replace whatever classes were collected so far;
    // otherwise they are just added to them.
    if (palette && palette->GetCurrentCommand() == CPaletteMgr::GetCommandForTool(kToolbar)) {
        classes.clear();
        classes.push_back(&KE::CAdjustmentBarline::classCAdjustmentBarline);
        return true;
    }
    classes.push_back(&KE::CAdjustmentBarline::classCAdjustmentBarline);
    return false;
}

// Each activation starts the count of stray clicks again, so the hint in OnLButtonDown can appear
// once more.
void CAdjustmentBarlineTool::Activate() {
    m_warningShown = false;
    m_selectClicks = 0;
    CTool::Activate();
}

void CAdjustmentBarlineTool::Deactivate(CTool* newTool, bool keepStatus) {
    CTool::Deactivate(newTool, keepStatus);
    // The flag is cleared before the step is closed. OnPlaybackStopped then finds nothing to do,
    // and the watch timer stops itself at its next timeout.
    if (m_recording) {
        // Leaving the tool ends the run without applying it.
        m_recording = false;
        EndToolEdit(true);
    }
}

KE::COndrel* CAdjustmentBarlineTool::AcceptsSelection(int /*paletteCommand*/) { return FirstAdjustment(); }

bool CAdjustmentBarlineTool::WantsActivationWithoutSelection() const {
    CPaletteMgr* palette = Frame()->PaletteManager();
    return palette && palette->GetCurrentCommand() == CPaletteMgr::GetCommandForTool(kToolbar);
}

QString CAdjustmentBarlineTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("Re&bar") : QStringLiteral("Rebar");
}

// The text after each tab only shows a key. The letters are bound in GetTypedCommands, the arrows
// and Delete in OnKeyDown, so a changed key has to be changed in both places.
std::vector<SToolMenuItem> CAdjustmentBarlineTool::GetMenuItems() const {
    return {{CommandId::RebarBeatMode, "Zoom mode for beat editing\tz"},
            {CommandId::RebarRecord, "Record barlines or beats\tr"},
            {CommandId::RebarMakeEditable, "Make barlines editable\te"},
            {CommandId::RebarSetMeter, "Set meter\tm"},
            {CommandId::RebarDelete, "Delete\tDel"},
            {CommandId::RebarDeleteAll, "Delete all\tShift + Del"},
            {0, nullptr},
            {CommandId::RebarSelectPrevious, "Select previous rebar\tLeftArrow"},
            {CommandId::RebarSelectNext, "      next rebar\tRightArrow"},
            {CommandId::RebarToPreviousNote, "Shift rebar to previous note\tShift + LeftArrow"},
            {CommandId::RebarToNextNote, "      to next note\tShift + RightArrow"},
            {CommandId::RebarLeft, "Move rebar slightly left\tCtrl + LeftArrow"},
            {CommandId::RebarRight, "      slightly right\tCtrl + RightArrow"},
            {0, nullptr},
            {CommandId::RebarShowAdjusted, "Show adjusted score\ts"},
            {CommandId::RebarFinalize, "Finalize\tf"},
            {0, nullptr},
            {CommandId::CalibrateDeviceDelay, "Calibrate delay of playback device..."}};
}

const std::vector<STypedCommand>* CAdjustmentBarlineTool::GetTypedCommands() const {
    // Static because the caller receives a pointer to the table, which must outlive this call.
    static const std::vector<STypedCommand> table = {
        {"r", CommandId::RebarRecord},       {"f", CommandId::RebarFinalize}, {"e", CommandId::RebarMakeEditable},
        {"s", CommandId::RebarShowAdjusted}, {"m", CommandId::RebarSetMeter}, {"z", CommandId::RebarBeatMode}};
    return &table;
}

KE::CAdjustmentBarline* CAdjustmentBarlineTool::FirstAdjustment() const {
    return dynamic_cast<KE::CAdjustmentBarline*>(FirstSelected());
}

// The playback hooks take precedence over the view when they are set; StartRecording,
// StopRecording and the tap follow the same rule.
bool CAdjustmentBarlineTool::PlaybackRunning() const {
    if (playback.playing) return playback.playing();
    CCantrixView* view = ActiveView();
    return view && view->IsPlaying();
}

// ---- input ----

bool CAdjustmentBarlineTool::OnKeyDown(CCantrixView* /*view*/, int key, bool /*autoRepeat*/, bool shift, bool ctrl) {
    switch (key) {
    case Qt::Key_Left:
        // The comma operator drops the result of the move, so the key counts as handled even when
        // there is no mark to move or nowhere to go.
        if (shift) return MoveToNote(false), true;
        if (ctrl) return MoveBy(-kSnapTicks), true;
        return SelectNeighbour(false), true;
    case Qt::Key_Right:
        if (shift) return MoveToNote(true), true;
        if (ctrl) return MoveBy(kSnapTicks), true;
        return SelectNeighbour(true), true;
    case Qt::Key_Insert:
        TapAtPlaybackPosition();
        return true;
    case Qt::Key_Delete:
        if (shift)
            DeleteAll();
        else
            DeleteSelection();
        return true;
    default:
        return false;
    }
}

// Finds the average tick at which the notes at this position are attacked, over all note tracks,
// and turns it back into a location. Returns false and leaves out untouched when there is no
// average to be had.
bool CAdjustmentBarlineTool::AverageAttack(const KE::CLocation& at, KE::CLocation& out) const {
    LONG average = 0;
    if (!KE::GetAverageAttackAt(at, noteTracks(Song()), average)) return false;
    out = Conductor()->GetLocationOfTick(average);
    return true;
}

bool CAdjustmentBarlineTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode()) {
        if (m_warningShown) return false;
        // The third click in select mode brings the hint: clicks 1 and 2 only count. After that
        // m_warningShown keeps it quiet until the tool is activated again.
        if (++m_selectClicks > 2) {
            m_warningShown = true;
            Inform(QStringLiteral("To select objects other than rebar objects,\nplease select another palette first."),
                   false);
        }
        return false;
    }
    m_selectClicks = 0;
    SHitOptions options;
    options.mode = KE::kFindNearestNote;
    if (!HitTest(view, point, options)) return false;
    KE::CLocation target(HitMeasure(), HitSlice());
    KE::CVerticalMeasure* vm = verticalMeasureOf(Score(), HitMeasure());
    // Only where a slice exists does the mark go to the average attack rather than to the written
    // position, so that it fits how the notes were played.
    if (vm && vm->GetVerticalSlice(HitSlice(), false)) {
        KE::CLocation attack;
        if (AverageAttack(target, attack)) target = attack;
    }
    AddAt(target);
    return true;
}

bool CAdjustmentBarlineTool::AddAt(const KE::CLocation& where) {
    KE::CLocation target = where;
    // A place up to 15 ticks into the bar is taken as the bar start, so a slightly late first note
    // does not pull the mark off it.
    if (target.m_slice.IsNormal() && target.m_slice.ToTicks() <= kSnapTicks) target.m_slice = KE::CSlice::FromTicks(0);
    KE::CScore* score = Score();
    KE::CVerticalMeasure* vm = verticalMeasureOf(score, target.m_measure);
    if (!vm) return false;
    // A mark already standing there makes the click a no-op, with no step.
    return RunEdit(QStringLiteral("Add Adjustment Barline"), target.m_measure, [&] {
        score->ClearSelection(false);
        // The second argument is 0 for a beat and 1 for a barline. The third is 0 for a mark set
        // by hand, while TapAtPlaybackPosition passes 1.
        return vm->AddAdjustmentRecord(target.m_slice, beatMode ? 0 : 1, 0) != nullptr;
    });
}

// With a mark selected the double click is always used up here, but only a hit on the mark's label
// part opens the meter dialog.
bool CAdjustmentBarlineTool::OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    if (!first) return CTool::OnLButtonDblClk(view, flags, point);
    KE::CScore* score = Score();
    KE::COndrelPtr* ptr = score ? score->FindSelectedPtr(first) : nullptr;
    if (ptr && ptr->m_partIndex == KE::kAdjustmentLabelPart) SetMeter();
    return true;
}

// ---- edits ----

void CAdjustmentBarlineTool::DeleteSelection() {
    std::vector<KE::CAdjustmentBarline*> marks = Selected<KE::CAdjustmentBarline>();
    if (marks.empty()) return;
    KE::CSong* song = Song();
    // The records are collected before the edit, because the selection they are reached through is
    // cleared as its first action.
    std::vector<KE::CEngraveAdjustmentBarline*> records;
    for (KE::CAdjustmentBarline* m : marks)
        if (m->GetMark()) records.push_back(m->GetMark());
    RunEdit(QStringLiteral("Delete Adjustment Barline"), -1, [&] {
        Score()->ClearSelection(false);
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        for (KE::CEngraveAdjustmentBarline* r : records) {
            // Read the measure before the delete, as the record should not be asked for it
            // afterwards.
            KE::CConductorMeasure* measure = r->GetMeasure();
            r->Delete(undo, 1);
            if (measure) measure->MarkLayoutChanged(undo);
        }
        return true;
    });
    ClearSelectionAndStatus();
}

bool CAdjustmentBarlineTool::DeleteAll() {
    KE::CSong* song = Song();
    KE::CConductor* conductor = Conductor();
    if (!song || !conductor) return false;
    StatusBar()->SetMessage(QStringLiteral("Barline adjustments in progress..."));
    const bool done = RunEdit(QStringLiteral("Delete All Rebar Objects"), -1, [&] {
        Score()->ClearSelection(false);
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        for (int i = 0; i < conductor->GetMeasureCount(); ++i) {
            KE::CConductorMeasure* m = conductor->GetMeasureAt(i);
            bool any = false;
            // Fetches the first record anew each round instead of walking a list that is
            // shrinking. The loop ends only because Delete takes the record out of the measure.
            while (KE::CEngraveAdjustmentBarline* r = m->GetFirstAdjustmentBarline()) {
                r->Delete(undo, 1);
                any = true;
            }
            // Measures that had no marks are left alone, so they need no new layout.
            if (any) m->MarkLayoutChanged(undo);
        }
        return true;
    });
    StatusBar()->ClearMessage();
    return done;
}

bool CAdjustmentBarlineTool::MakeEditable() {
    KE::CSong* song = Song();
    if (!song) return false;
    Score()->ClearSelection(false);
    const bool done = RunEdit(QStringLiteral("Set Adjustment Barlines to Current"), 0, [&] {
        Conductor()->ResetAdjustmentBarlines(song->GetActiveUndoManager());
        Score()->InvalidateSongLayout();
        return true;
    });
    if (CCantrixView* view = ActiveView()) view->update();
    return done;
}

// Re-bars the song from its marks, with transcription options read afresh on each call. Pass
// ownStep as false when a step is already open, as Finalize and OnPlaybackStopped do; with true
// the pass gets a step of its own. recordedOnly is handed on to Rebarline and is set only after a
// recording.
bool CAdjustmentBarlineTool::ApplyAdjustments(bool ownStep, bool recordedOnly) {
    KE::CScore* score = Score();
    if (!score) return false;
    auto pass = [&] {
        score->ClearSelection(false);
        KE::CTranscriptionOptions options;
        CSplitCommands::ReadTranscriptionOptions(options);
        KE::COptionsTrackTranscriber transcriber(options);
        score->Rebarline(transcriber, recordedOnly);
        return true;
    };
    if (!ownStep) return pass();
    return RunEdit(QStringLiteral("Do Barline Adjustments"), 0, pass);
}

bool CAdjustmentBarlineTool::ShowAdjusted() {
    StatusBar()->SetMessage(QStringLiteral("Barline adjustments in progress..."));
    const bool done = ApplyAdjustments(true, false);
    StatusBar()->ClearMessage();
    return done;
}

bool CAdjustmentBarlineTool::Finalize() {
    StatusBar()->SetMessage(QStringLiteral("Barline adjustments in progress..."));
    const bool done = RunEdit(QStringLiteral("Commit Rebar Objects"), 0,
                              [&] { return ApplyAdjustments(false, false); });
    StatusBar()->ClearMessage();
    // The marks are deleted only after the re-barring succeeded, so a failed pass keeps them for
    // another try. The deletion is a second edit with its own name.
    return done && DeleteAll();
}

bool CAdjustmentBarlineTool::SetMeter() {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    if (!first) return false;
    KE::CMeterDef meter, grouping;
    // The dialog starts with the meters of the first selected mark, but its answer goes to every
    // selected mark. A missing or cancelled dialog changes nothing.
    first->GetMeters(meter, grouping);
    auto& dialog = CBarToolDialogs::Current().adjustmentMeter;
    if (!dialog || !dialog(meter, grouping)) return false;
    std::vector<KE::CAdjustmentBarline*> marks = Selected<KE::CAdjustmentBarline>();
    return RunEdit(QStringLiteral("Set Barline Adjustment Meter"), -1, [&] {
        for (KE::CAdjustmentBarline* m : marks) m->SetMeters(Song()->GetActiveUndoManager(), meter, grouping);
        return true;
    });
}

bool CAdjustmentBarlineTool::SelectNeighbour(bool next) {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    // The neighbour is looked up before the selection is cleared. At either end of the row there
    // is none, and the present selection stays.
    KE::CAdjustmentBarline* other = first ? (next ? first->GetNext(true) : first->GetPrevious(true)) : nullptr;
    if (!other) return false;
    KE::CScore* score = Score();
    score->ClearSelection(false);
    score->SelectObject(other, 1);
    if (CCantrixView* view = ActiveView()) view->update();
    return true;
}

// Moves only the first selected mark, then selects it again at its new place. forward merely picks
// the name of the step; snap pulls a target just after a bar start onto it, except in the first
// measure.
bool CAdjustmentBarlineTool::MoveSelectedTo(const KE::CLocation& where, bool forward, bool snap) {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    if (!first) return false;
    KE::CLocation target = where;
    if (snap && target.m_measure > 0 && target.m_slice.IsNormal() && target.m_slice.ToTicks() <= kSnapTicks)
        target.m_slice = KE::CSlice::FromTicks(0);
    KE::CScore* score = Score();
    const bool done = RunEdit(forward ? QStringLiteral("Move Adjustment Barline to Next Note or Rest")
                                      : QStringLiteral("Move Adjustment Barline to Prev Note or Rest"),
                              target.m_measure, [&] {
                                  score->ClearSelection(false);
                                  first->MoveTo(Song()->GetActiveUndoManager(), target);
                                  return true;
                              });
    if (!done) return false;
    // The mark is found again by location rather than through the old pointer, and that lookup
    // needs the finished layout.
    score->WaitForLayout();
    KE::CAdjustmentBarlinePtr ptr(score, target);
    score->SelectPtrIfAllowed(&ptr);
    if (CCantrixView* view = ActiveView()) view->update();
    return true;
}

bool CAdjustmentBarlineTool::MoveBy(long ticks) {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    KE::CLocation at;
    if (!first || !first->GetOwnLocation(at)) return false;
    Conductor()->OffsetLocation(at, ticks);
    // No snapping here: a mark at tick 0 moved right by 15 would land within the snap distance and
    // fall straight back to 0.
    return MoveSelectedTo(at, ticks > 0, false);
}

// Looks for the nearest real slice in the given direction, possibly in another measure, and moves
// the mark to the average attack there. The first round may find the note the mark already stands
// on; a second round then starts just past it.
bool CAdjustmentBarlineTool::MoveToNote(bool next) {
    KE::CAdjustmentBarline* first = FirstAdjustment();
    KE::CLocation own;
    if (!first || !first->GetOwnLocation(own)) return false;
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    KE::CLocation from = own;
    // A mark at or after the end of its measure stands on the barline, so the search begins at the
    // start of the next measure.
    if (from.m_slice.IsAfterEnd() ||
        (from.m_slice.IsNormal() && from.m_slice >= conductor->GetMeasureLengthSlice(int(from.m_measure)))) {
        from = KE::CLocation(from.m_measure + 1, KE::CSlice::FromTicks(0));
        if (!verticalMeasureOf(score, from.m_measure)) return false;
    }
    const long ownTick = conductor->GetTickOfLocation(own);
    KE::CSliceSearch search;
    search.across = true;
    search.realOnly = true;
    for (int round = 0; round < 2; ++round) {
        KE::CVerticalMeasure* vm = verticalMeasureOf(score, from.m_measure);
        if (!vm) return false;
        KE::CVerticalSlice* slice = next ? vm->FindSliceFrom(from.m_slice, search)
                                         : vm->FindSliceBackFrom(from.m_slice, search);
        if (!slice) return false;
        const KE::CLocation sliceAt(slice->GetVerticalMeasure()->GetMeasureIndex(), slice->GetPosition());
        KE::CLocation candidate = sliceAt;
        KE::CLocation attack;
        if (AverageAttack(sliceAt, attack)) candidate = attack;
        const long sliceTick = conductor->GetTickOfLocation(sliceAt);
        const long candidateTick = conductor->GetTickOfLocation(candidate);
        // Either the written or the played position lying past the mark is enough. With the mark
        // at 960, a slice at 960 attacked at 955 is not beyond, so round two starts from 961; a
        // slice at 1440 attacked at 1450 then gives 1450.
        const bool beyond = next ? (sliceTick > ownTick || candidateTick > ownTick)
                                 : (sliceTick < ownTick || candidateTick < ownTick);
        if (round == 0 && !beyond) {
            // The mark stands at this note already: on to the one after.
            from = sliceAt;
            // Stepping one tick off the slice and excluding equal positions keeps the second round
            // from finding the same slice. Going back from tick 0 continues at the end of the
            // previous measure; at the start of the song there is nothing left.
            search.includeEqual = false;
            if (next)
                from.m_slice = from.m_slice.PlusTicks(1);
            else if (from.m_slice.ToTicks() > 0)
                from.m_slice = from.m_slice.MinusTicks(1);
            else if (from.m_measure > 0)
                from = KE::CLocation(from.m_measure - 1, conductor->GetMeasureLengthSlice(int(from.m_measure - 1)));
            else
                return false;
            continue;
        }
        return MoveSelectedTo(candidate, next, true);
    }
    return false;
}

// ---- recording ----

bool CAdjustmentBarlineTool::StartRecording() {
    CCantrixView* view = ActiveView();
    KE::CConductor* conductor = Conductor();
    if (!view || !conductor) return false;
    KE::CLocation start, end;
    const bool range = ViewRange(start, end);
    // Barlines can be recorded without a range, from the playback location to the song's end;
    // beats cannot.
    if (!range && beatMode) {
        ShowRefusal(QStringLiteral("Select range for beat recording with Ctrl+DragMouse."));
        return false;
    }
    LONG endTick = CCantrixView::kSongEndTick;
    if (!range)
        start = view->PlaybackLocation();
    else
        conductor->GetPlayedTickOfLocation(endTick, end, 0);
    // Fixed for the whole run, so switching beat mode while recording does not change the kind of
    // marks being tapped.
    m_recordingBeatMode = beatMode;
    // Playback starts two seconds before the first mark may fall.
    LONG startTick = 0;
    conductor->GetPlayedTickOfLocation(startTick, start, 0);
    const LONG tempo = std::max<LONG>(
        1, conductor->GetTempoAtTick(conductor->GetTickOfLocation(start), false, nullptr, nullptr));
    // Tempo is in microseconds per quarter and a quarter has 480 ticks: at 500000, two seconds are
    // 1920 ticks. The inner limit of 1 prevents a division by zero, the outer one of 0 keeps the
    // start inside the song.
    startTick = std::max<LONG>(0, startTick - LONG(2000000LL * 480 / tempo));
    // Playback comes before the edit step, so a refused start leaves no step open.
    const bool started = playback.start ? playback.start(startTick, endTick)
                                        : view->StartPlayback(startTick, endTick, false);
    if (!started) return false;
    m_recording = true;
    m_tapMarks.clear();
    if (!BeginToolEdit(QStringLiteral("Record Barlines"), 0, false)) {
        m_recording = false;
        return false;
    }
    WatchPlayback();
    return true;
}

void CAdjustmentBarlineTool::WatchPlayback() {
    // The view tells no one that a run ended: a stopped run is noticed here.
    if (!m_watch) {
        // Created and connected once, then reused for later runs; connecting again would make each
        // timeout fire twice. The tool owns the timer, so the captured this stays valid.
        m_watch = std::make_unique<QTimer>();
        m_watch->setInterval(50);
        QObject::connect(m_watch.get(), &QTimer::timeout, [this] {
            // Reached when the run was ended elsewhere, for instance by Deactivate.
            if (!m_recording) {
                m_watch->stop();
                return;
            }
            if (!PlaybackRunning()) OnPlaybackStopped();
        });
    }
    m_watch->start();
}

void CAdjustmentBarlineTool::OnPlaybackStopped() {
    if (!m_recording) return;
    // Cleared first so that the run is closed only once, although both the timer and StopRecording
    // lead here.
    m_recording = false;
    if (m_watch) m_watch->stop();
    bool ok = true;
    try {
        // Runs inside the step opened by StartRecording, so the taps and the re-barring belong
        // together. An exception is caught here so that the step still gets closed, with false.
        ApplyAdjustments(false, true);
    } catch (const std::exception&) {
        ok = false;
    }
    EndToolEdit(ok);
    m_tapMarks.clear();
    delete g_overlay.data();
}

void CAdjustmentBarlineTool::StopRecording() {
    if (!m_recording) return;
    if (PlaybackRunning()) {
        if (playback.stop)
            playback.stop();
        else if (CCantrixView* view = ActiveView())
            view->StopPlayback(true, false);
        StatusBar()->ClearTimedMessage();
    }
    // Stopping may have ended the run already.
    OnPlaybackStopped();
}

bool CAdjustmentBarlineTool::TapAtPlaybackPosition() {
    // Insert does nothing outside a running recording, although OnKeyDown still reports the key as
    // handled.
    if (!m_recording || !PlaybackRunning()) return false;
    long tick = 0;
    if (playback.tick) {
        tick = playback.tick();
    } else {
        CCantrixView* view = ActiveView();
        KE::CMidiPortManager* ports = view ? view->PortManager() : nullptr;
        KE::CPlaybackContext* context = ports ? ports->GetEngine().GetContext() : nullptr;
        if (!context) return false;
        tick = context->GetCurrentSongTick();
    }
    KE::CScore* score = Score();
    const KE::CLocation at = Conductor()->GetLocationOfTick(tick);
    KE::CVerticalMeasure* vm = verticalMeasureOf(score, at.m_measure);
    if (!vm) return false;
    // The tap stays at its exact tick, without the snapping of AddAt. If no record is added, no
    // line is drawn either.
    if (!vm->AddAdjustmentRecord(at.m_slice, m_recordingBeatMode ? 0 : 1, 1)) return false;
    if (CCantrixView* view = ActiveView()) {
        bool before = false, after = false;
        // The x position is counted from the start of the measure, so its start tick is taken off
        // first; the measure's left edge then makes it a page position.
        const LONG x = vm->GetXOfTick(tick - Conductor()->GetMeasureStartTick(int(at.m_measure)), before, after);
        auto dc = view->ClientContextForRegion();
        const KE::CRect box = vm->GetAbsoluteBounds(dc.get());
        m_tapMarks.push_back(QRect(int(vm->GetAbsoluteLeft() + x), int(box.top), 1, int(box.bottom - box.top)));
        // Made at the first tap of a run and kept for the following ones, which only need a
        // repaint.
        if (!g_overlay) g_overlay = new CTapMarkOverlay(view, m_tapMarks, m_recordingBeatMode);
        g_overlay->update();
    }
    return true;
}

// Nothing to paint here: the tap lines come from the overlay.
void CAdjustmentBarlineTool::PaintFeedback(CCantrixView* /*view*/, QPainter& /*painter*/) {}

// ---- commands ----

bool CAdjustmentBarlineTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::RebarBeatMode:
        beatMode = !beatMode;
        return true;
    case CommandId::RebarRecord:
        // One command both starts and stops, which is why UpdateCmdUI never disables it.
        if (m_recording)
            StopRecording();
        else
            StartRecording();
        return true;
    case CommandId::RebarMakeEditable:
        MakeEditable();
        return true;
    case CommandId::RebarSetMeter:
        SetMeter();
        return true;
    case CommandId::RebarDelete:
        DeleteSelection();
        return true;
    case CommandId::RebarDeleteAll:
        DeleteAll();
        return true;
    case CommandId::RebarSelectPrevious:
    case CommandId::RebarSelectNext:
        SelectNeighbour(id == CommandId::RebarSelectNext);
        return true;
    case CommandId::RebarToPreviousNote:
    case CommandId::RebarToNextNote:
        MoveToNote(id == CommandId::RebarToNextNote);
        return true;
    case CommandId::RebarLeft:
    case CommandId::RebarRight:
        MoveBy(id == CommandId::RebarRight ? kSnapTicks : -kSnapTicks);
        return true;
    case CommandId::RebarShowAdjusted:
        ShowAdjusted();
        return true;
    case CommandId::RebarFinalize:
        Finalize();
        return true;
    case CommandId::CalibrateDeviceDelay:
        if (auto& dialog = CBarToolDialogs::Current().deviceDelay) dialog();
        return true;
    case CommandId::RebarRecordHint:
        Inform(QStringLiteral("During recording of adjustment barlines, hit the Ins key to add an adjustment barline."),
               false);
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

bool CAdjustmentBarlineTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    const bool adjustment = FirstAdjustment() != nullptr;
    switch (command) {
    case CommandId::RebarBeatMode:
        enabled = true;
        checked = beatMode ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    case CommandId::RebarRecord:
        enabled = true;
        // Both are tested because m_recording can stay set for a moment after playback ends, until
        // the timer notices.
        checked = m_recording && PlaybackRunning() ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    case CommandId::RebarMakeEditable:
    case CommandId::RebarShowAdjusted:
    case CommandId::RebarFinalize:
        // These commands rework the barlines of the whole song, so they wait until playback is
        // over.
        enabled = !playing;
        return true;
    case CommandId::RebarSetMeter:
    case CommandId::RebarDelete:
    case CommandId::RebarToPreviousNote:
    case CommandId::RebarToNextNote:
    case CommandId::RebarLeft:
    case CommandId::RebarRight:
        enabled = adjustment;
        return true;
    case CommandId::RebarDeleteAll:
    case CommandId::RebarSelectPrevious:
    case CommandId::RebarSelectNext:
    case CommandId::CalibrateDeviceDelay:
        enabled = true;
        return true;
    case CommandId::RebarRecordHint:
        enabled = m_recording && PlaybackRunning();
        return true;
    default:
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

void CAdjustmentBarlineTool::EditSelection() {
    // Without a selection the request is dropped instead of reaching the base class.
    if (SelectionCount() > 0) CTool::EditSelection();
}

}  // namespace CX
