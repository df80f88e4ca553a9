/*
 * Compares two play orders by measure range and number alone; labels and instruction pointers are
 * ignored, so lists with different instruction objects can still match.
 */
#include "scrivel/song/PlayOrderList.h"

namespace KE {

bool CPlayOrderList::HasSameOrder(const CPlayOrderList& other) const {
    if (m_entries.size() != other.m_entries.size()) return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SPlayOrderEntry& a = m_entries[i];
        const SPlayOrderEntry& b = other.m_entries[i];
        if (a.first != b.first || a.last != b.last || a.number != b.number) return false;
    }
    return true;
}

}  // namespace KE
