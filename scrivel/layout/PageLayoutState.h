#pragma once
// CPageLayoutState: what one re-pagination run carries from page to page:
// the score and its part, the measuring context, the options and hooks, the
// old layout it takes measures from, and the values it measured once.
#include <set>

#include "platform/core/Types.h"
#include "scrivel/layout/OldLayoutIndex.h"

namespace KE {

class CConductor;
class CLayoutDC;
class CLayoutHooks;
class CPage;
class CRepaginationJob;
class CScore;
class CSystem;
class CSong;
class CStaffArrangement;
struct CRepaginationOptions;

// A system's layout flag: built as the last system of its run, justified and
// barred as the song's end, so that it cannot stand where more measures follow.
constexpr LONG kSystemEndsLayout = 0x1;

class CPageLayoutState {
public:
    CScore* score = nullptr;
    // Null when pages are laid out outside a worker run (tests).
    CRepaginationJob* job = nullptr;
    CSong* song = nullptr;
    CStaffArrangement* part = nullptr;
    CConductor* conductor = nullptr;
    CLayoutDC* dc = nullptr;
    const CRepaginationOptions* options = nullptr;
    CLayoutHooks* hooks = nullptr;
    COldLayoutIndex old;

    LONG lastMeasure = -1;
    LONG percent = 100;
    LONG systemGap = 96;
    LONG longNamesWidth = 0;
    LONG shortNamesWidth = 0;
    // Window view: the room the host's track controls take before every system.
    LONG controlsWidth = 0;
    // The conductor measure whose brackets the systems show, -1 for none.
    LONG bracketSource = -1;
    // The number the next drawn adjustment barline of the run gets.
    LONG adjustmentBarlineNumber = 1;
    // Whether the last built system continued pieces of the system before it.
    bool continuedSpans = false;
    // A system built for a page it did not fit on, detached and still holding
    // its measures, for the next page to take whole when it starts there.
    CSystem* overflow = nullptr;

    CPageLayoutState() = default;
    CPageLayoutState(const CPageLayoutState&) = delete;
    CPageLayoutState& operator=(const CPageLayoutState&) = delete;
    ~CPageLayoutState();
    // Gives a detached system's measures back to the old layout and deletes it.
    void DiscardSystem(CSystem& system);
    // The same for the overflow system, if any.
    void DiscardOverflow();

    // Names mode of a system: 0 long names, 1 short names, 2 none.
    LONG NamesMode(bool firstOfSong) const;
    LONG NamesWidth(LONG mode) const { return mode == 0 ? longNamesWidth : (mode == 1 ? shortNamesWidth : 0); }
    LONG Indent(LONG namesWidth, bool firstOnPage, bool firstOfSong) const;
    // The conductor measure's layout state; -1 when it has none.
    int LayoutState(LONG measure) const;
    // Before an old page is touched: waits while the user interface uses it.
    void TouchOldPage(CPage* page);

private:
    std::set<CPage*> m_touched;
};

}  // namespace KE
