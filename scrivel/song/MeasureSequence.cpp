/*
 * Flattens the conductor's play order into one element per measure played and finds a given pass
 * through a measure.
 */
#include "scrivel/song/MeasureSequence.h"

#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/PlayOrderList.h"

namespace KE {

void CMeasureSequence::Build(CConductor* conductor, int chain) {
    // Replaces the earlier sequence, so pointers got from FindOccurrence no longer hold.
    m_elements.clear();
    CPlayOrderList order;
    conductor->BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, chain);
    for (const SPlayOrderEntry& e : order.GetEntries()) {
        const int continuation = e.instruction ? e.instruction->GetContinuation() : 0;
        for (int m = e.first; m <= e.last; ++m) m_elements.push_back({m, e.number, e.last, continuation});
    }
}

const SMeasureSequenceElement* CMeasureSequence::FindOccurrence(int measure, int n) const {
    const SMeasureSequenceElement* found = nullptr;
    for (const SMeasureSequenceElement& e : m_elements) {
        if (e.measure != measure) continue;
        found = &e;
        // With measures 0, 1, 0, 1, 2 played, measure 1 and n = 1 give the fourth element; n = 5
        // falls back to it too.
        if (n-- <= 0) return found;
    }
    if (found) return found;
    return m_elements.empty() ? nullptr : &m_elements.front();
}

}  // namespace KE
