#pragma once
// What a grace note entered in the note tool's grace entry gets: the
// grace-note tool keeps these and the note tool reads them when it adds.

namespace CX {

struct SGraceEntrySettings {
    int duration = 60;  // ticks of the grace note's written value
    int tuplet = 0;
    // Time taken from the note on the right (on the beat), else from the left.
    bool borrowRight = false;
    bool slur = false;
    int stem = 3;  // 1 up, 2 down, 3 automatic
    int slash = 1;
};

}  // namespace CX
