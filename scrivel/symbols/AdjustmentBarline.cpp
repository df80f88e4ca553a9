/*
 * Draws the adjustment barlines of a score and connects them with the marks stored in the
 * conductor's measures. The marks hold position, state and meters; a drawn barline reaches its
 * mark through its link and sits in the list of its vertical measure. Adding or moving works on
 * the marks, and RebuildForSystem then drops barlines without a mark, creates the ones that lack a
 * drawing and sets their x offsets. Drawing and hit testing share the same label box, whose meter
 * may be borrowed from the next barline. Handles store a location and look the barline up again
 * when needed.
 */
#include "scrivel/symbols/AdjustmentBarline.h"

#include <algorithm>
#include <vector>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/OndrelGeometry.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CAdjustmentBarline, COndrelLinkedToEngrave)

namespace {

constexpr LONG kOverhang = 64;          // above the first staff and below the last
constexpr LONG kOneLineExtension = 64;  // a lone one-line staff's barline is this much longer
constexpr LONG kLabelDistance = 32;     // from the line to the meter label
constexpr LONG kLabelDrop = 224;        // 3.5 staff spaces below the origin
// A longer run of joined staves is drawn in several pieces of at most this many.
constexpr LONG kMaxSegmentStaves = 127;
// A mark added this close to the measure's start is put exactly on it.
constexpr LONG kSnapTicks = 15;
constexpr LONG kStyleActive = 8;
constexpr LONG kStyleInactive = 9;
constexpr DWORD kHaloState = 0x4000;

// Null for a missing score, a negative index or a measure that is in no system. The walks in
// GetNext and GetPrevious use that as their end.
CVerticalMeasure* VerticalMeasureOf(const CScore* score, LONG measure) {
    if (!score || measure < 0) return nullptr;
    auto* system = dynamic_cast<CSystem*>(score->FindSystemOfMeasure(measure));
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

CAdjustmentBarline* AsAdjustment(COndrel* o) { return DYNAMIC_DOWNCAST(CAdjustmentBarline, o); }

// The meter and beat grouping a vertical measure shows.
void DisplayedMeters(const CVerticalMeasure* vm, CMeterDef& meter, CMeterDef& grouping) {
    // Both values are default ones unless the measure, and for the grouping also the conductor's
    // measure, can be reached.
    meter = vm ? vm->GetMeter() : CMeterDef();
    grouping = CMeterDef();
    CScore* score = vm ? vm->FindScore() : nullptr;
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(vm->GetMeasureIndex()) : nullptr)
        grouping = cm->GetBeatGrouping();
}

}  // namespace

// ---- the link to the mark ----

COndrel* CAdjustmentBarline::CMarkLink::GetDrawnTwin() const { return m_mark->GetLinkedOndrel(); }

void CAdjustmentBarline::CMarkLink::SetDrawnTwin(COndrel* twin) {
    // Null is accepted, as it clears the twin; an object of another class would break the casts
    // made on it later.
    if (twin && !twin->IsKindOf(RUNTIME_CLASS(CAdjustmentBarline))) KE_INTERNAL_ERROR();
    m_mark->SetLinkedOndrel(twin);
}

void CAdjustmentBarline::CMarkLink::DeleteFromSong(CUndoManager* undo, bool) {
    // The measure is fetched first, because the mark cannot be asked for it once deleted.
    CConductorMeasure* measure = m_mark->GetMeasure();
    m_mark->Delete(undo, 1);
    if (measure) measure->MarkLayoutChanged(undo);
}

// ---- the drawn barline ----

CAdjustmentBarline::CAdjustmentBarline(CVerticalMeasure* measure, CEngraveAdjustmentBarline* mark, LONG number)
    : m_measure(measure), m_number(number), m_link(mark) {
    // Both are needed for the barline's whole life: the measure is used without a test throughout,
    // and the link is built on the mark.
    if (!measure || !mark) KE_INTERNAL_ERROR();
    LinkEngrave(&m_link);
    measure->AddAdjustmentBarline(this);
}

// This loosens the link to the mark but does not take the barline out of its measure's list;
// DeleteHierarchy does that.
CAdjustmentBarline::~CAdjustmentBarline() { UnlinkEngrave(false); }

// The link keeps its pointer after the barline is unlinked, so the mark has to be read through
// here, where null means there is none any more.
CEngraveAdjustmentBarline* CAdjustmentBarline::GetMark() const { return m_engrave ? m_link.m_mark : nullptr; }

LONG CAdjustmentBarline::GetMeasureIndex() const { return m_measure->GetMeasureIndex(); }

