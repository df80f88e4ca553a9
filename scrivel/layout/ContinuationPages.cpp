#include "scrivel/layout/ContinuationPages.h"

#include <algorithm>

#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageLayoutState.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"

namespace KE {

namespace {

// A page for the next piece, with the page texts of its number; the room they
// leave is its reserved top and bottom.
CPage* NewContinuationPage(CPage& page, LONG piece, CPageLayoutState& state, const CRect& content) {
    auto* next = new CPage(page.GetOwnerScore(), page.GetPageIndex() + piece, page.GetFirstMeasure());
    next->SetContentRect(content);
    next->SetMeasures(page.GetFirstMeasure(), page.GetMeasureCount());
    next->SetPagePiece(piece);
    LONG reserved = 0;
    if (state.hooks) {
        state.hooks->RebuildPageTexts(*next, true, state.dc);
        reserved = std::max<LONG>(0, state.hooks->GetHeadingRoom(*next, true, state.dc));
    }
    next->SetReservedTop(reserved);
    next->SetReservedBottom(next->GetFooterRoom(state.dc));
    next->m_needsLayout = false;
    return next;
}

}  // namespace

std::vector<CPage*> MakeContinuationPages(CPage& page, bool keptPage, CPageLayoutState& state,
                                          const std::function<CRect()>& nextContent) {
    std::vector<CPage*> pages;
    CSystem* system = page.GetLastSystem();
    if (!system || !page.GetOwnerScore()) return pages;
    if (keptPage) {
        for (LONG piece = 1; piece < system->GetPagePieceCount(); ++piece)
            pages.push_back(NewContinuationPage(page, piece, state, nextContent()));
        return pages;
    }
    system->SetPagePieces({});
    if (!state.options || !state.options->pageView) return pages;
    CPoint origin;
    system->GetOffset(origin);
    std::vector<CSystem::SPagePiece> pieces{{0, 0}};
    LONG limit = page.GetSystemsHeight();
    bool pieceHasStaff = false;
    const auto& staves = system->GetStaves();
    for (size_t k = 0; k < staves.size(); ++k) {
        const CStaff* staff = staves[k];
        if (staff->IsHiddenInSystem()) continue;
        const LONG top = origin.y + staff->GetTopLine() - staff->GetExtentAbove();
        const LONG bottom = origin.y + staff->GetTopLine() + staff->GetExtentBelow();
        // Whole staves only: one taller than a page still gets a page.
        if (pieceHasStaff && bottom - pieces.back().shift > limit) {
            CPage* next = NewContinuationPage(page, LONG(pieces.size()), state, nextContent());
            pages.push_back(next);
            pieces.push_back({LONG(k), top - next->GetReservedTop()});
            limit = next->GetSystemsHeight();
        }
        pieceHasStaff = true;
    }
    if (!pages.empty()) system->SetPagePieces(std::move(pieces));
    return pages;
}

}  // namespace KE
