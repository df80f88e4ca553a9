/*
 * Lets the user draw and edit the graph of one continuous MIDI event kind, such as pitch bend,
 * volume or tempo, on a staff. A drag goes from mouse down through FindGraphPoint, which turns the
 * pointer into a tick and value and loads m_info, to DrawSegment, which writes events according to
 * the draw mode; EndDrawing then tidies the result. The whole drag is kept in one undo step by
 * reopening m_dragStep. Region commands work from a saved copy of the graph instead, so that
 * repeated presses combine. Almost everything depends on m_kind, which therefore must not change
 * while m_drawing is set.
 */
#include "app/tools/ContinuousEventTool.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/tools/GraphToolDialogs.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewUndoSnapshot.h"
#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/ControllerGraph.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/NoteHead.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// The shift and stretch ids are tested as one range, so they have to stay contiguous and in their
// present order.
bool isShiftOrStretch(int command) {
    return command >= CommandId::GraphShiftRight && command <= CommandId::GraphShiftStretchLast;
}

// Events of the type, key pressure of any note.
bool matches(const KE::CMidiEvent* e, const CContinuousEventTool::SEventType& type) {
    return e->MatchesContinuousKind(KE::SContinuousKind{type.cls, type.key});
}

// The cast is unchecked: pass only an event that has already been matched against a continuous
// type.
int valueOf(const KE::CMidiEvent* e) { return static_cast<const KE::CEventContinuous*>(e)->GetValue(); }

// The last event of the type at or before the tick.
KE::CMidiEvent* lastAtOrBefore(KE::CEventStream* stream, const CContinuousEventTool::SEventType& type, int tick) {
    // A null stream counts as an empty one. The search runs backwards from the tail, so of several
    // matching events on the same tick the last one in the stream wins, and its cost grows with
    // the number of events after the tick.
    if (!stream) return nullptr;
    for (KE::CMidiEvent* p = stream->GetTail(); p; p = p->GetPrev())
        if (p->GetTick() <= tick && matches(p, type)) return p;
    return nullptr;
}

// Tells an event exactly on the tick from a value merely carried over from an earlier event.
bool atTick(KE::CEventStream* stream, const CContinuousEventTool::SEventType& type, int tick) {
    KE::CMidiEvent* e = lastAtOrBefore(stream, type, tick);
    return e && e->GetTick() == tick;
}

// The cursor may only be moved where the window system lets a program do it.
bool canMoveCursor() {
    const QString platform = QGuiApplication::platformName();
    return !platform.startsWith(QStringLiteral("wayland")) && platform != QStringLiteral("offscreen");
}

// What the tool keeps in the view's undo snapshot: the step's command id and the graph kind.
class CGraphUndoData : public KE::CUndoData {
public:
    CGraphUndoData(unsigned id, int k) : commandId(id), kind(k) {}
    unsigned commandId;
    int kind;
};

}  // namespace

// Three of the callbacks put into the main frame capture this, so they must not outlive the tool;
// the destructor clears them.
CContinuousEventTool::CContinuousEventTool(CToolMgr& manager) : CTool(manager) {
    // The main frame asks which graph its graph palettes show, and opens the
    // controller list for its own graph menu through the same dialog.
    CCantrixMainFrame::CLaterParts& later = Manager().Frame().LaterParts();
    later.graphToolType = [this] { return m_kind; };
    later.selectGraphKind = [this](int kind) { ChooseGraphKind(kind); };
    // Both results go out through the references. The two pressure kinds have no class number
    // here, so they end as kNoGraphEvent and the answer is false, although controller has been
    // written by then.
    later.graphToolEvent = [this](int& eventClass, int& controller) {
        const SEventType type = GetGraphEventType();
        controller = type.key;
        if (type.cls == &KE::CEventTempo::classCEventTempo)
            eventClass = CCantrixMainFrame::kTempoEvent;
        else if (type.cls == &KE::CEventControlChange::classCEventControlChange)
            eventClass = CCantrixMainFrame::kControlEvent;
        else if (type.cls == &KE::CEventPitchBend::classCEventPitchBend)
            eventClass = CCantrixMainFrame::kPitchBendEvent;
        else
            eventClass = CCantrixMainFrame::kNoGraphEvent;
        return eventClass != CCantrixMainFrame::kNoGraphEvent;
    };
    // Set only when nobody has supplied a chooser yet. The caller's controller number changes only
    // if the dialog exists and is accepted.
    if (!later.selectController)
        later.selectController = [](int& controller) {
            SControllerChoice choice;
            choice.controller = controller;
            auto& dialog = CGraphToolDialogs::Current().selectController;
            if (!dialog || !dialog(choice)) return false;
            controller = choice.controller;
            return true;
        };
}

CContinuousEventTool::~CContinuousEventTool() {
    // selectController is left in place, since the chooser installed by the constructor captures
    // nothing of this tool.
    CCantrixMainFrame::CLaterParts& later = Manager().Frame().LaterParts();
    later.graphToolType = nullptr;
    later.graphToolEvent = nullptr;
    later.selectGraphKind = nullptr;
}

// Takes a kind from a menu, a typed key or the main frame. Unless its page already shows, the
// request goes through the palette, which may come back into OnChosenFromPalette and so into
// SelectGraphKind; m_choosing keeps a nested call from switching the palette a second time.
void CContinuousEventTool::ChooseGraphKind(int kind) {
    CPaletteMgr* palette = Frame()->PaletteManager();
    const int toolbar = CPaletteMgr::GetToolIdForCommand(kind);
    const bool shown = palette && palette->CurrentTool() == toolbar && Manager().GetCurrentTool() == this;
    // A typed or menu kind is a press of its palette button: the kind's page
    // shows and this tool takes the input (the palette sets the kind).
    const int before = m_kind;
    bool switched = false;
    if (!m_choosing && palette && toolbar > 0 && IsCommand(kind) && !shown) {
        m_choosing = true;
        switched = palette->SwitchCommand(toolbar, kind);
        m_choosing = false;
    }
    // When the palette has already moved m_kind to the new kind, selecting it again would open the
    // controller dialog twice. When the kind was current before, OnChosenFromPalette ignored it,
    // so it is selected here; that is how choosing the controller kind again brings its dialog
    // back.
    if (!switched || kind == before || m_kind != kind) SelectGraphKind(kind);
}

// ---- kinds and modes ----

