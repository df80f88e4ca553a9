/*
 * Places a meter cell in a staff measure, measures and draws it through the drawing context, and
 * gives a deleted meter's run of measures the meter before it. The constructor ties the cell to
 * the vertical slice before the measure's start as well as to the staff measure, whose staff
 * supplies the line count for bounds, drawing and side spacing. The handle names a meter by track
 * and measure index and looks it up in the score from those two.
 */
#include "scrivel/symbols/Meter.h"

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMeter, CCell)

namespace {

// Engine host request: the active view wants meters drawn greyed.
constexpr int kHostMetersGreyed = 12;

// A cell without a staff is measured and drawn as on five lines.
LONG LineCount(const CCell* cell) {
    CStaff* staff = cell->GetStaff();
    return staff ? staff->GetLineCount(-1) : 5;
}

}  // namespace

CMeter::CMeter(CMeasure* measure, const CMeterDef& meter) : m_meter(meter) {
    CVerticalMeasure* vm = measure ? measure->GetVerticalMeasure() : nullptr;
    if (!vm) KE_INTERNAL_ERROR();
    vm->GetVerticalSlice(CSlice(kSliceBeforeStart, kOrderMeter), true)->PushVerticalObject(this);
    measure->InsertCell(this);
}

COndrelPtr* CMeter::CreatePtr() { return new CMeterPtr(this); }

void CMeter::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = GetScrivelDC(dc).MeasureMeter(m_meter, LineCount(this));
}

void CMeter::OnRemoved() {
    COndrel::OnRemoved();
    CMeasure* measure = GetMeasure();
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    // Measure 0 has no earlier measure to take a meter from, so removing its cell leaves the
    // conductor as it is.
    if (!measure || !conductor || measure->GetMeasureIndex() <= 0) return;
    const LONG first = measure->GetMeasureIndex();
    // With 4/4, 3/4, 3/4, 4/4 in measures 0 to 3, removing the cell of measure 1 gives first 1 and
    // last 2, so two measures take the 4/4 and the beat grouping of measure 0.
    const CMeterDef own = conductor->GetMeter(first);
    LONG last = first;
    while (last + 1 < conductor->GetMeasureCount() && conductor->GetMeter(last + 1) == own) ++last;
    // The pages from the measure on are laid out again: this cell goes with them.
    score->SetMeterOfMeasures(first, last - first + 1, conductor->GetMeter(first - 1),
                              conductor->GetBeatGrouping(first - 1), true);
}

void CMeter::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    // The host's answer replaces the state in a local copy, so the cell's own m_state is unchanged
    // after drawing.
    DWORD state = m_state;
    if (CallEngineHost(kHostMetersGreyed, nullptr)) state = kOndrelPageHighlight;
    dc.DrawMeter(m_meter, LineCount(this), &state);
}

void CMeter::AccumulateSides(CAccumulateSide& info) {
    const CRect r = GetScrivelDC(info.m_dc).MeasureMeter(m_meter, LineCount(this));
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- handle ----

CMeterPtr::CMeterPtr(CMeter* meter) : COndrelPtr(meter), m_track(meter->GetTrack()) {
    m_measure = meter->GetMeasure() ? meter->GetMeasure()->GetMeasureIndex() : 0;
}

CMeterPtr::CMeterPtr(CScore* score, CTrack* track, LONG measure)
    : COndrelPtr(score), m_track(track), m_measure(measure) {}

const CRuntimeClass* CMeterPtr::GetTargetClass() const { return RUNTIME_CLASS(CMeter); }

bool CMeterPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CMeterPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure;
}

COndrel* CMeterPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindMeter(*score, m_track, m_measure) : nullptr;
}

}  // namespace KE
