/*
 * Splits a page's last system into pieces of whole staves and makes a page for each piece after
 * the first. The shown staves are walked from the top; when one runs past the room left, a new
 * page is made and its own height becomes the next limit. Each piece stores its first staff and
 * the shift that moves that staff up to its page. Finished pieces are handed to the system at the
 * end, and the new pages to the caller.
 */
#include "scrivel/layout/ContinuationPages.h"

#include <algorithm>

#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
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
    // The new page covers the same measures as the page it continues; its index and piece number
    // set it apart.
    auto* next = new CPage(page.GetOwnerScore(), page.GetPageIndex() + piece, page.GetFirstMeasure());
    next->SetContentRect(content);
    next->SetMeasures(page.GetFirstMeasure(), page.GetMeasureCount());
    next->SetPagePiece(piece);
    LONG reserved = 0;
    if (state.hooks) {
        // The texts are built before the heading and footer room is measured, and both rooms are
        // set before the caller reads the page's systems height.
        state.hooks->RebuildPageTexts(*next, true, state.dc);
        reserved = std::max<LONG>(0, state.hooks->GetHeadingRoom(*next, true, state.dc));
    }
    next->SetReservedTop(reserved);
    next->SetReservedBottom(next->GetFooterRoom(state.dc));
    next->m_needsLayout = false;
    return next;
}

// For each staff, the first staff of the brace it stands in (one instrument,
// a piano's two hands): a page does not begin inside it. Itself otherwise.
std::vector<LONG> ContinuationBraceStarts(const CSystem& system) {
    // A brace over staves 2 and 3 of four gives 0, 1, 2, 2.
    std::vector<LONG> starts(system.GetStaves().size());
    for (size_t k = 0; k < starts.size(); ++k) starts[k] = LONG(k);
    if (const CBracketList* brackets = system.GetBrackets())
        for (const CBracket* bracket : brackets->GetBrackets()) {
            if (bracket->GetType() != kBrace) continue;
            const LONG first = system.GetStaffIndex(system.FindStaffOfTrack(bracket->GetFirstTrack()));
            const LONG last = system.GetStaffIndex(system.FindStaffOfTrack(bracket->GetLastTrack()));
            // Skips a brace whose first track has no staff here, or that spans fewer than two
            // staves.
            if (first < 0 || last <= first) continue;
            // Where braces overlap, the smallest start wins, so the outermost one is kept whole.
            for (LONG k = first + 1; k <= last; ++k) starts[size_t(k)] = std::min(starts[size_t(k)], first);
        }
    return starts;
}

std::vector<CPage*>& makeContinuationPages(CPage& page, bool keptPage, CPageLayoutState& state,
                                           const std::function<CRect()>& nextContent, std::vector<CPage*>& pages) {
    CSystem* system = page.GetLastSystem();
    if (!system || !page.GetOwnerScore()) return pages;
    if (keptPage) {
        for (LONG piece = 1; piece < system->GetPagePieceCount(); ++piece)
            pages.push_back(NewContinuationPage(page, piece, state, nextContent()));
        return pages;
    }
    // The earlier split is dropped first, so a system that now fits, or is not in page view, ends
    // up with no pieces.
    system->SetPagePieces({});
    if (!state.options || !state.options->pageView) return pages;
    CPoint origin;
    system->GetOffset(origin);
    std::vector<CSystem::SPagePiece> pieces{{0, 0}};
    // The limit is compared with shifted bottoms, so it is measured from the same origin as the
    // system's offset on its page.
    LONG limit = page.GetSystemsHeight();
    LONG pieceFirst = -1;  // the piece's first shown staff
    const auto& staves = system->GetStaves();
    const std::vector<LONG> braceStarts = ContinuationBraceStarts(*system);
    const auto topOf = [&](const CStaff* staff) { return origin.y + staff->GetTopLine() - staff->GetExtentAbove(); };
    for (size_t k = 0; k < staves.size(); ++k) {
        const CStaff* staff = staves[k];
        if (staff->IsHiddenInSystem()) continue;
        const LONG bottom = origin.y + staff->GetTopLine() + staff->GetExtentBelow();
        // Whole staves only: one taller than a page still gets a page. A
        // brace goes over whole to the next page when the page holds more.
        if (pieceFirst >= 0 && bottom - pieces.back().shift > limit) {
            LONG first = LONG(k);
            // A brace that starts the current piece cannot move as a whole, so it is split at this
            // staff. Otherwise the piece begins at the brace's first shown staff; setting first
            // also ends the loop, as b is then no longer below it.
            if (braceStarts[k] > pieceFirst)
                for (LONG b = braceStarts[k]; b < first; ++b)
                    if (!staves[size_t(b)]->IsHiddenInSystem()) first = b;
            CPage* next = NewContinuationPage(page, LONG(pieces.size()), state, nextContent());
            pages.push_back(next);
            // If the staff's top is at 950 and the new page reserves 50, the shift is 900: the
            // staff is drawn at 50, and a bottom at 1100 counts as 200 against the new limit.
            pieces.push_back({first, topOf(staves[size_t(first)]) - next->GetReservedTop()});
            limit = next->GetSystemsHeight();
            pieceFirst = first;
        }
        if (pieceFirst < 0) pieceFirst = LONG(k);
    }
    if (!pages.empty()) system->SetPagePieces(std::move(pieces));
    return pages;
}

}  // namespace

std::vector<CPage*> MakeContinuationPages(CPage& page, bool keptPage, CPageLayoutState& state,
                                          const std::function<CRect()>& nextContent) {
    // The vector lives outside the try block so that pages already made can be deleted when a
    // later step throws; the caller then receives none of them.
    std::vector<CPage*> pages;
    try {
        return makeContinuationPages(page, keptPage, state, nextContent, pages);
    } catch (...) {
        for (CPage* made : pages) made->DeleteHierarchy(false, true, 0, 0);
        throw;
    }
}

}  // namespace KE
