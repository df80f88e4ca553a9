#pragma once
// CHandSplitNode: the work record of the hand splitting of a keyboard staff:
// one division of one slice's notes between the right and the left hand,
// linked to the record of the previous slice on the same path and carrying
// the path's cumulative cost. CompareHandSplitNodes orders a slice's records
// for an array sort: flagged (cheapest of their division) first, then by cost.
#include <cstdint>

namespace KE {

class CTrackMeasureSlice;

class CHandSplitNode {
public:
    // Stores the values; the cost starts as the predecessor's (0 without one).
    // Nothing is allocated or linked: the predecessor's count stays.
    CHandSplitNode(std::int32_t time, CTrackMeasureSlice* slice, std::uint8_t rightHighest, std::uint8_t rightLowest,
                   std::uint8_t leftHighest, std::uint8_t leftLowest, std::int32_t rightNotes, std::int32_t leftNotes,
                   std::int32_t rightStruck, std::int32_t leftStruck, CHandSplitNode* predecessor);

    std::int32_t m_time;
    CTrackMeasureSlice* m_slice;
    std::int32_t m_cost;
    std::uint32_t m_best = 0;
    CHandSplitNode* m_predecessor;
    std::int32_t m_successors = 0;
    std::uint8_t m_rightHighest;
    std::uint8_t m_rightLowest;
    std::uint8_t m_leftHighest;
    std::uint8_t m_leftLowest;
    std::int32_t m_rightNotes;
    std::int32_t m_leftNotes;
    std::int32_t m_rightStruck;
    std::int32_t m_leftStruck;
};

// Three-way comparison of two slots of an array of record pointers: -1 when
// the first is to come first, 1 when after, 0 when equal in the order.
int CompareHandSplitNodes(const void* first, const void* second);

}  // namespace KE