void CContinuousEventTool::SelectGraphKind(int kind) {
    // A running drag reads m_kind at each move, so a change now would mix two event types in one
    // stroke.
    if (m_drawing) return;
    // The kind is stored before the dialog opens. Cancelling the dialog therefore still leaves the
    // controller graph selected, with the previous controller number.
    m_kind = kind;
    CCantrixView* view = ActiveView();
    if (kind == CommandId::GraphTypeControllerType) {
        SControllerChoice choice;
        choice.controller = m_controller;
        // Mark the controllers used on the shown staves, within the region when one is selected.
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        // InRangeMode is true only with an active view, which is why the loop below uses view
        // without testing it again.
        const bool inRange = InRangeMode();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, false) : nullptr; staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            const int hidden = staff->GetHiddenState();
            KE::CTrack* track = staff->GetTrack();
            // Staves hidden for good or for now add nothing to the marks, nor do descriptions
            // without a track.
            if (hidden == KE::kStaffHidden || hidden == KE::kStaffHiddenForNow || !track) continue;
            if (inRange && !view->Region().IsTrackInRange(track)) continue;
            KE::CEventStream* stream = track->GetEventStream();
            // The cast alone would also accept classes derived from the control change event;
            // IsExactly leaves those out. The set collapses repeated controller numbers.
            for (KE::CMidiEvent* e = stream ? stream->GetHead() : nullptr; e; e = e->GetNext())
                if (auto* cc = dynamic_cast<KE::CEventControlChange*>(e))
                    if (e->IsExactly(&KE::CEventControlChange::classCEventControlChange))
                        choice.used.insert(cc->GetKey());
        }
        auto& dialog = CGraphToolDialogs::Current().selectController;
        if (dialog && dialog(choice)) {
            m_controller = choice.controller;
            // The text of the tool menu contains the controller's name, so the installed menu has
            // to be rebuilt after the number changes.
            if (Manager().GetActiveTool() == this) Manager().InstallToolMenu(this);
        }
    }
    if (view) view->update();
}

void CContinuousEventTool::SetDrawMode(int mode) {
    // The mode is read anew for each segment, so it is held fixed until the drag ends.
    if (m_drawing) return;
    m_mode = mode;
}

// Gives the event class and key that identify the current graph. For control changes the key is
// the MIDI controller number (7 volume, 10 pan, 64 sustain); for pressure it tells key pressure
// (0) from channel pressure (1). An unknown kind yields a null class, which callers must test
// before using the type.
CContinuousEventTool::SEventType CContinuousEventTool::GetGraphEventType() const {
    switch (m_kind) {
    case CommandId::GraphTypePitchBend:
        return {&KE::CEventPitchBend::classCEventPitchBend, 0};
    case CommandId::GraphTypePan:
        return {&KE::CEventControlChange::classCEventControlChange, 10};
    case CommandId::GraphTypeVolume:
        return {&KE::CEventControlChange::classCEventControlChange, 7};
    case CommandId::GraphTypeTempo:
        return {&KE::CEventTempo::classCEventTempo, 0};
    case CommandId::GraphTypeSustainPedal:
        return {&KE::CEventControlChange::classCEventControlChange, 64};
    case CommandId::GraphTypeControllerType:
    // Both of these kinds draw whichever controller was last chosen in the dialog.
    case CommandId::GraphTypeSeventh:
        return {&KE::CEventControlChange::classCEventControlChange, m_controller};
    case CommandId::GraphKeyPressure:
        return {&KE::CEventPressure::classCEventPressure, 0};
    case CommandId::GraphChannelPressure:
        return {&KE::CEventPressure::classCEventPressure, 1};
    default:
        return {};
    }
}

QString CContinuousEventTool::GetGraphName() const {
    switch (m_kind) {
    case CommandId::GraphTypePitchBend:
        return QStringLiteral("Pitch Bend");
    case CommandId::GraphTypePan:
        return QStringLiteral("Pan");
    case CommandId::GraphTypeVolume:
        return QStringLiteral("Volume");
    case CommandId::GraphTypeTempo:
        return QStringLiteral("Tempo");
    case CommandId::GraphTypeSustainPedal:
        return QStringLiteral("Sustain Pedal");
    case CommandId::GraphTypeControllerType:
        if (const KE::SControllerInfo* info = KE::FindControllerInfo(m_controller); info && info->name)
            return QString::fromLatin1(info->name);
        // A controller missing from the table, or listed without a name, gives an empty string.
        return {};
    case CommandId::GraphKeyPressure:
        return QStringLiteral("Key Pressure");
    case CommandId::GraphChannelPressure:
        return QStringLiteral("Channel Pressure");
    default:
        return {};
    }
}

// Refreshes m_info for the current kind and returns a reference to that member, so the next call
// overwrites what an earlier caller holds. Drawing, ValueAt and the undo names rely on it having
// run for the current kind.
const CContinuousEventTool::STypeInfo& CContinuousEventTool::LoadTypeInfo() {
    const SEventType type = GetGraphEventType();
    STypeInfo info;
    if (type.cls) {
        const KE::SContinuousTypeInfo engine = KE::GetContinuousEventTypeInfo(type.cls, type.key, Song());
        info.minimum = engine.minimum;
        info.maximum = engine.maximum;
        info.defaultValue = engine.defaultValue;
        info.restValue = engine.centre;
        info.step = engine.step;
        info.returnsToRest = engine.flagA != 0;
        info.eraseWritesRest = engine.flagB != 0;
        info.isSwitch = engine.isSwitch;
        info.name = QString::fromStdString(engine.name);
    }
    // Set even when the kind has no event class, because the point spacing does not depend on the
    // type.
    info.tickSpacing = int(KE::kGraphTickSpacing);
    m_info = info;
    return m_info;
}

// ---- points and status ----

std::optional<CContinuousEventTool::SGraphPoint> CContinuousEventTool::FindGraphPoint(CCantrixView* view,
                                                                                      QPoint devicePoint) {
    // Maps a device point to staff, track, tick and value, or to nothing when the point misses the
    // graph. The path runs from device to page coordinates, then to the system and staff found
    // there, then to a hit test in the staff's own graph.
    auto* page = view ? dynamic_cast<KE::CPage*>(view->GetCurrentPage()) : nullptr;
    KE::CSong* song = view ? view->GetSong() : nullptr;
    const SEventType type = GetGraphEventType();
    if (!page || !song || !type.cls) return std::nullopt;
    auto dc = view->ClientContextForRegion();
    const QPoint p = view->DeviceToPage(devicePoint);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    KE::CFindLocation find(request);
    find.Find();
    if (!find.m_system) return std::nullopt;
    SGraphPoint point;
    const bool tempo = m_kind == CommandId::GraphTypeTempo;
    // Tempo belongs to the song, so its points go to the conductor track whichever staff of the
    // system lies under the pointer. The system's first visible staff serves as the place for the
    // hit test.
    if (tempo) {
        point.staff = find.m_system->GetFirstVisibleStaff();
        point.track = song->GetConductor();
    } else {
        point.staff = find.m_staff;
        if (!point.staff || point.staff->IsConductorStaff()) return std::nullopt;
        point.track = point.staff->GetTrack();
        // A drag stays on the staff it began on.
        if (m_drawing && IsAddMode() && m_drawingTrack && point.track != m_drawingTrack) return std::nullopt;
    }
    if (!point.staff || !point.track) return std::nullopt;
    // The first staff hit during a drag fixes the track for the rest of it. DrawSegment uses
    // m_drawingTrack without a test and relies on this.
    if (m_drawing && IsAddMode() && !m_drawingTrack) m_drawingTrack = point.track;
    // Must come before ValueAt below, which falls back on m_info.restValue when no event precedes
    // the tick.
    LoadTypeInfo();
    // The hit test wants x relative to the system's origin and y relative to the staff's top line,
    // so both offsets are taken off the page position.
    const KE::CPoint origin = find.m_system->GetAbsoluteOrigin();
    const auto hit = KE::HitTestControllerGraph(*point.staff, KE::CControllerGraphKind{type.cls, type.key},
                                                p.x() - origin.x, p.y() - origin.y - point.staff->GetTopLine(),
                                                dc.get());
    if (!hit) return std::nullopt;
    point.tick = hit->tick;
    point.value = hit->value;
    // Outside a drag the pointer's height means nothing: the value reported is the one in force at
    // that tick. While drawing, the height is the value to be written.
    if (!m_drawing || !IsAddMode()) point.value = ValueAt(point.track, type, point.tick);
    return point;
}