CSlice CAdjustmentBarline::GetSlice() const {
    CEngraveAdjustmentBarline* mark = GetMark();
    return mark ? mark->GetPosition() : CSlice();
}

bool CAdjustmentBarline::IsActive() const {
    CEngraveAdjustmentBarline* mark = GetMark();
    return mark && mark->IsActive();
}

void CAdjustmentBarline::GetMeters(CMeterDef& meter, CMeterDef& grouping) const {
    CEngraveAdjustmentBarline* mark = GetMark();
    meter = mark ? mark->GetMeter() : CMeterDef();
    grouping = mark ? mark->GetBeatGrouping() : CMeterDef();
}

// Unlike the getters, which answer with defaults, this raises when the mark is gone, since there
// is nowhere to store the meters.
void CAdjustmentBarline::SetMeters(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping) {
    CEngraveAdjustmentBarline* mark = GetMark();
    if (!mark) KE_INTERNAL_ERROR();
    mark->SetMeters(undo, meter, grouping);
    if (CConductorMeasure* measure = mark->GetMeasure()) measure->MarkLayoutChanged(undo);
}

// A denominator of 0 means that the barline has no meter of its own and takes one from what
// follows. Suppose A and B have none and the next one, C, has 4/4: with nextOnly, A gets B's empty
// meter; without it, the search goes on and finds 4/4.
void CAdjustmentBarline::GetEffectiveMeters(CMeterDef& meter, CMeterDef& grouping, bool nextOnly) const {
    GetMeters(meter, grouping);
    if (meter.GetDenominator() != 0) return;
    if (nextOnly) {
        if (CAdjustmentBarline* next = GetNext(true))
            next->GetMeters(meter, grouping);
        else
            DisplayedMeters(m_measure, meter, grouping);
        return;
    }
    const CAdjustmentBarline* last = this;
    for (CAdjustmentBarline* b = GetNext(true); b; b = b->GetNext(true)) {
        last = b;
        b->GetMeters(meter, grouping);
        if (meter.GetDenominator() != 0) return;
    }
    // With no meter on the remaining barlines, the measure of the last one decides, not the
    // measure where the search began.
    DisplayedMeters(last->m_measure, meter, grouping);
}

// Gives the neighbour in the same measure or, if allowed, the first barline of the next measure
// that has one. A barline not found in its own list is treated as the last.
CAdjustmentBarline* CAdjustmentBarline::GetNext(bool acrossMeasures) const {
    const std::vector<COndrel*>& list = m_measure->GetAdjustmentBarlines();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end() && it + 1 != list.end()) return AsAdjustment(*(it + 1));
    if (!acrossMeasures) return nullptr;
    CScore* score = m_measure->FindScore();
    for (LONG m = GetMeasureIndex() + 1;; ++m) {
        CVerticalMeasure* vm = VerticalMeasureOf(score, m);
        // The search also ends at the first measure that is in no system, even if later ones have
        // barlines.
        if (!vm) return nullptr;
        if (!vm->GetAdjustmentBarlines().empty()) return AsAdjustment(vm->GetAdjustmentBarlines().front());
    }
}

CAdjustmentBarline* CAdjustmentBarline::GetPrevious(bool acrossMeasures) const {
    const std::vector<COndrel*>& list = m_measure->GetAdjustmentBarlines();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end() && it != list.begin()) return AsAdjustment(*(it - 1));
    if (!acrossMeasures) return nullptr;
    CScore* score = m_measure->FindScore();
    for (LONG m = GetMeasureIndex() - 1; m >= 0; --m) {
        CVerticalMeasure* vm = VerticalMeasureOf(score, m);
        if (!vm) return nullptr;
        // Going backwards, the last barline of the earlier measure is the nearest.
        if (!vm->GetAdjustmentBarlines().empty()) return AsAdjustment(vm->GetAdjustmentBarlines().back());
    }
    return nullptr;
}

