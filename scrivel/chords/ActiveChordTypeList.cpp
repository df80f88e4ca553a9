/*
 * Filters the chord type table by a style's flags. Build walks the table once, asks IsRowEnabled
 * about each row and stores a copy of the accepted ones with weights from NormalisedWeights, so
 * entries keep table order and the table itself stays unchanged.
 */
#include "scrivel/chords/ActiveChordTypeList.h"

#include "scrivel/chords/ChordStyle.h"

namespace KE {

// The tests are independent vetoes: a row with several gate bits needs the flag of every one of
// them, and a row with no gate bits passes unless it is the minor seventh.
bool ActiveChordTypeList::IsRowEnabled(const ChordTypeEntry& row, const ChordStyle& style) {
    // The minor seventh counts as an extended chord although its gate is clear.
    if (!style.m_n9_11_13ths && ((row.gate & kChordGateNinths) || (row.family == kChordFamilyMinor && row.type == 5)))
        return false;
    if (!style.m_nMajor7ths && (row.gate & kChordGateMajorSevenths)) return false;
    if (!style.m_n6ths && (row.gate & kChordGateSixths)) return false;
    if (!style.m_nSus4 && (row.gate & kChordGateSuspended)) return false;
    if (!style.m_nAug && (row.gate & kChordGateAugmented)) return false;
    return true;
}

std::array<float, 12> ActiveChordTypeList::NormalisedWeights(const ChordTypeEntry& row) {
    std::array<float, 12> weights{};
    const auto& defaults = DefaultChordMemberWeights[static_cast<size_t>(row.family)];
    float sum = 0.0f;
    float basic = 0.0f;  // root, third, fourth and diminished fifth count twice
    for (int i = 0; i < 12; ++i) {
        if (!(row.toneMask & (1u << i))) continue;
        const int role = ChordMemberRole(row.family, i);
        const float w = defaults[static_cast<size_t>(role)];
        sum += w;
        if (role >= 1 && role <= 4) basic += w;
    }
    // Roles 1 to 4 count twice in the divisor but not in the result, so the weights need not add
    // up to 1. Three tones of default weight 1, two of them basic, give 3 + 2 = 5 and 0.2 each.
    const float total = sum + basic;
    // An empty tone mask or all-zero defaults would divide by zero; the weights stay 0 instead.
    if (total == 0.0f) return weights;
    for (int i = 0; i < 12; ++i)
        if (row.toneMask & (1u << i))
            weights[static_cast<size_t>(i)] = defaults[static_cast<size_t>(ChordMemberRole(row.family, i))] / total;
    return weights;
}

void ActiveChordTypeList::Build(const ChordStyle& style) {
    m_entries.clear();
    for (const ChordTypeEntry& row : ChordTypeTable) {
        if (!IsRowEnabled(row, style)) continue;
        ChordTypeEntry copy = row;
        copy.enabled = true;
        copy.weights = NormalisedWeights(row);
        m_entries.push_back(copy);
    }
}

int FindActiveChordType(const ActiveChordTypeList& list, int family, int type) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i].family == family && list[i].type == type) return i;
    return -1;
}

}  // namespace KE