// An event's value holds until the next event of the same type, so the last one at or before the
// tick decides. With none, or with a null track, the type's rest value is returned, which requires
// m_info to be loaded for this type.
int CContinuousEventTool::ValueAt(KE::CTrack* track, const SEventType& type, int tick) {
    KE::CMidiEvent* e = lastAtOrBefore(track ? track->GetEventStream() : nullptr, type, tick);
    return e ? valueOf(e) : m_info.restValue;
}

void CContinuousEventTool::ShowValueStatus(int tick, int value) {
    KE::CSong* song = Song();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    CCustomStatusBar* bar = StatusBar();
    if (!conductor || !bar) return;
    const KE::CLocation at = conductor->GetLocationOfTick(tick);
    std::string where;
    KE::CMeasureNumbering::FormatLocationText(*song, where, at);
    const SEventType type = GetGraphEventType();
    std::string what;
    if (m_kind == CommandId::GraphTypeTempo) {
        // The text of a tempo depends on the meter of the measure the tick falls in, so it is
        // formatted there and not by the general value formatter.
        what = conductor->GetMeter(at.m_measure).FormatTempo(value);
    } else {
        std::string description, label, text;
        KE::FormatContinuousValue(type.cls, type.key, value, 2, &description, &label, &text);
        // The description is preferred, and the plain value text stands in when there is none.
        what = description.empty() ? text : description;
    }
    bar->SetMessage(QStringLiteral("%1 at %2").arg(QString::fromStdString(what), QString::fromStdString(where)));
}

void CContinuousEventTool::ShowValueStatusAtCursor() {
    CCantrixView* view = ActiveView();
    if (!view) return;
    const bool drawing = m_drawing;
    // With m_drawing off, FindGraphPoint returns the value in force instead of the pointer's
    // height and does not bind or check the drag's track. The flag is put back afterwards.
    m_drawing = false;
    if (auto point = FindGraphPoint(view, view->mapFromGlobal(QCursor::pos())))
        ShowValueStatus(point->tick, point->value);
    m_drawing = drawing;
}

// ---- drawing ----

bool CContinuousEventTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    if (!view) return false;
    // Dropping the region comes before the mode test, so a click in select mode still clears a
    // finished region, while false leaves the click open to other handling.
    if (view->Region().State == KE::CRangeSelectionEngine::kComplete) {
        view->OnUnselectRegion();
        view->update();
    }
    if (!IsAddMode()) return false;
    // Ticks of -1 mean none yet. Together with INT_MAX for the left end, this makes the first
    // drawn point become both ends of the stroke.
    m_previousTick = -1;
    m_rightmost = -1;
    m_restEventTick = -1;
    m_drawingTrack = nullptr;
    m_changed = false;
    m_dragStep = nullptr;
    m_leftmost = INT_MAX;
    m_startedAtRest = true;
    // Must be set before the move below, because FindGraphPoint binds the drag's staff only while
    // drawing.
    m_drawing = true;
    // This first move only notes the starting tick. Nothing is written until another move follows,
    // so a plain click leaves the song unchanged.
    OnMouseMove(view, flags, point);
    return true;
}

// Serves both hovering, which only shows the value under the pointer, and drawing. It does nothing
// during playback or when the point lies off the graph.
bool CContinuousEventTool::OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint devicePoint) {
    if (!view || IsPlaying()) return false;
    const SEventType type = GetGraphEventType();
    if (!type.cls) return false;
    const auto point = FindGraphPoint(view, devicePoint);
    if (!point) return false;
    if (!m_drawing || !IsAddMode()) {
        ShowValueStatus(point->tick, point->value);
        return true;
    }
    // The point's search loaded the type's information (m_info).
    if (m_mode == CommandId::GraphCurve && m_previousTick >= 0 &&
        std::abs(point->tick - m_previousTick) < m_info.tickSpacing)
        return false;
    if (m_previousTick < 0) {
        m_pedalAbove = false;
        // For kinds that fall back to rest, remember whether the graph was at rest where the
        // stroke begins. DrawSegment adds a closing rest event only in that case, so a stroke
        // begun within a held value does not cut that value off.
        if (m_info.returnsToRest) {
            KE::CMidiEvent* before = lastAtOrBefore(point->track->GetEventStream(), type, point->tick);
            m_startedAtRest = !before || valueOf(before) == m_info.restValue;
        }
    } else {
        DrawSegment(view, type, *point);
        if (m_kind == CommandId::GraphTypeSustainPedal) {
            // The cursor jumps to the band's edge on the side it crossed to.
            auto dc = view->ClientContextForRegion();
            const KE::CGraphBand band = KE::GetGraphBand(*point->staff, dc.get());
            const KE::CPoint origin = point->staff->GetSystem()->GetAbsoluteOrigin();
            const long top = origin.y + point->staff->GetTopLine();
            const QPoint page = view->DeviceToPage(devicePoint);
            const bool above = page.y() < top + band.centre;
            // The cursor moves only when the pointer changes sides. Without that test each mouse
            // move, including the one the jump itself may cause, would set the cursor again.
            if (above != m_pedalAbove && canMoveCursor()) {
                // Only the height is converted from the band. The cursor keeps its own horizontal
                // position, so the jump does not shift the tick being drawn.
                const QRect edge = view->PageToDevice(
                    QRect(page.x(), int(top + (above ? band.top : band.bottom)), 1, 1));
                QCursor::setPos(view->mapToGlobal(QPoint(devicePoint.x(), edge.top())));
            }
            m_pedalAbove = above;
        }
    }
    // Curve moves shorter than the point spacing have returned before this, so the old tick stays
    // and slow movement adds up until it is long enough to draw.
    m_previousTick = point->tick;
    return true;
}

bool CContinuousEventTool::OnLButtonUp(CCantrixView* /*view*/, Qt::KeyboardModifiers /*flags*/, QPoint /*point*/) {
    return EndDrawing();
}

// Ends the stroke on button up or Escape and returns whether one was in progress. What has been
// drawn stays. If the stroke changed something and its undo step is still the last completed one,
// successive equal values are thinned out.
bool CContinuousEventTool::EndDrawing() {
    const bool was = m_drawing;
    m_drawing = false;
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoManager();
    if (was && m_drawingTrack && m_changed && m_dragStep && score && undo &&
        undo->GetLastCompletedTransaction() == m_dragStep) {
        // The clean-up is put into the drag's own step, so undoing the stroke does not take two
        // steps.
        score->ReopenEdit(m_dragStep);
        const SEventType type = GetGraphEventType();
        if (KE::CEventStream* stream = m_drawingTrack->GetEventStream())
            stream->DeleteRepeatedValues(undo, type.cls, type.key);
        EndToolEdit(true, -1);
    }
    m_dragStep = nullptr;
    return was;
}

