#pragma once
// The pieces whose notes still sound past the point the duration pass has
// reached, highest pitch first; at most one per pitch.
#include <vector>

namespace KE {

struct CWrittenSegment;

class CIncompleteNoteList {
public:
    // An entry of the same pitch met before any lower one leaves the list and
    // is returned (the piece is then not added); otherwise the piece goes in
    // before the first entry of a lower pitch and is returned.
    CWrittenSegment* Add(CWrittenSegment* piece);
    void Remove(CWrittenSegment* piece);
    // The new piece must be of the old one's note.
    void Replace(CWrittenSegment* old, CWrittenSegment* piece);
    bool Contains(const CWrittenSegment* piece) const;
    const std::vector<CWrittenSegment*>& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    std::vector<CWrittenSegment*>::const_iterator find(const CWrittenSegment* piece) const;

    std::vector<CWrittenSegment*> m_entries;
};

}  // namespace KE
