#pragma once
// Placement of the row between two staves (the lowest row below a staff, where
// dynamics meant for both staves of a pair stand): once the page is justified
// and the staves have their final distances, the row moves down so that its
// objects stand midway between the staff above and the staff below, yet keep
// clear of what the lower staff holds.
#include "platform/core/Types.h"

namespace KE {

class CLayoutDC;
class CPage;
class CSystem;

// The least room kept between the row's objects and the lower staff's content.
constexpr LONG kBetweenStavesClearance = 64;

// Every staff of the page's systems that has a shown staff below it gets its
// between-staves offset (0 when its row holds nothing).
void PlaceLyricLines(CPage& page, CLayoutDC* dc);
void PlaceLyricLines(CSystem& system, CLayoutDC* dc);

}  // namespace KE