// Relies on m_info.name, which the search for the current point has just loaded. A mode not named
// here counts as a curve.
QString CContinuousEventTool::ModeUndoName() {
    const QString name = m_info.name;
    switch (m_mode) {
    case CommandId::GraphLine:
        return QStringLiteral("Draw %1 LINE").arg(name);
    case CommandId::GraphConstant:
        return QStringLiteral("Draw %1 Constant Value").arg(name);
    case CommandId::GraphErase:
        return QStringLiteral("Erase %1").arg(name);
    default:
        return QStringLiteral("Draw %1 Curve").arg(name);
    }
}

// Applies one move of the stroke. The first effective move opens an undo step and keeps it in
// m_dragStep; later moves reopen that step. If another step has been completed in between, a new
// one is begun instead.
void CContinuousEventTool::DrawSegment(CCantrixView* view, const SEventType& type, const SGraphPoint& point) {
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoManager();
    if (!score || !undo) return;
    const bool reopen = m_changed && m_dragStep && undo->GetLastCompletedTransaction() == m_dragStep;
    if (reopen) {
        // Reopening bypasses BeginToolEdit, so playback is tested here as well.
        if (IsPlaying()) return;
        score->ReopenEdit(m_dragStep);
    } else if (!BeginToolEdit(ModeUndoName(), 0, true)) {
        return;
    }
    // This flag covers the present segment only, whereas m_changed covers the whole stroke.
    m_stepChanged = false;
    KE::CEventStream* stream = m_drawingTrack->GetEventStream();
    // A stroke that began in a held value may reach a place where the graph is at rest. From then
    // on it closes with a rest event like one that began at rest.
    if (m_info.returnsToRest && !m_startedAtRest) {
        KE::CMidiEvent* before = lastAtOrBefore(stream, type, point.tick);
        if (before && valueOf(before) == m_info.restValue) m_startedAtRest = true;
    }
    KE::CMidiEvent* made = nullptr;
    // The last tick the stroke occupies, after which the graph should fall back to rest; -1 means
    // no rest event is wanted.
    int restFrom = -1;
    // Switch kinds take this path in all modes: lines and constant values become single steps, and
    // erasing writes the rest value.
    if (m_info.isSwitch) {
        made = DrawCurveStep(type, point.tick, m_mode == CommandId::GraphErase ? m_info.restValue : point.value);
        restFrom = made ? made->GetTick() : -1;
    } else if (m_mode == CommandId::GraphCurve) {
        made = DrawCurveStep(type, point.tick, point.value);
        restFrom = made ? made->GetTick() : -1;
    } else if (m_mode == CommandId::GraphLine) {
        made = DrawLine(type, point.tick, point.value);
    } else if (m_mode == CommandId::GraphConstant) {
        made = DrawConstant(type, point.tick, point.value);
        // The single event sits at the left end, but its value holds to the right end, so rest has
        // to start after m_rightmost and not after the event.
        restFrom = made ? m_rightmost : -1;
    } else if (m_mode == CommandId::GraphErase) {
        // Some kinds are erased by writing an explicit rest value over the stretch, others by
        // removing their events and letting the earlier value carry on.
        if (m_info.eraseWritesRest)
            made = DrawConstant(type, point.tick, m_info.restValue);
        else
            EraseRange(type, point.tick);
        restFrom = m_rightmost;
    }
    // Bend and pressure fall back to rest one tick after what was drawn.
    if (m_info.returnsToRest && m_mode != CommandId::GraphLine && m_startedAtRest && restFrom >= 0 &&
        (restFrom + 1 > m_restEventTick || m_mode == CommandId::GraphErase) && restFrom + 1 != m_restEventTick) {
        // Example with a curve: drawing to tick 480 puts rest at 481. Going on to 960 clears ticks
        // 481 to 960, which removes that event, and puts rest at 961. Moving back to 720 adds
        // nothing, since 721 lies before 961. Erasing is allowed to place rest earlier as well.
        m_restEventTick = restFrom + 1;
        Insert(m_drawingTrack, type, m_restEventTick, m_info.restValue);
        m_stepChanged = true;
    }
    view->update();
    // A step opened just now with no change in it is closed with false and not recorded as the
    // drag's step. A reopened one still holds the earlier segments, so it must be completed below.
    if (!m_stepChanged && !reopen) {
        EndToolEdit(false);
        return;
    }
    EndToolEdit(true, -1);
    // Only a newly begun step needs remembering; a reopened one is already m_dragStep.
    if (!reopen) m_dragStep = undo->GetLastCompletedTransaction();
    m_changed = m_changed || m_stepChanged;
}

KE::CMidiEvent* CContinuousEventTool::Insert(KE::CTrack* track, const SEventType& type, int tick, int value) {
    KE::CEventContinuous* e = KE::InsertContinuousEvent(UndoManager(), type.cls, type.key, track, tick, value, true);
    return e;
}

// Deletes the type's events from first to last, both included, except keep, and returns whether
// there were any. A null stream or an inverted range does nothing. Keep must belong to this
// track's stream, since the walk starts from it.
bool CContinuousEventTool::RemoveEvents(KE::CTrack* track, const SEventType& type, int first, int last,
                                        KE::CMidiEvent* keep) {
    KE::CEventStream* stream = track ? track->GetEventStream() : nullptr;
    if (!stream || last < first) return false;
    // Walk from the kept event when there is one: the stream may be long.
    KE::CMidiEvent* e = keep ? keep : stream->GetHead();
    while (e && e->GetPrev() && e->GetTick() >= first) e = e->GetPrev();
    // The events are collected first and deleted afterwards, because deleting one during the walk
    // would disturb the links the walk follows.
    std::vector<KE::CMidiEvent*> doomed;
    for (; e && e->GetTick() <= last; e = e->GetNext())
        if (e != keep && e->GetTick() >= first && matches(e, type)) doomed.push_back(e);
    KE::CUndoManager* undo = UndoManager();
    for (KE::CMidiEvent* d : doomed) d->Delete(undo);
    return !doomed.empty();
}

// Stretches the stroke's span to include the tick. A value is stored only for an end that moves:
// the first point, say tick 100 with value 20, becomes both ends, and a later point inside the
// span changes neither.
void CContinuousEventTool::Widen(int tick, int value) {
    if (tick < m_leftmost) {
        m_leftmost = tick;
        m_valueAtLeftmost = value;
    }
    if (tick > m_rightmost) {
        m_rightmost = tick;
        m_valueAtRightmost = value;
    }
}

// Writes one event at the point and clears the ticks the pointer skipped since the last one. Used
// for curves and for all modes of switch kinds. Returns null, with nothing written, if key
// pressure has no selected note.
KE::CMidiEvent* CContinuousEventTool::DrawCurveStep(const SEventType& type, int tick, int value) {
    int pitch = -1;
    if (type.cls == &KE::CEventPressure::classCEventPressure && type.key == 0) {
        pitch = SelectedNotePitch();
        if (pitch < 0) return nullptr;
    }
    KE::CMidiEvent* made = Insert(m_drawingTrack, type, tick, value);
    if (!made) return nullptr;
    if (pitch >= 0) static_cast<KE::CEventContinuous*>(made)->SetKey(pitch);
    m_stepChanged = true;
    // The cleared range leaves out the previous point, so its event survives. Going right from 100
    // to 148 clears 101 to 148; going left from 148 to 100 clears 100 to 147. With no movement the
    // range is inverted and RemoveEvents does nothing.
    const int from = m_previousTick < tick ? m_previousTick + 1 : tick;
    const int to = m_previousTick < tick ? tick : m_previousTick - 1;
    if (from < m_leftmost) m_leftmost = from;
    if (to > m_rightmost) {
        m_rightmost = to;
        m_valueAtRightmost = value;
    }
    // The new event lies inside the cleared range and is spared by being passed as keep, which
    // also gives the walk a near starting place in a long stream.
    RemoveEvents(m_drawingTrack, type, from, to, made);
    ShowValueStatus(tick, value);
    return made;
}

