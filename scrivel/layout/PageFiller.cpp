#include "scrivel/layout/PageFiller.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/LyricLinePlacement.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageJustification.h"
#include "scrivel/layout/PageLayoutState.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemBuilder.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace KE {

namespace {

bool HasChangedMeasures(const CPageLayoutState& state, const CSystem& system) {
    for (LONG m = system.GetFirstMeasure(); m <= system.GetLastMeasure(); ++m) {
        int s = state.LayoutState(m);
        if (s == kLayoutMoved || s == kLayoutAttached) return true;
    }
    return false;
}

// The height of a system in the part's fixed-height mode.
LONG FixedHeight(const CSystem& system) {
    LONG height = 0;
    for (CStaff* staff : system.GetStaves())
        if (!staff->IsHiddenInSystem())
            height += staff->GetStaffDescription() ? staff->GetStaffDescription()->GetFixedStaffHeight() : 0;
    return height;
}

void UpdateBracketSource(CPageLayoutState& state, const CSystem& system) {
    if (!state.conductor) return;
    for (LONG m = system.GetLastMeasure(); m >= system.GetFirstMeasure() && m > state.bracketSource; --m) {
        CConductorMeasure* cm = state.conductor->GetMeasureAt(m);
        if (cm && state.hooks->HasBrackets(*cm)) {
            state.bracketSource = m;
            return;
        }
    }
}

// Whether a system built for a page it overflowed can wait, whole, for the
// next page to start with it. That page's first slot would build it from the
// same measures, with the same part, brackets and lay-out options; what differs
// is the indent and width (compared there), the system before it (only spans
// continued from it differ) and an old system the next page could reuse
// instead. Adjustment barlines and layout marks its hooks add to its measures
// would be seen by a second build, so a system with any is built again.
bool CanWaitForNextPage(const CPageLayoutState& state, CSystem& system) {
    if (state.continuedSpans) return false;
    const LONG first = system.GetFirstMeasure();
    const CSystem* old = state.old.FindSystem(first);
    if (old && old->GetFirstMeasure() == first) return false;
    for (LONG i = 0; i < system.GetMeasureCount(); ++i) {
        const CVerticalMeasure* vm = system.GetVerticalMeasureAt(i);
        if (!vm || !vm->GetAdjustmentBarlines().empty() || vm->GetLayoutMark() || vm->GetKeepSystemMark()) return false;
    }
    return true;
}

// The system the page before overflowed with, attached as this page's first
// when building it here would give the same system; else it is discarded.
CSystem* TakeOverflow(CPageLayoutState& state, CPage& page, LONG first, LONG indent, LONG width) {
    CSystem* system = state.overflow;
    if (!system) return nullptr;
    if (system->GetFirstMeasure() != first || system->GetIndent() != indent || system->GetWidthLaidOutFor() != width) {
        state.DiscardOverflow();
        return nullptr;
    }
    state.overflow = nullptr;
    page.AttachSystem(first, system);
    // First on a page it takes pieces of the spans that reach into it; a
    // system built here would have them before its own.
    const size_t spans = system->GetSpanningObjects().size();
    state.hooks->ContinueSpanningObjects(*system, nullptr, state.dc);
    if (system->GetSpanningObjects().size() != spans) {
        page.DetachSystem(system);
        state.overflow = system;
        state.DiscardOverflow();
        return nullptr;
    }
    return system;
}

}  // namespace

CSystem* FindReusableSystem(CPageLayoutState& state, LONG measure, LONG indent, LONG contentWidth) {
    CSystem* old = state.old.FindSystem(measure);
    if (!old || old->GetFirstMeasure() != measure) return nullptr;
    CPage* home = state.old.GetHomePage(old);
    if (old->GetPage() != home) return nullptr;
    for (LONG m = old->GetFirstMeasure(); m <= old->GetLastMeasure(); ++m) {
        int s = state.LayoutState(m);
        if (!old->GetVerticalMeasure(m) || s == kLayoutChanged || s < 0) {
            old->SetReused(false);
            return nullptr;
        }
    }
    if (old->GetIndent() != indent || old->GetWidthLaidOutFor() != contentWidth ||
        old->IsPageView() != state.options->pageView) {
        old->SetReused(false);
        return nullptr;
    }
    return old;
}

