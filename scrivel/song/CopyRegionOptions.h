#pragma once
// The choices of a track region copy, and the pieces a copy is cut into: each
// segment lies within one source measure and within one destination measure.
#include "scrivel/foundation/Location.h"

namespace KE {

struct SCopyRegionOptions {
    bool segmentCopy = false;
    bool copyClefs = true;
    bool copyKeys = true;
    // Every destination measure takes clef and key, not only those a segment starts.
    bool clefsEverywhere = false;
    // The lyric verse to copy (the pass of a written-out repeat); negative for all.
    int verse = -1;
    // Spanning objects starting at this tick offset within their measure stay behind; 0 for none.
    long skipOffset = 0;
    // Value events pasted as a ramp.
    bool ramp = true;
};

struct SCopySegment {
    CLocation sourceStart, sourceEnd;
    CLocation destinationStart, destinationEnd;
};

}  // namespace KE
