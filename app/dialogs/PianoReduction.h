#pragma once
// "Prepare Piano Reduction": chosen staves merged into one piano track, split
// into right and left hand, and a new part "Piano Reduction" showing just the
// braced hand staves while the other staves are silent in it. One undo step.
#include <vector>

namespace KE {
class CTrack;
}

namespace CX {

class CCantrixView;

class CPianoReduction {
public:
    static constexpr const char* kEditName = "Prepare Piano Reduction";
    static constexpr const char* kPartName = "Piano Reduction";

    // The command: the staff-merge dialog, then the reduction.
    static void Run(CCantrixView& view);
    // The reduction of the chosen staves (two or more) in its own edit;
    // false when refused or nothing was made. A failed hand split keeps the
    // merged "Piano" staff, as one undo step.
    static bool Reduce(CCantrixView& view, const std::vector<KE::CTrack*>& chosen);
};

}  // namespace CX
