/*
 * Draws the values of one kind of continuous event as a stepped line across a staff, and turns a
 * point on that graph back into a tick and a value. Drawing and hit testing use the same track
 * choice, value range and band, so a hit gives nearly the value drawn at that height. Drawing
 * works in system coordinates and adds the staff's top line to the band, while hit testing takes y
 * relative to that line.
 */
#include "scrivel/layout/ControllerGraph.h"

#include <algorithm>

#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// Class and key must both match, since events of one class can carry different keys; anything else
// in the stream gives null.
CEventContinuous* OfKind(CMidiEvent* event, const CControllerGraphKind& kind) {
    auto* c = DYNAMIC_DOWNCAST(CEventContinuous, event);
    return c && event->IsKindOf(kind.eventClass) && c->GetKey() == kind.key ? c : nullptr;
}

// Tempo is read from the song's conductor whichever staff shows it; other kinds come from the
// staff's own track.
CTrack* GraphTrack(const CStaff& staff, const CControllerGraphKind& kind) {
    CTrack* track = staff.GetTrack();
    if (!track || !kind.IsTempo()) return track;
    CSong* song = track->GetSong();
    return song ? song->GetConductor() : nullptr;
}

struct CValueScale {
    SContinuousTypeInfo info;
    CGraphBand band;
    // The minimum lies on the band's bottom and the maximum on its top: with a range of 0 to 127
    // and a height of 100, 64 is drawn 50 above the bottom. An empty range would divide by zero
    // and gives the bottom instead. The product is formed in 64 bits so that wide ranges do not
    // overflow.
    LONG YOf(int value) const {
        const std::int64_t range = std::int64_t(info.maximum) - info.minimum;
        if (range <= 0) return band.bottom;
        return band.bottom - static_cast<LONG>((std::int64_t(value) - info.minimum) * band.Height() / range);
    }
};

// The song tick at x inside a vertical measure, between the columns around it.
std::int32_t TickAtX(const CVerticalMeasure& measure, LONG x, const CConductor& conductor) {
    // The search starts with the whole measure, from tick 0 at its left edge to its end at its
    // width, and narrows to the nearest real columns on either side. The early exit relies on
    // slices running from left to right.
    LONG x1 = 0, t1 = 0;
    LONG x2 = measure.GetWidthInSystem();
    LONG t2 = measure.HasMeasureEndPosition() ? measure.GetMeasureEndPosition().ToTicks()
                                              : measure.GetMeter().GetMeasureTicks();
    for (const CVerticalSlice* s : measure.GetSlices()) {
        if (!s->IsRealPosition()) continue;
        if (s->GetX() <= x) {
            x1 = s->GetX(), t1 = s->GetPosition().ToTicks();
        } else {
            x2 = s->GetX(), t2 = s->GetPosition().ToTicks();
            break;
        }
    }
    LONG offset = t1;
    // Between a column at x 100, tick 480 and one at x 200, tick 960, an x of 150 gives 480 + 50 *
    // 480 / 100 = 720. When both sides share an x, the left tick stands.
    if (x2 > x1) offset = t1 + static_cast<LONG>(std::int64_t(x - x1) * (t2 - t1) / (x2 - x1));
    CLocation start;
    start.InitAtMeasureStart(measure.GetMeasureIndex());
    return static_cast<std::int32_t>(conductor.GetTickOfLocation(start) + std::max<LONG>(0, offset));
}

}  // namespace

bool CControllerGraphKind::IsTempo() const { return eventClass == RUNTIME_CLASS(CEventTempo); }

// The object passes the question on to its score; no answer, or an answer without an event class,
// means that no graph is shown. The answer's value is the key of the event kind.
std::optional<CControllerGraphKind> GetShownControllerGraph(COndrel& object) {
    CScoreQuery query;
    query.request = CScoreRequest::ControllerGraph;
    if (!object.NotifyScore(query) || !query.eventClass) return std::nullopt;
    return CControllerGraphKind{query.eventClass, static_cast<int>(query.value)};
}

CGraphBand GetGraphBand(const CStaff& staff, CLayoutDC* dc) {
    const LONG lines = staff.GetLineCount(-1);
    // A five-line staff gets the span of seven lines; a one-line staff gets that of five, so that
    // the graph keeps a usable height.
    const LONG height = dc->GetLineSpan(lines + (lines < 4 ? 4 : 2));
    CGraphBand band;
    band.centre = dc->GetLineSpan(lines) / 2;
    band.top = band.centre - height / 2;
    // Taken from the top rather than the centre, so halving an odd height does not lose a unit.
    band.bottom = band.top + height;
    return band;
}

bool ShowsControllerGraph(const CStaff& staff, const CControllerGraphKind& kind) {
    if (!kind.eventClass || staff.IsHiddenInSystem() || staff.IsConductorStaff() || !staff.GetSystem()) return false;
    // Tempo belongs to the whole song, so it is drawn once per system, on the first visible staff.
    return !kind.IsTempo() || staff.GetSystem()->GetFirstVisibleStaff() == &staff;
}

