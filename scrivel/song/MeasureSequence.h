#pragma once
// The measures of a song in play order, one element per measure played, as
// playback walks them.
#include <cstddef>
#include <vector>

namespace KE {

class CConductor;

struct SMeasureSequenceElement {
    int measure = 0;
    // The number of the segment's entry in the play order.
    int number = 0;
    // Last measure of the segment the measure is played in.
    int segmentLast = 0;
    // Continuation of the instruction that closes the segment, 0 without one.
    int continuation = 0;
};

class CMeasureSequence {
public:
    // Walks the chosen chain (active or compiled) of the conductor.
    void Build(CConductor* conductor, int chain);
    // The (n + 1)-th occurrence of the measure; with fewer, the last one
    // found; with none, the first element (null for an empty sequence).
    const SMeasureSequenceElement* FindOccurrence(int measure, int n) const;

    int GetCount() const { return static_cast<int>(m_elements.size()); }
    const SMeasureSequenceElement& GetAt(int index) const { return m_elements.at(static_cast<std::size_t>(index)); }
    const std::vector<SMeasureSequenceElement>& GetElements() const { return m_elements; }

private:
    std::vector<SMeasureSequenceElement> m_elements;
};

}  // namespace KE
