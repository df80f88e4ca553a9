#pragma once
// Filling one page with systems: systems of the old layout are moved over
// whole where nothing in them changed, the others are built from measures,
// until the page is full, a page break comes or the measures end; a system
// that does not fit goes back for the next page. Then the page is justified
// vertically.
#include "platform/core/Types.h"

namespace KE {

class CPage;
class CPageLayoutState;
class CSystem;

// CPage::FillWithSystems is defined with its helpers in PageFiller.cpp.

// An old system that can be moved onto a page as it is: it begins at the
// measure, is whole, holds no dirty measure and was laid out for the same
// width and indent.
CSystem* FindReusableSystem(CPageLayoutState& state, LONG measure, LONG indent, LONG contentWidth);

}  // namespace KE
