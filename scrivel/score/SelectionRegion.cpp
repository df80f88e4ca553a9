/*
 * Answers voice questions about a region and sets its voice flags; the flags add up, so SetVoice
 * called with 1 and then 2 leaves both m_upper and m_lower set.
 */
#include "scrivel/score/SelectionRegion.h"

namespace KE {

bool CSelectionRegion::HoldsVoiceOtherThan(LONG voice) const {
    switch (voice) {
    case 0:
        return m_upper || m_lower;
    case 1:
        return m_single || m_lower;
    case 2:
        return m_single || m_upper;
    default:
        return false;
    }
}

bool CSelectionRegion::HasSameVoices(const CSelectionRegion& other) const {
    return m_single == other.m_single && m_upper == other.m_upper && m_lower == other.m_lower;
}

void CSelectionRegion::SetVoice(LONG voice) {
    if (voice == 0) m_single = 1;
    if (voice == 1) m_upper = 1;
    if (voice == 2) m_lower = 1;
}

}  // namespace KE