// Moves the mark, not the drawing. Within a measure the mark keeps its identity; into another
// measure it is deleted and created anew, so a pointer to it must not be used afterwards.
void CAdjustmentBarline::MoveTo(CUndoManager* undo, const CLocation& target) {
    CEngraveAdjustmentBarline* mark = GetMark();
    CConductorMeasure* from = mark ? mark->GetMeasure() : nullptr;
    CScore* score = m_measure->FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CConductorMeasure* to = conductor ? conductor->GetMeasureAt(target.m_measure) : nullptr;
    if (!from || !to) KE_INTERNAL_ERROR();
    for (CEngraveAdjustmentBarline* m = to->GetFirstAdjustmentBarline(); m; m = m->GetNext()) {
        // Another mark at the target gives way, so that two do not share a position. Leaving the
        // moved mark out lets it be dropped where it already is.
        if (m != mark && m->GetPosition() == target.m_slice) {
            m->Delete(undo, 1);
            to->MarkLayoutChanged(undo);
            break;
        }
    }
    const int a = from->GetIndex(), b = to->GetIndex();
    // The range takes in one measure on either side: a move from 5 to 3 marks 2 to 6. The lower
    // bound stops at 0.
    conductor->MarkTracksDirty(std::max(std::min(a, b) - 1, 0), std::max(a, b) + 1);
    if (from == to) {
        mark->SetPosition(undo, target.m_slice);
        return;
    }
    // Both states are copied while the mark still exists, for the one that replaces it.
    const int active = mark->IsActive();
    const int tapped = mark->IsTapped();
    mark->Delete(undo, 1);
    from->MarkLayoutChanged(undo);
    // A measure that is laid out adds the mark through its vertical measure; otherwise it goes
    // straight into the conductor's measure.
    if (CVerticalMeasure* vm = VerticalMeasureOf(score, target.m_measure))
        vm->AddAdjustmentRecord(target.m_slice, active, tapped);
    else
        new CEngraveAdjustmentBarline(undo, to, target.m_slice, active, tapped);
}

// Can be run again without making doubles, since a barline whose mark still exists is kept. The
// number is passed by reference, so counting goes on from one system to the next.
void CAdjustmentBarline::RebuildForSystem(CSystem& system, LONG& number) {
    CScore* score = system.FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    for (LONG i = 0; i < system.GetMeasureCount(); ++i) {
        CVerticalMeasure* vm = system.GetVerticalMeasureAt(i);
        // A copy, because DeleteHierarchy removes barlines from the measure's own list during the
        // loop.
        std::vector<COndrel*> existing = vm->GetAdjustmentBarlines();
        for (COndrel* o : existing)
            if (CAdjustmentBarline* b = AsAdjustment(o); !b || !b->GetMark()) o->DeleteHierarchy(true, true, 0, 0);
        CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(vm->GetMeasureIndex()) : nullptr;
        for (CEngraveAdjustmentBarline* mark = cm ? cm->GetFirstAdjustmentBarline() : nullptr; mark;
             mark = mark->GetNext()) {
            const auto& list = vm->GetAdjustmentBarlines();
            const bool shown = std::any_of(list.begin(), list.end(), [&](COndrel* o) {
                CAdjustmentBarline* b = AsAdjustment(o);
                return b && b->GetMark() == mark;
            });
            if (!shown) new CAdjustmentBarline(vm, mark, number++);
        }
        for (COndrel* o : vm->GetAdjustmentBarlines()) {
            // The cast holds because the first loop deleted everything that is not an adjustment
            // barline.
            auto* b = static_cast<CAdjustmentBarline*>(o);
            const CSlice slice = b->GetSlice();
            // Positions before the start or after the end have no place within the measure, so
            // they get its left and right edge.
            b->SetXOffset(
                slice.IsBeforeStart() ? 0 : (slice.IsAfterEnd() ? vm->GetWidthInSystem() : vm->GetXOfPosition(slice)));
        }
    }
}

CEngraveAdjustmentBarline* CAdjustmentBarline::AddMarkAt(CScore& score, const CLocation& target, bool tapped) {
    CVerticalMeasure* vm = VerticalMeasureOf(&score, target.m_measure);
    if (!vm) return nullptr;
    CSlice slice = target.m_slice;
    // With the limit of 15, tick 12 becomes 0 and tick 20 stays. Positions before the start or
    // after the end are special values and must not be snapped.
    if (!slice.IsBeforeStart() && !slice.IsAfterEnd() && slice.ToTicks() <= kSnapTicks)
        slice = CSlice(0, kSliceDenominator);
    return vm->AddAdjustmentRecord(slice, 1, tapped ? 1 : 0);
}

// The tick is converted to a location by the conductor. The mark is active and tapped and, unlike
// in AddMarkAt, is not snapped to the measure's start.
CEngraveAdjustmentBarline* CAdjustmentBarline::AddMarkAtPlayedTick(CScore& score, LONG tick) {
    CConductor* conductor = score.GetConductor();
    if (!conductor) return nullptr;
    const CLocation location = conductor->GetLocationOfTick(tick);
    CVerticalMeasure* vm = VerticalMeasureOf(&score, location.m_measure);
    return vm ? vm->AddAdjustmentRecord(location.m_slice, 1, 1) : nullptr;
}