// Gives the whole stroke the latest value by means of one event at its left end. After points at
// 100 and 300, a point at 200 with value 70 leaves a single event of 70 at tick 100 and clears the
// rest up to 300.
KE::CMidiEvent* CContinuousEventTool::DrawConstant(const SEventType& type, int tick, int value) {
    if (tick < m_leftmost) m_leftmost = tick;
    if (tick > m_rightmost) m_rightmost = tick;
    m_valueAtLeftmost = m_valueAtRightmost = value;
    KE::CMidiEvent* made = Insert(m_drawingTrack, type, m_leftmost, value);
    RemoveEvents(m_drawingTrack, type, m_leftmost, m_rightmost, made);
    m_stepChanged = true;
    ShowValueStatus(tick, value);
    return made;
}

// Redraws the whole line at each move, since either end may have moved. The end nearer the pointer
// takes its value and the other keeps its own.
KE::CMidiEvent* CContinuousEventTool::DrawLine(const SEventType& type, int tick, int value) {
    Widen(tick, value);
    // With ends at 100 and 300 the middle is 200: a point at 150 resets the left value, and one at
    // 250 the right. The middle itself counts as right. This also lets the user correct an end
    // after going past it.
    if (tick < (m_leftmost + m_rightmost) / 2)
        m_valueAtLeftmost = value;
    else
        m_valueAtRightmost = value;
    KE::CMidiEvent* last = InterpolateLine(m_drawingTrack, type, m_leftmost, m_rightmost, m_valueAtLeftmost,
                                           m_valueAtRightmost);
    ShowValueStatus(m_rightmost, m_valueAtRightmost);
    return last;
}

// Replaces the type's events between two ticks by a ramp from a to b and returns the last event
// made, or null if there is none. It needs m_info loaded, as the distance between points comes
// from there.
KE::CMidiEvent* CContinuousEventTool::InterpolateLine(KE::CTrack* track, const SEventType& type, int from, int to,
                                                      int a, int b) {
    if (RemoveEvents(track, type, from, to, nullptr)) m_stepChanged = true;
    // The division below needs two different ticks. By now any events on this one tick have
    // already been removed.
    if (from == to) return nullptr;
    KE::CMidiEvent* last = nullptr;
    bool havePrevious = false;
    int previous = 0;
    for (long t = from; t <= to; t += m_info.tickSpacing) {
        // For example, from tick 0 to 100 with values 0 to 10, tick 50 gets 10 * 50 / 100 + 0 = 5.
        // The product is formed in 64 bits because a difference of 16000 over 200000 ticks gives
        // 3200000000, too large for 32 bits. Division drops the fraction.
        const int v = int(std::int64_t(b - a) * (t - from) / (to - from) + a);
        // A value holds until the next event, so a point equal to the one before it adds nothing.
        // A flat line ends up as a single event.
        if (havePrevious && v == previous) continue;
        last = Insert(track, type, int(t), v);
        havePrevious = true;
        previous = v;
        m_stepChanged = true;
    }
    return last;
}

// Clears the whole span covered by the stroke, not just the latest move, so fast movement leaves
// no gaps. The status then shows the value that carries on from before the span, or the rest
// value.
void CContinuousEventTool::EraseRange(const SEventType& type, int tick) {
    if (tick < m_leftmost) m_leftmost = tick;
    if (tick > m_rightmost) m_rightmost = tick;
    if (RemoveEvents(m_drawingTrack, type, m_leftmost, m_rightmost, nullptr)) m_stepChanged = true;
    ShowValueStatus(m_rightmost, ValueAt(m_drawingTrack, type, m_rightmost));
}

// Key pressure needs a note to belong to. The first selected note head gives the pitch, and -1
// means that no note head is selected.
int CContinuousEventTool::SelectedNotePitch() const {
    KE::CScore* score = Score();
    if (!score) return -1;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) return head->GetPitch();
    return -1;
}

KE::CUndoManager* CContinuousEventTool::UndoManager() const {
    KE::CSong* song = Song();
    return song ? song->GetActiveUndoManager() : nullptr;
}

// ---- region commands ----

bool CContinuousEventTool::InRangeMode() const {
    // Needs both a finished region and a starting track, so callers may use the active view and
    // the region's FromTrack once this is true.
    CCantrixView* view = ActiveView();
    return view && view->Region().State == KE::CRangeSelectionEngine::kComplete && view->Region().FromTrack;
}

void CContinuousEventTool::OnShiftStretchCommand(int command) {
    CCantrixView* view = ActiveView();
    if (!view || !InRangeMode()) return;
    KE::CLocation start, end;
    if (!view->Region().GetLocationRange(start, end)) return;
    std::vector<KE::CTrack*> tracks;
    // Tempo events lie on the conductor track, so the staves of the region do not matter for that
    // kind and only its time range counts.
    if (m_kind == CommandId::GraphTypeTempo)
        tracks.push_back(Song()->GetConductor());
    else
        view->Region().CollectTracks(tracks);
    ShiftOrStretch(tracks, start, end, command);
}

