#pragma once
// One candidate division of one chord between the hands in the hand split's
// search: linked to the division of the previous chord on the same path and
// carrying the path's cost. A plain record: it allocates and links nothing.
#include <cstdint>

namespace KE {

class CWrittenSlice;

class CHandSplitNode {
public:
    CHandSplitNode(std::int32_t time, const CWrittenSlice* slice, std::uint8_t rightHigh, std::uint8_t rightLow,
                   std::uint8_t leftHigh, std::uint8_t leftLow, std::int32_t rightCount, std::int32_t leftCount,
                   std::int32_t rightStruck, std::int32_t leftStruck, CHandSplitNode* predecessor);

    std::int32_t time;                // the chord's time in milliseconds
    const CWrittenSlice* slice;       // the chord (not owned)
    std::int32_t cost;                // the path's cost up to and including this division
    std::int32_t best = 0;            // cheapest continuation of the paths by this division
    CHandSplitNode* predecessor;      // the previous chord's division on the path
    std::int32_t successorCount = 0;  // divisions that name this one as predecessor
    // Pitch bounds of each hand (0 when the hand has no note): the right hand
    // holds the notes at or above rightLow.
    std::uint8_t rightHigh, rightLow, leftHigh, leftLow;
    std::int32_t rightCount, leftCount;
    // Notes struck at this chord (not held over from an earlier one).
    std::int32_t rightStruck, leftStruck;
    // The search's note of the leap costs of the chord being divided against
    // the path up to this division (the paths through it share them): that
    // chord, and the place of the sums in the chord's own store.
    const CWrittenSlice* leapsFor = nullptr;
    std::int32_t leapSums = -1;
    // The chord's place in the search's order of chords.
    std::int32_t chordIndex = 0;
};

// The ordering of a generation: divisions flagged best first, then by cost.
// Takes two slots of an array of node pointers; -1, 0 or 1.
int CompareHandSplitNodes(const CHandSplitNode* const* first, const CHandSplitNode* const* second);

}  // namespace KE
