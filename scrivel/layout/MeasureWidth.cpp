#include "scrivel/layout/MeasureWidth.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/ConductorMeasure.h"

namespace KE {

namespace {

// A grace-note column is always this wide by its ideal width.
constexpr LONG kGraceColumnWidth = 96;
// "Infinitely far": beyond any measure.
constexpr LONG kFarTicks = 100000 * 4;
// Half a staff space between the signs at a measure's start (clef, key
// signature, meter): stacked outline to outline they would touch.
constexpr LONG kStartSignGap = 32;

// The clef and key signature columns and those of the signs after them.
bool IsStartSign(const CSlice& position) {
    return position.IsBeforeStartOfKind(20) || position.IsBeforeStartOfKind(30);
}
bool FollowsStartSign(const CSlice& position) {
    return position.IsBeforeStartOfKind(30) || position.IsBeforeStartOfKind(40);
}

LONG Share(LONG space, LONG part, LONG whole) {
    if (whole == 0) return space != 0 ? space : part;
    return static_cast<LONG>(static_cast<std::int64_t>(space) * part / whole);
}

}  // namespace

LONG SliceIdealWidth(CVerticalSlice& slice, std::vector<CPendingSpan>& spans, LONG percent,
                     const CMinimumSpace& minimum, const CSlice& measureEnd) {
    if (slice.IsGraceColumn()) return kGraceColumnWidth;
    // A sign's column that a later layout emptied (the clef of a measure no
    // longer first in its system) keeps no room.
    if (!slice.IsRealPosition())
        return slice.GetFirstObject() ? StandardSpaceForSentinel(slice.GetPosition(), percent) : 0;

    const CSlice& position = slice.GetPosition();
    LONG t = position.ToTicks();
    LONG q = kFarTicks;
    LONG result = 0;

    // Notes that began earlier and still sound.
    spans.erase(std::remove_if(spans.begin(), spans.end(), [&](const CPendingSpan& s) { return s.end <= position; }),
                spans.end());
    for (const CPendingSpan& s : spans) {
        LONG end = s.end.ToTicks();
        LONG share = Share(s.space, end - t, end - s.start.ToTicks());
        if (end < q) {
            q = end;
            result = share;
        } else if (end == q) {
            result = std::max(result, share);
        }
    }

    // The cells that start here last until the next cell of their row.
    for (CVerticalObject* o = slice.GetFirstObject(); o; o = o->GetNextInSlice()) {
        if (!o->IsCell() || o->StaysOutOfRowSpacing()) continue;
        auto* cell = static_cast<CCell*>(o);
        // A cell in the same column (a fingering beside its chord) is no
        // following event: it would give the column no duration at all.
        CCell* next = cell->GetNextOfKind();
        while (next && next->GetSlice() == position) next = next->GetNextOfKind();
        CSlice endSlice = next && next->GetSlice().IsNormal() ? next->GetSlice() : measureEnd;
        LONG end = endSlice.ToTicks();
        LONG space = StandardSpaceForDuration(end - t, percent, minimum);
        if (end < q || (end == q && space > result)) {
            q = end;
            result = space;
        }
        auto same = std::find_if(spans.begin(), spans.end(),
                                 [&](const CPendingSpan& s) { return s.start == position && s.end == endSlice; });
        if (same != spans.end())
            same->space = std::max(same->space, space);
        else
            spans.push_back({position, endSlice, space});
    }

    // Longer notes take their share of the stretch to the nearest event.
    for (const CPendingSpan& s : spans) {
        LONG end = s.end.ToTicks();
        if (end <= q) continue;
        result = std::max(result, Share(s.space, q - t, end - s.start.ToTicks()));
    }
    return result;
}

LONG ComputeMeasureWidth(CVerticalMeasure& measure, const CMeasureSpacing& spacing) {
    LONG percent = spacing.percent;
    if (spacing.measurePercent != 100)
        percent = static_cast<LONG>(static_cast<std::int64_t>(percent) * spacing.measurePercent / 100);
    CSlice end = measure.HasMeasureEndPosition() ? measure.GetMeasureEndPosition()
                                                 : CSlice::FromMeasureLength(measure.GetMeter());
    const std::vector<CVerticalSlice*>& slices = measure.GetSlices();

    // Extra space of the conductor's records from each real column to the next.
    CConductorMeasureHorzSpace* cursor = nullptr;
    for (size_t i = 0; i < slices.size(); ++i) {
        LONG extra = 0;
        if (spacing.conductorMeasure && slices[i]->IsRealPosition() && spacing.conductorMeasure->GetFirstHorzSpace()) {
            CSlice to = end;
            for (size_t j = i + 1; j < slices.size(); ++j)
                if (slices[j]->IsRealPosition()) {
                    to = slices[j]->GetPosition();
                    break;
                }
            extra = spacing.conductorMeasure->SumHorzSpace(slices[i]->GetPosition(), to, cursor);
        }
        slices[i]->SetExtraSpace(extra);
    }

    std::vector<CPendingSpan> spans;
    CBlockRegion profile;
    LONG x = 0, totalIdeal = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        CVerticalSlice* slice = slices[i];
        slice->SetX(x);
        for (CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice())
            o->AddToStackProfile(profile, x, spacing.dc);
        LONG collision = x;
        if (i + 1 < slices.size()) {
            CVerticalSlice* next = slices[i + 1];
            bool constrained = false;
            LONG best = 0;
            for (CVerticalObject* o = next->GetFirstObject(); o; o = o->GetNextInSlice()) {
                LONG offset = o->GetStackOffset(profile, next->IsRealPosition(), spacing.dc);
                if (offset == kNoStackConstraint) continue;
                best = constrained ? std::max(best, offset) : offset;
                constrained = true;
            }
            if (constrained) {
                collision = best + (next->IsRealPosition() ? spacing.dc->GetMinimumColumnGap() : 0);
                if (IsStartSign(slice->GetPosition()) && FollowsStartSign(next->GetPosition()) &&
                    slice->GetFirstObject())
                    collision += kStartSignGap;
            }
        } else {
            collision = std::max(x, profile.GetMaxExtent());
        }
        LONG ideal = SliceIdealWidth(*slice, spans, percent, spacing.minimum, end);
        totalIdeal += ideal;
        LONG width = std::max(ideal, collision - x + slice->GetExtraSpace());
        slice->SetWidths(ideal, width);
        x += width;
    }
    measure.SetWidths(x, totalIdeal);
    return x;
}

}  // namespace KE
