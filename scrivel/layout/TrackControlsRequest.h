#pragma once
// What the window view's layout asks the host (request 13) while the track
// controls are shown: the room they take at the left of the systems and
// their height, in the context's logical units. Answered on the layout
// worker's thread.
#include "platform/core/Types.h"

namespace KE {

class CLayoutDC;
class CStaffArrangement;

struct CTrackControlsRequest {
    CStaffArrangement* part = nullptr;
    CLayoutDC* dc = nullptr;
    LONG reserved = 0;
    LONG width = 0;
    LONG reserved2 = 0;
    LONG height = 0;
};

}  // namespace KE
