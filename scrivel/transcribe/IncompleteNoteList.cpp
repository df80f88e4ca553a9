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

void CIncompleteNoteList::Remove(CWrittenSegment* piece) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), piece), m_entries.end());
}

void CIncompleteNoteList::Replace(CWrittenSegment* old, CWrittenSegment* piece) {
    std::replace(m_entries.begin(), m_entries.end(), old, piece);
}

bool CIncompleteNoteList::Contains(const CWrittenSegment* piece) const {
    return std::find(m_entries.begin(), m_entries.end(), piece) != m_entries.end();
}

}  // namespace KE