// Shifts or stretches the graph within a region. Each press changes a running total and applies
// all the totals to the saved original, not to the last result, so rounding and clipping do not
// build up: a shift right followed by one left is computed from the original graph with a total of
// zero.
void CContinuousEventTool::ShiftOrStretch(const std::vector<KE::CTrack*>& tracks, const KE::CLocation& start,
                                          const KE::CLocation& end, int command) {
    const SEventType type = GetGraphEventType();
    KE::CSong* song = Song();
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoManager();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!type.cls || !score || !undo || !conductor || tracks.empty()) return;
    KE::CUndoTransaction* last = undo->GetLastCompletedTransaction();
    // A press continues the earlier ones if the last step carries this graph kind as its command
    // id and nothing has been undone since. BeginToolEdit below is given m_kind for that purpose.
    const bool joins = last && last->GetCommandId() == m_kind && !undo->GetRedoPosition();
    LoadTypeInfo();
    const bool stretch = command >= CommandId::GraphStretchRight && command <= CommandId::GraphStretchDown;
    if (!BeginToolEdit((stretch ? QStringLiteral("Stretch ") : QStringLiteral("Shift ")) + m_info.name,
                       unsigned(m_kind), true))
        return;
    const long d0 = conductor->GetTickOfLocation(start);
    const long e0 = conductor->GetTickOfLocation(end);
    // A different set of tracks or range starts afresh even when the step would join, because the
    // saved events belong to the old region.
    if (!joins || tracks != m_regionTracks || !(start == m_regionStart) || !(end == m_regionEnd)) {
        m_regionTracks = tracks;
        m_regionStart = start;
        m_regionEnd = end;
        m_stretchX = m_shiftY = m_shiftX = m_stretchY = 0;
        // The region's graph as it is now, with the value in force at its start and end.
        m_saved.clear();
        for (KE::CTrack* track : tracks) {
            SSavedTrack saved;
            saved.events = std::make_unique<KE::CEventStream>(nullptr, nullptr);
            KE::CEventStream* stream = track->GetEventStream();
            // Looks strictly before the region: an event exactly at its start is picked up by the
            // loop below and so is not saved twice. A region starting at tick 0 searches up to -1
            // and finds nothing.
            KE::CMidiEvent* before = lastAtOrBefore(stream, type, int(d0) - 1);
            if (before)
                KE::InsertContinuousEvent(nullptr, type.cls, type.key, saved.events.get(), before->GetTick(),
                                          valueOf(before), false);
            // Starts just after the event already saved, or at the head if there was none. The end
            // tick is excluded, as an event there belongs to what follows the region.
            for (KE::CMidiEvent* e = before ? before->GetNext() : (stream ? stream->GetHead() : nullptr);
                 e && e->GetTick() < e0; e = e->GetNext())
                if (e->GetTick() >= d0 && matches(e, type))
                    KE::InsertContinuousEvent(nullptr, type.cls, type.key, saved.events.get(), e->GetTick(), valueOf(e),
                                              false);
            // Unlike the copy, this search includes the end tick. If no event is found, eventAtEnd
            // stays false and no value is restored after the region.
            KE::CMidiEvent* atEnd = lastAtOrBefore(stream, type, int(e0));
            saved.valueAtEnd = atEnd ? valueOf(atEnd) : m_info.restValue;
            saved.eventAtEnd = atEnd != nullptr;
            m_saved.push_back(std::move(saved));
        }
    }
    switch (command) {
    case CommandId::GraphShiftRight:
        ++m_shiftX;
        break;
    case CommandId::GraphShiftLeft:
        --m_shiftX;
        break;
    case CommandId::GraphStretchRight:
        ++m_stretchX;
        break;
    case CommandId::GraphStretchLeft:
        --m_stretchX;
        break;
    case CommandId::GraphShiftUp:
        ++m_shiftY;
        break;
    case CommandId::GraphShiftDown:
        --m_shiftY;
        break;
    case CommandId::GraphStretchUp:
        ++m_stretchY;
        break;
    case CommandId::GraphStretchDown:
        --m_stretchY;
        break;
    default:
        break;
    }
    // m_regionTracks and m_saved were filled together, so the same index names the same track in
    // both.
    for (std::size_t i = 0; i < m_regionTracks.size() && i < m_saved.size(); ++i) {
        KE::CTrack* track = m_regionTracks[i];
        KE::CEventStream* stream = track->GetEventStream();
        if (!stream) continue;
        RemoveEvents(track, type, int(d0), int(e0) - 1, nullptr);
        long d = d0, e = e0, g = d0;
        const long h = g + (e - d);
        // One press shifts by a hundredth of the region's length. With a region from 1000 to 2000
        // and a total of 10, f is 100. A region under 100 ticks needs several presses before the
        // whole-number division gives any movement.
        const long f = long(m_shiftX) * (e - d) / 100;
        // A shift right moves the start of the target: saved events from 1000 on land at 1100. A
        // shift left moves the start of the source: the saved graph from 1100 on lands at 1000.
        // The part pushed over an edge is dropped from the result but stays in m_saved, so
        // shifting back returns it.
        if (f > 0) d += f;
        if (f < 0) g -= f;
        // Shifted out of the region entirely: the region stays clear, on every staff alike.
        if (d < e && g < h)
            stream->CopyContinuousEvents(undo, type.cls, type.key, m_saved[i].events.get(), std::int32_t(g),
                                         std::int32_t(h), std::int32_t(d), std::int32_t(e), m_stretchX * 2,
                                         m_stretchY * 4, m_shiftY, true, false);
        // The value in force after the region is what it was.
        const SSavedTrack& saved = m_saved[i];
        // Suppose 80 was in force at the end and the moved graph now leaves 90: an event of 80 is
        // put on the end tick to keep the following music unchanged. An event already on that tick
        // does the job by itself, and an equal value needs none.
        if (saved.eventAtEnd && !atTick(stream, type, int(e0)) && ValueAt(track, type, int(e0)) != saved.valueAtEnd)
            Insert(track, type, int(e0), saved.valueAtEnd);
    }
    EndToolEdit(true, -1);
    ShowValueStatusAtCursor();
}

void CContinuousEventTool::EraseRegion() {
    CCantrixView* view = ActiveView();
    const SEventType type = GetGraphEventType();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!view || !type.cls || !conductor || !InRangeMode()) return;
    KE::CLocation start, end;
    if (!view->Region().GetLocationRange(start, end)) return;
    std::vector<KE::CTrack*> tracks;
    if (m_kind == CommandId::GraphTypeTempo)
        tracks.push_back(conductor);
    else
        view->Region().CollectTracks(tracks);
    const int from = int(conductor->GetTickOfLocation(start));
    // The region's end is exclusive while RemoveEvents includes its last tick, hence the minus
    // one.
    const int to = int(conductor->GetTickOfLocation(end)) - 1;
    bool any = false;
    // The inner loop makes at most one pass. It takes the last matching event up to the region's
    // end, and if that one lies before the start, the track has nothing inside the region.
    for (KE::CTrack* track : tracks)
        for (KE::CMidiEvent* e = lastAtOrBefore(track->GetEventStream(), type, to); e && !any; e = nullptr)
            any = e->GetTick() >= from;
    if (!any) return;  // nothing to erase: no step
    if (!BeginToolEdit(QStringLiteral("Edit Clear"), 0, true)) return;
    for (KE::CTrack* track : tracks) RemoveEvents(track, type, from, to, nullptr);
    EndToolEdit(true, -1);
}

