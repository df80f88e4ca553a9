#pragma once
// Pages that carry on a system too tall for its page (page view): the
// system's staves go on over as many pages as they need, each page starting
// with a whole staff; a page carries the headers and footers of its number.
#include <functional>
#include <vector>

#include "platform/core/Rect.h"
#include "platform/core/Types.h"

namespace KE {

class CPage;
class CPageLayoutState;

// The pages that follow the page (before it is appended) for the pieces of
// its last system after the first, to be appended after it; `nextContent`
// gives each its content rectangle. A new page's system is split where it
// runs past the page; a kept page's system keeps the pieces it has.
std::vector<CPage*> MakeContinuationPages(CPage& page, bool keptPage, CPageLayoutState& state,
                                          const std::function<CRect()>& nextContent);

}  // namespace KE
