/*
 * Owns a system's brackets and sets how far left each is drawn, so that nested groups stand side
 * by side and successive groups share a position.
 */
#include "scrivel/layout/BracketList.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

CBracketList::~CBracketList() {
    std::vector<CBracket*> brackets;
    // The list is emptied before any bracket is deleted, so it never holds a pointer to one
    // already gone.
    brackets.swap(m_brackets);
    for (CBracket* b : brackets) b->DeleteHierarchy(false, true, 0, 0);
}

void CBracketList::Remove(CBracket* bracket) {
    auto it = std::find(m_brackets.begin(), m_brackets.end(), bracket);
    if (it == m_brackets.end()) KE_INTERNAL_ERROR();
    m_brackets.erase(it);
}

// Without a part no group can be told to end before another, so every bracket steps further out.
LONG CBracketList::LayoutBrackets(const CStaffArrangement* part, CLayoutDC* dc) {
    if (m_brackets.empty()) return 0;
    std::vector<CBracket*> open;
    LONG s = 0, least = 0;
    auto width = [&](CBracket* b) {
        LONG w = b->GetType() == kSquareBracket ? dc->GetBracketOffset() : dc->GetBraceOffset();
        return w - dc->GetBracketOverlap();
    };
    // With both widths -10, a group over tracks 1-4 gets -10 and one over 1-2 gets -20; a third
    // over 3-4 first closes the second, which gives back its -10, and lands at -20 too.
    for (CBracket* b : m_brackets) {
        for (auto it = open.begin(); it != open.end();) {
            CBracket* o = *it;
            bool before = part && part->IsTrackBefore(o->GetLastTrack(), b->GetFirstTrack());
            bool after = part && part->IsTrackBefore(b->GetLastTrack(), o->GetFirstTrack());
            if (before || after) {
                s -= width(o);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        open.push_back(b);
        s += width(b);
        b->SetXOffset(s);
        least = std::min(least, s);
    }
    return least;
}

}  // namespace KE