// Asks for a value over a range of measures and writes it as one step. The range proposed is the
// selected region, or else everything from the first measure to the current location. Tempo goes
// to a dialog of its own, and kinds other than volume, pan and the chosen controller are ignored.
void CContinuousEventTool::EnterNumericValue() {
    CCantrixView* view = ActiveView();
    KE::CSong* song = Song();
    KE::CScore* score = Score();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!view || !song || !score || !conductor) return;
    KE::CLocation from, to;
    KE::CTrack* staff = nullptr;
    if (InRangeMode() && view->Region().GetLocationRange(from, to)) {
        staff = view->Region().FromTrack;
    } else {
        from.InitAtMeasureStart(0);
        to = score->GetCurrentLocation();
    }
    // Without a region, the first visible staff is proposed. The dialog's answer may name another
    // staff, and that one is written to.
    if (!staff)
        if (KE::CStaffArrangement* part = song->GetCurrentStaffArrangement())
            if (KE::CStaffDescription* first = part->GetFirstVisibleStaffDescription(true)) staff = first->GetTrack();
    CGraphToolDialogs& dialogs = CGraphToolDialogs::Current();
    if (m_kind == CommandId::GraphTypeTempo) {
        if (dialogs.tempoRegion) dialogs.tempoRegion(*view, from, to);
        return;
    }
    if (m_kind != CommandId::GraphTypeVolume && m_kind != CommandId::GraphTypePan &&
        m_kind != CommandId::GraphTypeControllerType)
        return;
    if (!staff) return;
    const int controller = m_kind == CommandId::GraphTypeVolume ? 7
                           : m_kind == CommandId::GraphTypePan  ? 10
                                                                : m_controller;
    const SEventType type{&KE::CEventControlChange::classCEventControlChange, controller};
    // Needed for the name of the undo step and for the point spacing InterpolateLine uses.
    LoadTypeInfo();
    SGraphValueRequest request;
    request.controller = controller;
    request.song = song;
    request.staff = staff;
    request.from = from;
    request.to = to;
    // The dialog starts from the value in force at the range's start; a graph without an earlier
    // event starts from 64 for volume, 63 for pan and 0 for other controllers.
    KE::CMidiEvent* before = lastAtOrBefore(staff->GetEventStream(), type, int(conductor->GetTickOfLocation(from)));
    request.initial = before                                 ? valueOf(before)
                      : m_kind == CommandId::GraphTypeVolume ? 64
                      : m_kind == CommandId::GraphTypePan    ? 63
                                                             : 0;
    SGraphValueAnswer answer;
    // A missing dialog, a cancelled one and an answer without a staff all stop here, before any
    // undo step has been opened.
    if (!dialogs.rangeValue || !dialogs.rangeValue(request, answer) || !answer.staff) return;
    QString name;
    if (m_kind == CommandId::GraphTypeVolume)
        name = QStringLiteral("Set Volume");
    else if (m_kind == CommandId::GraphTypePan)
        name = QStringLiteral("Set Pan");
    else
        name = QStringLiteral("Set ") + m_info.name;
    if (!BeginToolEdit(name, 0, true)) return;
    const int a = int(conductor->GetTickOfLocation(answer.from));
    const int b = int(conductor->GetTickOfLocation(answer.to));
    // Different start and end values give a ramp of events; otherwise one value is set over the
    // whole range.
    if (answer.different) {
        InterpolateLine(answer.staff, type, a, b, answer.initial, answer.ending);
    } else if (KE::CEventStream* stream = answer.staff->GetEventStream()) {
        stream->SetControllerValueInRange(UndoManager(), controller, answer.initial, a, b, 0);
    }
    view->ShowPageAtTop(answer.from.m_measure);
    EndToolEdit(true, -1);
}

void CContinuousEventTool::EditTempoGraphRange() {
    CCantrixView* view = ActiveView();
    if (view && m_kind == CommandId::GraphTypeTempo && CGraphToolDialogs::Current().tempoGraphRange)
        CGraphToolDialogs::Current().tempoGraphRange(*view);
}

// ---- the tool's answers ----

bool CContinuousEventTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    // Note heads become selectable only for key pressure, which takes its pitch from the selected
    // note.
    if (m_kind == CommandId::GraphKeyPressure) classes.push_back(&KE::CNoteHead::classCNoteHead);
    return false;
}

void CContinuousEventTool::Activate() {
    CTool::Activate();
    if (CCantrixView* view = ActiveView()) view->update();
}

void CContinuousEventTool::Deactivate(CTool* newTool, bool keepStatus) {
    CTool::Deactivate(newTool, keepStatus);
    if (CCantrixView* view = ActiveView()) view->update();
    if (CCustomStatusBar* bar = StatusBar()) bar->ClearMessage();
}

// The kinds form one id range apart from a single id inside it, which is excluded by name.
bool CContinuousEventTool::IsCommand(int paletteCommand) const {
    return paletteCommand >= CommandId::GraphTypePitchBend && paletteCommand <= CommandId::GraphTypeControllerType &&
           paletteCommand != CommandId::GraphKind35152;
}

bool CContinuousEventTool::OnChosenFromPalette(int& command, int& /*toolbar*/, int /*previousCommand*/, int /*flag*/) {
    // The kind already shown is skipped, so a return through the palette does not open the
    // controller dialog again. ChooseGraphKind relies on this.
    if (IsCommand(command) && command != m_kind) SelectGraphKind(command);
    return true;
}

KE::COndrel* CContinuousEventTool::AcceptsSelection(int /*paletteCommand*/) {
    // Only the first selected object is looked at, so a note head further on in the selection does
    // not count.
    KE::COndrel* first = FirstSelected();
    return m_kind == CommandId::GraphKeyPressure && dynamic_cast<KE::CNoteHead*>(first) ? first : nullptr;
}

bool CContinuousEventTool::WantsActivationWithoutSelection() const {
    if (m_kind == CommandId::GraphKeyPressure) return true;
    // For other kinds the tool comes up without a selection only in select mode, when that mode
    // was reached by key and the palette shows the bar of graph kinds. Without a palette, under
    // stays 0.
    if (!IsSelectMode() || !MouseModes().FromKey()) return false;
    const CThreeLevelPalette* palette = Frame()->Palette();
    int bar = 0, under = 0;
    if (palette) palette->GetCurrentBarIds(bar, under);
    return under == CNoObjectSelectedTool::kGraphKindsToolbar;
}

QString CContinuousEventTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Graph") : QStringLiteral("Graph");
}

const std::vector<STypedCommand>* CContinuousEventTool::GetTypedCommands() const {
    // The table is static because callers receive a pointer to it. No entry is a lone p or a, as
    // several kinds begin with those letters and the second one decides.
    static const std::vector<STypedCommand> table = {{"b", CommandId::GraphTypePitchBend},
                                                     {"pi", CommandId::GraphTypePitchBend},
                                                     {"pb", CommandId::GraphTypePitchBend},
                                                     {"pa", CommandId::GraphTypePan},
                                                     {"v", CommandId::GraphTypeVolume},
                                                     {"t", CommandId::GraphTypeTempo},
                                                     {"s", CommandId::GraphTypeSustainPedal},
                                                     {"c", CommandId::GraphTypeControllerType},
                                                     {"ak", CommandId::GraphKeyPressure},
                                                     {"ac", CommandId::GraphChannelPressure},
                                                     {"d", CommandId::GraphCurve},
                                                     {"l", CommandId::GraphLine},
                                                     {"h", CommandId::GraphConstant},
                                                     {"e", CommandId::GraphErase},
                                                     {"m", CommandId::GraphTempoRange},
                                                     {"9", CommandId::GraphNumericValue}};
    return &table;
}

std::vector<SToolMenuItem> CContinuousEventTool::GetMenuItems() const {
    const KE::SControllerInfo* info = KE::FindControllerInfo(m_controller);
    // The menu item below holds only a pointer into this string, so the text is kept in a member.
    // The pointer is good until the next call rebuilds it; the items must not be kept beyond that.
    m_controllerItem = info && info->name ? std::string("        MIDI controller (") + info->name + ")"
                                          : std::string("        MIDI controller");
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::GraphTypeTempo, "&Tempo"},
        {CommandId::GraphTypeVolume, "&Volume"},
        {CommandId::GraphTypePan, "Pa&n"},
        {CommandId::GraphTypePitchBend, "&Pitch bend"},
        {CommandId::GraphTypeSustainPedal, "&Sustain pedal"},
        {CommandId::GraphTypeControllerType, m_controllerItem.c_str()},
        {0, nullptr},
        {CommandId::GraphCurve, "&Draw curve\td"},
        {CommandId::GraphLine, "      sloped &line\tl"},
        {CommandId::GraphConstant, "      &horizontal line\th"},
        {CommandId::GraphErase, "&Erase\te"},
        {0, nullptr},
        {CommandId::RegionSelectHint, "Select region to use commands below:\tCtrl+Drag"},
        {CommandId::GraphEraseRegion, "      Erase region\tDel"},
        {CommandId::EditCopyGraph, "      Copy graph from region\tCtrl + C"},
        {CommandId::EditPasteGraph, "      Paste saved graph into region\tCtrl + V"},
        {CommandId::GraphShiftRight, "      Shift graph right\tShift + Right Arrow"},
        {CommandId::GraphShiftLeft, "            left\tShift + Left Arrow"},
        {CommandId::GraphShiftUp, "            up\tShift + Up Arrow"},
        {CommandId::GraphShiftDown, "            down\tShift + Down Arrow"},
        {CommandId::GraphStretchRight, "      Stretch graph to right\tRight Arrow"},
        {CommandId::GraphStretchLeft, "            left\tLeft Arrow"},
        {CommandId::GraphStretchUp, "            top\tUp Arrow"},
        {CommandId::GraphStretchDown, "            bottom\tDown Arrow"},
        {0, nullptr},
        {CommandId::GraphNumericValue, "Enter &numeric value\tn"},
        {CommandId::GraphTempoRange, "&Tempo graph min and max...\tm"},
    };
}

