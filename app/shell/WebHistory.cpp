/*
 * Addresses enter at the front and surplus ones leave at the tail, so an older duplicate may stay.
 */
#include "app/shell/WebHistory.h"

namespace CX {

bool CWebHistory::Add(const QString& address) {
    if (!m_entries.isEmpty() && m_entries.front() == address) return false;
    m_entries.prepend(address);
    while (m_entries.size() > kMaxEntries) m_entries.removeLast();
    return true;
}

}  // namespace CX
