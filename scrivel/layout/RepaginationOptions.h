#pragma once
// What the starter of a re-pagination run chooses: the view (printed pages or
// a window), grey drawing, whether every page must be rebuilt, extra indents
// and the least staff height and horizontal space.
#include "platform/core/Types.h"
#include "scrivel/layout/StandardSpace.h"

namespace KE {

struct CRepaginationOptions {
    // Printed pages (page view and printing); false for the window view.
    bool pageView = true;
    // Every object drawn grey (state 512), or every object but the page texts.
    bool greyAll = false;
    bool greyAllButPageTexts = false;
    // The page or window size changed: no old page or system is kept.
    bool sizeChanged = false;
    // Extra indent of every system, of a page's first system and of the song's first system.
    LONG indentEvery = 0;
    LONG indentFirstOnPage = 0;
    LONG indentFirstOfSong = 0;
    // The least height of a staff (0 for none).
    LONG minimumStaffHeight = 0;
    // A lower bound of space per tick; window view only.
    CMinimumSpace minimumSpace;
};

}  // namespace KE
