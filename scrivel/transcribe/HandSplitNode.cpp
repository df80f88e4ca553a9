/*
 * Makes the records that chain a path's divisions and ranks them, so that sorting a generation
 * puts those to keep first.
 */
#include "scrivel/transcribe/HandSplitNode.h"

namespace KE {

// The cost starts from the predecessor's, or 0; the caller must raise the predecessor's
// successorCount, or Release frees it too early.
CHandSplitNode::CHandSplitNode(std::int32_t time, const CWrittenSlice* slice, std::uint8_t rightHigh,
                               std::uint8_t rightLow, std::uint8_t leftHigh, std::uint8_t leftLow,
                               std::int32_t rightCount, std::int32_t leftCount, std::int32_t rightStruck,
                               std::int32_t leftStruck, CHandSplitNode* predecessor)
    : time(time),
      slice(slice),
      cost(predecessor ? predecessor->cost : 0),
      predecessor(predecessor),
      rightHigh(rightHigh),
      rightLow(rightLow),
      leftHigh(leftHigh),
      leftLow(leftLow),
      rightCount(rightCount),
      leftCount(leftCount),
      rightStruck(rightStruck),
      leftStruck(leftStruck) {}

int CompareHandSplitNodes(const CHandSplitNode* const* first, const CHandSplitNode* const* second) {
    const CHandSplitNode* a = *first;
    const CHandSplitNode* b = *second;
    // The flag outranks cost: a flagged 900 sorts before an unflagged 300.
    if (a->best && !b->best) return -1;
    if (!a->best && b->best) return 1;
    if (a->cost < b->cost) return -1;
    if (a->cost > b->cost) return 1;
    // Ties give 0, keeping the order strict as std::sort needs.
    return 0;
}

}  // namespace KE
