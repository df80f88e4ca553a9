/*
 * Fills, clears, copies and archives the switches of the filter. A new filter shows everything.
 * SerializeForVersion writes the switches as single bytes in a fixed order, which the reading
 * branch must mirror while it passes over what older song files lack.
 */
#include "scrivel/events/EventListFilter.h"

#include <algorithm>

namespace KE {

IMPLEMENT_SERIAL(CEventListFilter, CObject, VERSIONABLE_SCHEMA | 600)

CEventListFilter::CEventListFilter() {
    std::fill(std::begin(m_flags), std::end(m_flags), 1);
    std::fill(std::begin(m_controllers), std::end(m_controllers), 1);
}

void CEventListFilter::ClearAll() {
    std::fill(std::begin(m_flags), std::end(m_flags), 0);
    std::fill(std::begin(m_controllers), std::end(m_controllers), 0);
}

void CEventListFilter::CopyFilter(const CEventListFilter& other) {
    std::copy(std::begin(other.m_flags), std::end(other.m_flags), std::begin(m_flags));
    std::copy(std::begin(other.m_controllers), std::end(other.m_controllers), std::begin(m_controllers));
}

void CEventListFilter::SerializeForVersion(CArchive& ar, int fileVersion) {
    static const int kOrder[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    if (ar.IsStoring()) {
        for (int f : kOrder) ar << BYTE(m_flags[f]);
        // Flags 14, 8 and 9 follow the kOrder ones because they joined the format later. The
        // layout written here takes 11 + 3 + 128 = 142 bytes.
        ar << BYTE(m_flags[14]) << BYTE(m_flags[8]) << BYTE(m_flags[9]);
        for (std::int32_t c : m_controllers) ar << BYTE(c);
        return;
    }
    for (int f : kOrder) m_flags[f] = ar.ReadByte();
    if (fileVersion >= 507)
        m_flags[14] = ar.ReadByte();
    else
        m_flags[14] = 1;
    if (fileVersion >= 511) {
        m_flags[8] = ar.ReadByte();
        m_flags[9] = ar.ReadByte();
    }
    for (std::int32_t& c : m_controllers) c = ar.ReadByte();
}

}  // namespace KE