void CPage::FillWithSystems(CPageLayoutState& state, LONG first, CPage* rebuildFrom) {
    CPage& page = *this;
    if (page.GetSystemCount() > 0) KE_INTERNAL_ERROR();
    if (state.overflow && (rebuildFrom || state.overflow->GetFirstMeasure() != first)) state.DiscardOverflow();
    const bool pageView = state.options->pageView;
    const bool fixed = state.part && state.part->GetFixedSystemHeights();
    const LONG fixedGap = state.part ? state.part->GetFixedSystemGap() : 0;
    const LONG last = rebuildFrom ? rebuildFrom->GetLastMeasure() : state.lastMeasure;
    const LONG width = page.GetContentWidth();

    // Headings that reach into the content area keep the music below them,
    // footers keep it above them.
    const LONG reserved = std::max<LONG>(0, state.hooks->GetHeadingRoom(page, pageView, state.dc));
    page.SetReservedBottom(page.GetFooterRoom(state.dc));
    page.SetReservedTop(reserved);
    const LONG height = page.GetSystemsHeight();
    CBlockRegion skyline(0, std::max<LONG>(1, width), std::max<LONG>(1, reserved));
    LONG used = reserved;
    LONG fixedY = reserved;
    LONG i = 0;
    CSystem* previous = nullptr;
    for (LONG u = first; u <= last; ++i) {
        CConductorMeasure* cm = state.conductor ? state.conductor->GetMeasureAt(u) : nullptr;
        if (pageView && i > 0 && cm && cm->HasPageBreak(state.part)) break;
        LONG mode = state.NamesMode(u == 0);
        LONG namesWidth = state.NamesWidth(mode);
        LONG indent = state.Indent(namesWidth, i == 0, u == 0);

        // The overflow system is kept only where no old system starts: no candidate here either.
        CSystem* carried = i == 0 && state.overflow ? TakeOverflow(state, page, u, indent, width) : nullptr;
        CSystem* candidate = carried       ? nullptr
                             : rebuildFrom ? state.old.FindSystem(u)
                                           : FindReusableSystem(state, u, indent, width);
        CSystem* system;
        LONG lastTaken;
        bool moved = false;
        if (carried) {
            system = carried;
            lastTaken = carried->GetLastMeasure();
        } else if (candidate && !HasChangedMeasures(state, *candidate) && candidate->GetFirstMeasure() == u &&
                   candidate->GetPage() == state.old.GetHomePage(candidate)) {
            state.TouchOldPage(state.old.GetHomePage(candidate));
            page.AttachSystem(u, candidate);
            candidate->SetReused(true);
            UpdateEmptyStaffVisibility(*candidate, state, i == 0);
            system = candidate;
            lastTaken = candidate->GetLastMeasure();
            moved = true;
        } else {
            CSystemBuild build;
            build.first = u;
            build.rebuildLast = candidate ? candidate->GetLastMeasure() : -1;
            if (candidate) candidate->SetReused(false);
            build.contentWidth = width;
            build.indent = indent;
            build.previous = previous;
            build.firstOnPage = i == 0;
            system = page.InsertSystem(u, state.part);
            lastTaken = system->BuildFromMeasures(state, build);
        }
        system->SetNamesMode(mode);
        system->SetHeaderWidth(namesWidth + system->GetBracketIndent());
        state.hooks->RebuildAdjustmentBarlines(*system, state.adjustmentBarlineNumber);
        state.hooks->RebuildLayoutMarks(*system);

        LONG baseline, bottom;
        if (fixed) {
            baseline = fixedY + system->GetTopExtent();
            bottom = baseline + FixedHeight(*system);
        } else {
            baseline = CBlockRegion::PlaceBelow(&skyline, &system->GetTopSkyline());
            bottom = baseline + system->GetBottomSkyline().GetMaxExtent();
        }
        bool overflow = bottom > height;
        bool kept = pageView && system->HasKeepSystemWithPrevious();
        if (overflow && !kept && i > 0 && !rebuildFrom) {
            // The next page takes it.
            page.DetachSystem(system);
            if (moved) {
                system->SetReused(false);
                system->SetPage(state.old.GetHomePage(system));
            } else if (CanWaitForNextPage(state, *system)) {
                state.overflow = system;
            } else {
                state.DiscardSystem(*system);
            }
            break;
        }
        // A run that makes measures on demand (page output) lays out no page
        // again: the staves a system hides go as soon as it stays here, not
        // with the page, so that a page of many systems of many resting
        // staves holds one system's worth of them.
        if (system->DropsHiddenStaves()) system->DropHiddenStaves();
        used = std::max(used, bottom);
        if (fixed) {
            fixedY = bottom + fixedGap;
        } else {
            skyline.RemoveAll();
            system->GetBottomSkyline().CopyWithOffset(&skyline, baseline + state.systemGap);
        }
        UpdateBracketSource(state, *system);
        previous = system;
        u = lastTaken + 1;
        if (overflow && !kept) break;
    }
    page.SetUsedHeight(used);
    page.UpdateMeasureRange();

    CPageJustification params;
    params.pageView = pageView;
    params.systemGap = state.systemGap;
    if (state.score) {
        params.systemWeight = state.score->GetSystemGapWeight();
        params.staffWeight = state.score->GetStaffGapWeight();
    }
    params.fixedHeights = fixed;
    params.fixedSystemGap = fixedGap;
    JustifySystems(page, state.dc, params);
    state.hooks->RebuildPageTexts(page, pageView, state.dc);
    PlaceLyricLines(page, state.dc);
}

}  // namespace KE