void DrawControllerGraph(CStaff& staff, const CControllerGraphKind& kind, CLayoutDC* dc) {
    CSystem* system = staff.GetSystem();
    CTrack* track = GraphTrack(staff, kind);
    CSong* song = track ? track->GetSong() : nullptr;
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!system || !conductor || system->GetMeasureCount() == 0) return;
    CValueScale scale{GetContinuousEventTypeInfo(kind.eventClass, kind.key, song), GetGraphBand(staff, dc)};
    scale.band.top += staff.GetTopLine();
    scale.band.bottom += staff.GetTopLine();
    scale.band.centre += staff.GetTopLine();

    for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m) {
        const CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        if (!vm || vm->GetRightX() <= vm->GetLeftX()) continue;
        for (LONG y : {scale.band.top, scale.band.bottom})
            dc->DrawColouredLine(vm->GetLeftX(), y, vm->GetRightX(), y, 0, kGraphGridColour, true);
    }

    // The value in force where the system begins: the last event of the kind
    // before it, looked up afresh (a pointer kept from an earlier drawing
    // could name an event an edit has since deleted).
    CEventStream* stream = track->GetEventStream();
    if (!stream) return;
    CLocation first, after;
    first.InitAtMeasureStart(system->GetFirstMeasure());
    after.InitAtMeasureStart(system->GetLastMeasure() + 1);
    const LONG firstTick = conductor->GetTickOfLocation(first);
    const LONG endTick = conductor->GetTickOfLocation(after);
    // This event both sets the starting value and marks where the walk below begins; without one,
    // the walk starts at the stream's head with the type's default value.
    CMidiEvent* before = stream->FindLastOfClassAndKeyBefore(kind.eventClass, kind.key, firstTick - 1);
    CEventContinuous* current = before ? OfKind(before, kind) : nullptr;
    int value = current ? current->GetValue() : scale.info.defaultValue;

    const CRect pixels = dc->DeviceToLogical(CRect(0, 0, 2, 2));
    // The width of two device pixels in logical units, plus 3, keeps the curve visible at small
    // scales.
    const LONG pen = pixels.Width() + 3;
    auto colourOf = [](const CMidiEvent* e) {
        return e && e->GetSelected() ? kGraphSelectedColour : kGraphCurveColour;
    };
    LONG x = 0;
    // Stopping at the first event past the system relies on the stream being in tick order.
    for (CMidiEvent* e = before ? before->GetNext() : stream->GetHead(); e && e->GetTick() < endTick;
         e = e->GetNext()) {
        CEventContinuous* c = OfKind(e, kind);
        if (!c) continue;
        // An event never goes left of the one before it, so the line does not double back.
        const LONG ex = std::max(x, system->GetXOfLocation(conductor->GetLocationOfTick(e->GetTick())));
        const LONG y = scale.YOf(value);
        // Each event draws a level line at the old value up to its x, in the colour of the event
        // that set that value, then a vertical line to the new value in its own colour. A change
        // from 64 to 100 at x 200 runs level to 200 and rises there.
        dc->DrawColouredLine(x, y, ex, y, pen, colourOf(current), false);
        value = c->GetValue();
        dc->DrawColouredLine(ex, y, ex, scale.YOf(value), pen, colourOf(c), false);
        current = c;
        x = ex;
    }
    const LONG y = scale.YOf(value);
    // The last value holds to the system's right end; with no events at all, this draws the whole
    // graph.
    dc->DrawColouredLine(x, y, std::max(x, system->GetRightEnd()), y, pen, colourOf(current), false);
}

void DrawControllerGraphs(CSystem& system, const CControllerGraphKind& kind, CLayoutDC* dc) {
    for (CStaff* staff : system.GetStaves())
        if (ShowsControllerGraph(*staff, kind)) DrawControllerGraph(*staff, kind, dc);
}

std::optional<CGraphPoint> HitTestControllerGraph(const CStaff& staff, const CControllerGraphKind& kind, LONG x, LONG y,
                                                  CLayoutDC* dc) {
    const CSystem* system = staff.GetSystem();
    CTrack* track = GraphTrack(staff, kind);
    CSong* song = track ? track->GetSong() : nullptr;
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!system || !conductor) return std::nullopt;
    const CVerticalMeasure* under = nullptr;
    for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure() && !under; ++m) {
        const CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        // The right edge is excluded, so an x on a shared barline belongs to the measure that
        // starts there.
        if (vm && vm->GetRightX() > vm->GetLeftX() && x >= vm->GetLeftX() && x < vm->GetRightX()) under = vm;
    }
    if (!under) return std::nullopt;

    CGraphPoint point;
    const std::int32_t tick = TickAtX(*under, x - under->GetLeftX(), *conductor);
    // Adding half the spacing before the division rounds to the nearest grid tick: were the
    // spacing 10, 27 would give 30 and 24 would give 20.
    point.tick = std::max<std::int32_t>(0, (tick + kGraphTickSpacing / 2) / kGraphTickSpacing * kGraphTickSpacing);
    const SContinuousTypeInfo info = GetContinuousEventTypeInfo(kind.eventClass, kind.key, song);
    const CGraphBand band = GetGraphBand(staff, dc);
    // Points beyond the band take the limit they passed. The division below is thus reached only
    // with y strictly inside the band, where the height cannot be zero.
    if (y <= band.top)
        point.value = info.maximum;
    else if (y >= band.bottom)
        point.value = info.minimum;
    else
        point.value = info.minimum + static_cast<int>((std::int64_t(band.bottom) - y) *
                                                      (std::int64_t(info.maximum) - info.minimum) / band.Height());
    // A switch has just two states, so 63 becomes 0 and 64 becomes 127.
    if (info.isSwitch) point.value = point.value < 64 ? 0 : 127;
    return point;
}

}  // namespace KE
