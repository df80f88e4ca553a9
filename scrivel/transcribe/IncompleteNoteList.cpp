#include "scrivel/transcribe/IncompleteNoteList.h"

#include <algorithm>

#include "scrivel/transcribe/WrittenSegment.h"

namespace KE {

CWrittenSegment* CIncompleteNoteList::Add(CWrittenSegment* piece) {
    const int pitch = piece->GetPitch();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const int p = (*it)->GetPitch();
        if (p == pitch) {
            CWrittenSegment* found = *it;
            m_entries.erase(it);
            return found;
        }
        if (p < pitch) {
            m_entries.insert(it, piece);
            return piece;
        }
    }
    m_entries.push_back(piece);
    return piece;
}

// The entries are highest first, one per pitch: an entry is searched by its
// pitch, so a chord of many notes is not walked once per note.
std::vector<CWrittenSegment*>::const_iterator CIncompleteNoteList::find(const CWrittenSegment* piece) const {
    const int pitch = piece->GetPitch();
    const auto it = std::partition_point(m_entries.begin(), m_entries.end(),
                                         [&](const CWrittenSegment* p) { return p->GetPitch() > pitch; });
    return it != m_entries.end() && *it == piece ? it : m_entries.end();
}

void CIncompleteNoteList::Remove(CWrittenSegment* piece) {
    const auto it = find(piece);
    if (it != m_entries.end()) m_entries.erase(it);
}

// The new piece is of the same note, so it keeps the old one's place.
void CIncompleteNoteList::Replace(CWrittenSegment* old, CWrittenSegment* piece) {
    const auto it = find(old);
    if (it != m_entries.end()) m_entries[size_t(it - m_entries.begin())] = piece;
}

bool CIncompleteNoteList::Contains(const CWrittenSegment* piece) const { return find(piece) != m_entries.end(); }

}  // namespace KE
