/*
 * Turns the column widths of a system's measures into x positions along the line. Spare width
 * first widens the columns that fall short of their ideal share; what remains, or an overrun, is
 * then scaled into the offsets. Measure widths must be computed beforehand, since their sum
 * decides between stretching and squeezing.
 */
#include "scrivel/layout/SystemJustification.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"

namespace KE {

namespace {

// A last measure that falls short of the line by more than this ends the system there.
constexpr LONG kRaggedThreshold = 4 * 32;

// The 64-bit product keeps v * num from overflowing before the division. A zero den yields v, or
// num when v is zero too.
LONG Scale(LONG v, LONG num, LONG den) {
    if (den == 0) return v != 0 ? v : num;
    return static_cast<LONG>(static_cast<std::int64_t>(v) * num / den);
}

// How far the column's objects reach left and right of its x.
void SetSliceExtents(CVerticalSlice& slice, CLayoutDC* dc) {
    LONG left = 0, right = 0;
    for (CVerticalObject* o = slice.GetFirstObject(); o; o = o->GetNextInSlice()) {
        CRect r;
        o->GetBounds(r, dc, 0, false);
        left = std::max(left, -r.left);
        right = std::max(right, r.right);
    }
    slice.SetExtents(left, right);
}

}  // namespace

void CSystem::Justify(CLayoutDC* dc, LONG available, bool lastSystem) {
    CSystem& system = *this;
    std::vector<CVerticalMeasure*> measures;
    for (LONG i = 0; i < system.GetMeasureCount(); ++i)
        if (CVerticalMeasure* vm = system.GetVerticalMeasureAt(i)) measures.push_back(vm);

    LONG natural = 0, totalIdeal = 0;
    for (CVerticalMeasure* vm : measures) {
        if (vm->IsFolded()) continue;
        natural += vm->GetWidth();
        totalIdeal += vm->GetTotalIdealWidth();
    }
    LONG d = available - natural;
    bool ragged = false;
    // Natural 1000 on a line of 1800 leaves 800, more than 500, so the last system stretches by
    // only 250 and stays short.
    if (lastSystem && d > natural / 2) {
        d = natural / 4;
        ragged = true;
    }
    system.SetJustificationSpace(d);

    while (d > 0) {
        LONG increases = 0;
        for (CVerticalMeasure* vm : measures) {
            if (vm->IsFolded()) continue;
            for (CVerticalSlice* s : vm->GetSlices()) {
                if (!s->IsRealPosition()) continue;
                // With d 200 and a total ideal of 1000, an ideal of 100 aims at 120: a width of
                // 110 grows by 10, one of 130 stays and leaves its share in d.
                LONG share = Scale(s->GetIdealWidth(), d, totalIdeal);
                LONG increase = std::max<LONG>(0, s->GetIdealWidth() + share - s->GetWidth());
                s->SetWidth(s->GetWidth() + increase);
                increases += increase;
            }
        }
        d -= increases;
        // Without this, columns already past their targets would keep d positive forever.
        if (increases == 0) break;
    }

    // An overrun shrinks against the natural width: 1000 on a line of 900 puts offset 500 at 450.
    LONG scale = d < 0 ? natural : available;
    LONG x = 0;
    CVerticalMeasure* last = nullptr;
    for (CVerticalMeasure* vm : measures) {
        if (vm->IsFolded()) continue;
        LONG offset = 0;
        for (CVerticalSlice* s : vm->GetSlices()) {
            s->SetX(offset + Scale(offset, d, scale));
            SetSliceExtents(*s, dc);
            offset += s->GetWidth();
        }
        LONG right = x + offset + Scale(offset, d, scale);
        vm->SetWidths(offset, vm->GetTotalIdealWidth());
        vm->SetLeftRight(x, right);
        x = right;
        last = vm;
    }
    // Scaling leftover space against the whole line stops slightly short, so the last edge is set
    // exactly.
    if (last && !ragged) last->SetLeftRight(last->GetLeftX(), available);

    // Folded members of a multi-measure rest take the place of their run's last member.
    for (size_t i = 0; i < measures.size(); ++i) {
        if (!measures[i]->IsFolded()) continue;
        for (size_t j = i + 1; j < measures.size(); ++j)
            if (!measures[j]->IsFolded()) {
                measures[i]->SetLeftRight(measures[j]->GetLeftX(), measures[j]->GetRightX());
                break;
            }
    }

    // A shortfall within the threshold still puts the end barline at the full line width.
    LONG rightEnd = available;
    if (last && available - last->GetRightX() > kRaggedThreshold) rightEnd = last->GetRightX();
    system.SetRightEnd(rightEnd);
    if (last)
        if (CVerticalSlice* barline = last->GetVerticalSlice(CSlice(kSliceAfterEnd, kOrderEndBarline), false))
            barline->SetX(rightEnd - last->GetLeftX());
}

}  // namespace KE