bool CContinuousEventTool::OnKeyDown(CCantrixView* view, int key, bool /*autoRepeat*/, bool /*shift*/, bool ctrl) {
    // Escape finishes the stroke as releasing the button does, so what was drawn so far remains.
    if (key == Qt::Key_Escape && m_drawing) {
        EndDrawing();
        return true;
    }
    int command = 0;
    switch (key) {
    case Qt::Key_Left:
        command = ctrl ? CommandId::GraphStretchLeft : CommandId::GraphShiftLeft;
        break;
    case Qt::Key_Right:
        command = ctrl ? CommandId::GraphStretchRight : CommandId::GraphShiftRight;
        break;
    case Qt::Key_Up:
        command = ctrl ? CommandId::GraphStretchUp : CommandId::GraphShiftUp;
        break;
    case Qt::Key_Down:
        command = ctrl ? CommandId::GraphStretchDown : CommandId::GraphShiftDown;
        break;
    default:
        return false;
    }
    KE::CSong* song = Song();
    // During a drag the arrows are left unhandled, since a region edit would put another step on
    // top of the one the drag reopens.
    if (!view || !song || m_drawing) return false;
    KE::CLocation start, end;
    std::vector<KE::CTrack*> tracks;
    // Tempo needs just a time range from the region, as its track is always the conductor. The
    // other kinds need a finished region with a starting track to collect staves from.
    if (m_kind == CommandId::GraphTypeTempo) {
        if (!view->Region().GetLocationRange(start, end)) return false;
        tracks.push_back(song->GetConductor());
    } else {
        if (!InRangeMode() || !view->Region().GetLocationRange(start, end)) return false;
        view->Region().CollectTracks(tracks);
    }
    ShiftOrStretch(tracks, start, end, command);
    return true;
}

int CContinuousEventTool::GetPaletteToolbarId() const { return CPaletteMgr::GetToolIdForCommand(m_kind); }

void CContinuousEventTool::OnPaletteKeyRepeat(int command) {
    if (command != CNoObjectSelectedTool::kGraphKindsToolbar) return;
    if (CPaletteMgr* palette = Frame()->PaletteManager()) palette->SwitchCommand(128);
    if (CCantrixView* view = ActiveView()) view->update();
}

// The ids are tested as contiguous ranges first and singly afterwards. Anything not recognised
// goes to the base class.
bool CContinuousEventTool::OnToolCommand(int id) {
    if (id >= CommandId::GraphTypePitchBend && id <= CommandId::GraphTypeLast) {
        ChooseGraphKind(id);
        return true;
    }
    if (id >= CommandId::GraphLine && id <= CommandId::GraphModeLast) {
        SetDrawMode(id);
        return true;
    }
    if (isShiftOrStretch(id)) {
        OnShiftStretchCommand(id);
        return true;
    }
    switch (id) {
    // These entries are only captions in the menu. Returning true marks them as handled, though
    // they do nothing.
    case CommandId::RegionSelectHint:
    case CommandId::GraphRegionHint2:
        return true;
    case CommandId::GraphEraseRegion:
        EraseRegion();
        return true;
    case CommandId::GraphNumericValue:
        EnterNumericValue();
        return true;
    case CommandId::GraphTempoRange:
        EditTempoGraphRange();
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

// Reports the state of the commands handled above and returns whether the command was known. The
// conditions mirror the tests the commands make themselves, so the two should be changed together.
bool CContinuousEventTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    if (command >= CommandId::GraphTypePitchBend && command <= CommandId::GraphTypeLast) {
        enabled = true;
        // No kind shows as checked during a drag, or while the frame is not in graph mode.
        checked = command == m_kind && !m_drawing && Frame()->IsGraphModeActive();
        return true;
    }
    if (command >= CommandId::GraphLine && command <= CommandId::GraphModeLast) {
        enabled = !playing;
        checked = command == m_mode && !m_drawing;
        return true;
    }
    if (isShiftOrStretch(command) || command == CommandId::GraphEraseRegion || command == CommandId::EditCopyGraph ||
        command == CommandId::EditPasteGraph) {
        // checked is not written here, so the caller's value stands.
        enabled = InRangeMode() && !playing;
        return true;
    }
    switch (command) {
    case CommandId::RegionSelectHint:
    case CommandId::GraphRegionHint2:
        enabled = true;
        return true;
    case CommandId::GraphNumericValue:
        // The same four kinds that EnterNumericValue accepts.
        enabled = !playing && (m_kind == CommandId::GraphTypePan || m_kind == CommandId::GraphTypeVolume ||
                               m_kind == CommandId::GraphTypeTempo || m_kind == CommandId::GraphTypeControllerType);
        return true;
    case CommandId::GraphTempoRange:
        enabled = m_kind == CommandId::GraphTypeTempo;
        return true;
    default:
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

void CContinuousEventTool::SaveUndoState(CViewUndoSnapshot& snapshot) {
    CTool::SaveUndoState(snapshot);
    KE::CUndoManager* undo = UndoManager();
    KE::CUndoTransaction* step = undo ? undo->GetOpenTransaction() : nullptr;
    // While a step is open, its id is the one stored; otherwise the last completed step's, or 0 if
    // there is none. Region edits use the graph kind as that id, while drags, erasing and numeric
    // entry use 0.
    if (!step && undo) step = undo->GetLastCompletedTransaction();
    snapshot.toolState = std::make_unique<CGraphUndoData>(step ? unsigned(step->GetCommandId()) : 0u, m_kind);
}

void CContinuousEventTool::RestoreUndoState(CViewUndoSnapshot& snapshot) {
    // The snapshot may hold no data of this tool's type. The cast then gives null, the notice is
    // queued with 0 and the current kind stays.
    const auto* data = dynamic_cast<const CGraphUndoData*>(snapshot.toolState.get());
    PianoRoll().SetShownFlag(snapshot.pianoRollShown);
    Manager().QueueUndoNotice(this, data ? data->commandId : 0u);
    // The kind comes back without asking again for the controller.
    if (data && !m_drawing && data->kind != m_kind) {
        m_kind = data->kind;
        if (CCantrixView* view = ActiveView()) view->update();
    }
}

}  // namespace CX
