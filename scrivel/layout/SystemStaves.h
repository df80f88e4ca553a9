#pragma once
// Which of the part's shown staves a printed page can show any of. However
// tightly the staves of a system stack, each one takes at least the room the
// part keeps above and below it and its own lines; a staff whose highest
// point cannot come above the page's foot is never seen, and page output
// need neither engrave nor lay it out.
#include <memory>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CConductor;
class CLayoutDC;
class CSong;
class CStaffArrangement;
class CStaffDescription;

using CShownStaffList = std::vector<CStaffDescription*>;

// The descriptions the part shows, in its order.
CShownStaffList ShownStaffDescriptions(CStaffArrangement* part);

// How many of the shown staves (from the first) a page of that height may
// show some of; all of them when the user set staff distances or system
// offsets, which may bring staves nearer than stacking does, or without a
// page height. A staff the song may hide while it rests takes no room. A
// braced pair cut between its staves is kept whole.
size_t CountStavesReachingPage(const CShownStaffList& shown, const CSong* song, CStaffArrangement* part,
                               CConductor* conductor, CLayoutDC& dc, LONG pageHeight);

}  // namespace KE