// ---- COndrel ----

COndrelPtr* CAdjustmentBarline::CreatePtr() { return GetMark() ? new CAdjustmentBarlinePtr(this) : nullptr; }

COndrel* CAdjustmentBarline::GetParent() const { return m_measure; }

bool CAdjustmentBarline::GetOwnLocation(CLocation& location) const {
    CEngraveAdjustmentBarline* mark = GetMark();
    // Without a mark the location is left as it was.
    if (!mark) return false;
    location = CLocation(GetMeasureIndex(), mark->GetPosition());
    return true;
}

void CAdjustmentBarline::getTopAndBottom(LONG& top, LONG& bottom) const {
    top = bottom = 0;
    CSystem* system = m_measure->GetSystem();
    if (!system || system->GetStaves().empty()) return;
    const CStaff* first = system->GetStaves().front();
    const CStaff* last = system->GetStaves().back();
    top = first->GetTopLine() - kOverhang;
    // The last staff's height is its line count less one, times 64: five lines give 256, so the
    // barline ends 320 below that staff's top line. The max keeps a staff without lines from
    // giving a negative height.
    bottom = last->GetTopLine() + std::max<LONG>(last->GetLineCount(-1) - 1, 0) * 64 + kOverhang;
}

void CAdjustmentBarline::GetBounds(CRect& bounds, COndrelDC* odc, LONG, bool) const {
    LONG top, bottom;
    getTopAndBottom(top, bottom);
    if (CScrivelDC* dc = FindScrivelDC(odc)) {
        bounds = dc->GetBarlineExtent(0, top, bottom, 0, false, false);
        // Only the width is taken from the measured extent; the height is always the full span,
        // overhang included.
        bounds.top = top, bounds.bottom = bottom;
    } else {
        // Without a drawing context to measure with, a strip 4 units wide stands for the line.
        bounds = CRect(-2, top, 2, bottom);
    }
}

// Empty when there is no meter to show or no context to measure it with. The box is relative to
// the barline's origin, and callers add the parent's origin and the x offset.
CRect CAdjustmentBarline::labelBox(COndrelDC* odc) const {
    CMeterDef meter, grouping;
    GetEffectiveMeters(meter, grouping, true);
    CScrivelDC* dc = FindScrivelDC(odc);
    if (meter.GetDenominator() == 0 || !dc) return CRect();
    CRect r = dc->MeasureMeter(meter, 1);
    r.OffsetRect(kLabelDistance - r.left, kLabelDrop - r.top);
    return r;
}

bool CAdjustmentBarline::HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                                 CPoint parentOrigin) {
    // The line is tried first; the label lies beside it, outside the bounds the base class knows.
    if (COndrel::HitTest(x, y, inflateX, inflateY, dc, partIndex, parentOrigin)) return true;
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CRect label = labelBox(dc);
    // This has to come before the inflation, which would give an empty box an area that could be
    // hit.
    if (label.IsRectEmpty()) return false;
    label.OffsetRect(parentOrigin + CPoint(m_xOffset, 0));
    label.InflateRect(inflateX, inflateY);
    if (!label.PtInRect(CPoint(x, y))) return false;
    partIndex = kAdjustmentLabelPart;
    return true;
}

bool CAdjustmentBarline::IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex,
                                        CPoint parentOrigin) {
    if (COndrel::IntersectsRect(dc, forHitTest, rect, partIndex, parentOrigin)) return true;
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CRect label = labelBox(dc);
    if (label.IsRectEmpty()) return false;
    label.OffsetRect(parentOrigin + CPoint(m_xOffset, 0));
    return RectsIntersect(label, rect);
}

// Without detach the barline remains in its measure's list, and the caller has to clear that. The
// object is gone after this call.
void CAdjustmentBarline::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) m_measure->RemoveAdjustmentBarline(this);
    delete this;
}

void CAdjustmentBarline::SetEngrave(CEngraveLink* engrave) {
    // Only the barline's own link or null is possible, because GetMark reads m_link whenever an
    // engrave link is set.
    if (engrave && engrave != &m_link) KE_INTERNAL_ERROR();
    m_engrave = engrave;
}

