/*
 * Fills and orders the records of the hand splitting; each new record takes over the cost of its
 * path so far.
 */
#include "scrivel/symbols/HandSplitNode.h"

namespace KE {

CHandSplitNode::CHandSplitNode(std::int32_t time, CTrackMeasureSlice* slice, std::uint8_t rightHighest,
                               std::uint8_t rightLowest, std::uint8_t leftHighest, std::uint8_t leftLowest,
                               std::int32_t rightNotes, std::int32_t leftNotes, std::int32_t rightStruck,
                               std::int32_t leftStruck, CHandSplitNode* predecessor)
    : m_time(time),
      m_slice(slice),
      m_cost(predecessor ? predecessor->m_cost : 0),
      m_predecessor(predecessor),
      m_rightHighest(rightHighest),
      m_rightLowest(rightLowest),
      m_leftHighest(leftHighest),
      m_leftLowest(leftLowest),
      m_rightNotes(rightNotes),
      m_leftNotes(leftNotes),
      m_rightStruck(rightStruck),
      m_leftStruck(leftStruck) {}

int CompareHandSplitNodes(const void* first, const void* second) {
    // The sort passes addresses of array slots, and each slot holds a pointer, hence the double
    // indirection.
    const CHandSplitNode* a = *static_cast<CHandSplitNode* const*>(first);
    const CHandSplitNode* b = *static_cast<CHandSplitNode* const*>(second);
    // Any nonzero flag counts alike. A flagged record of cost 90 comes before an unflagged one of
    // cost 10.
    const bool bestA = a->m_best != 0, bestB = b->m_best != 0;
    if (bestA != bestB) return bestA ? -1 : 1;
    // Comparing instead of subtracting keeps large costs from overflowing.
    if (a->m_cost < b->m_cost) return -1;
    if (a->m_cost > b->m_cost) return 1;
    return 0;
}

}  // namespace KE