void CAdjustmentBarline::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked) || !CallEngineHost(kHostAdjustmentBarlineMode, nullptr)) return;
    CEngraveAdjustmentBarline* mark = GetMark();
    CSystem* system = m_measure->GetSystem();
    if (!mark || !system) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::Scaled);
    const DWORD state = m_state;
    const LONG style = mark->IsActive() ? kStyleActive : kStyleInactive;
    const CSlice slice = mark->GetPosition();
    // The line closes the system if it stands after the end of the system's last measure; one
    // before a measure's start is drawn the same way.
    const bool end = (slice.IsAfterEnd() && system->GetLastMeasure() == GetMeasureIndex()) || slice.IsBeforeStart();
    LONG x = 0;
    if (slice.IsBeforeStart()) {
        CRect own;
        GetBounds(own, odc, 0, false);
        // Shifted right by its own half, so that a line before the start does not stick out to the
        // left.
        x = own.right;
    }
    // Segments as page layout joins barlines.
    std::vector<LONG> noDots;
    LONG top = 0, bottom = 0, count = 0, lines = 0;
    auto flush = [&] {
        if (count == 0) return;
        LONG t = top, b = bottom;
        // A one-line staff has no height of its own, so a segment made of it alone gets 32 more at
        // each end. With a count of 1, lines is that staff's own line count.
        if (count == 1 && lines == 1) t -= kOneLineExtension / 2, b += kOneLineExtension / 2;
        dc.DrawBarline(x, t, b, style, false, false, noDots, end, &state);
        count = 0;
    };
    for (CStaff* staff : system->GetStaves()) {
        if (staff->IsHiddenInSystem() || staff->IsConductorStaff() || !system->DrawsStaff(staff)) continue;
        // A group start closes the segment above it before this staff is added; a group end closes
        // the segment after its staff is counted.
        if (staff->IsGroupStart()) flush();
        lines = staff->GetLineCount(-1);
        if (count == 0) top = staff->GetTopLine();
        bottom = staff->GetTopLine() + std::max<LONG>(lines - 1, 0) * 64;
        ++count;
        if (staff->IsGroupEnd() || count >= kMaxSegmentStaves) flush();
    }
    // Draws the last segment when no group end has closed it.
    flush();

    CMeterDef meter, grouping;
    GetEffectiveMeters(meter, grouping, true);
    if (!mark->IsActive() || meter.GetDenominator() == 0) return;
    const CRect label = labelBox(odc);
    const CRect at = dc.MeasureMeter(meter, 1);
    // DrawMeter has a fixed place of its own, so the distance from there to the label box is made
    // up by moving the viewport.
    const CPoint shift(label.left - at.left, label.top - at.top);
    const CPoint origin = dc.GetViewportOrigin();
    auto drawAt = [&](LONG dx, LONG dy, DWORD word) {
        dc.SetViewportOrigin(origin + CPoint(dc.LogToDevX(shift.x) + dx, dc.LogToDevY(shift.y) + dy));
        dc.DrawMeter(meter, 1, &word);
    };
    // The meter is drawn 25 times, shifted by up to 2 device units each way, to form a halo. The
    // real one has to come last to lie on top.
    for (LONG dy = -2; dy <= 2; ++dy)
        for (LONG dx = -2; dx <= 2; ++dx) drawAt(dx, dy, kHaloState);
    drawAt(0, 0, state == 1 ? 1 : 128);
    // Restored so that what is drawn next is not shifted.
    dc.SetViewportOrigin(origin);
}

// ---- handle ----

CAdjustmentBarlinePtr::CAdjustmentBarlinePtr(CAdjustmentBarline* barline)
    : COndrelPtr(barline), m_location(barline->GetMeasureIndex(), barline->GetSlice()) {}

// A handle can also be made from a location alone, with no barline there yet.
CAdjustmentBarlinePtr::CAdjustmentBarlinePtr(CScore* score, const CLocation& location)
    : COndrelPtr(score), m_location(location) {}

const CRuntimeClass* CAdjustmentBarlinePtr::GetTargetClass() const { return RUNTIME_CLASS(CAdjustmentBarline); }

bool CAdjustmentBarlinePtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CAdjustmentBarlinePtr*>(&other);
    return o && o->m_location.m_measure == m_location.m_measure && o->m_location.m_slice == m_location.m_slice;
}

// Searches by location at each call, so the handle outlives a barline that is deleted and built
// again. The result is null if the measure is in no system.
COndrel* CAdjustmentBarlinePtr::LookUp() const {
    CVerticalMeasure* vm = VerticalMeasureOf(GetScore(), m_location.m_measure);
    return vm ? vm->FindAdjustmentBarline(m_location.m_slice) : nullptr;
}

}  // namespace KE
