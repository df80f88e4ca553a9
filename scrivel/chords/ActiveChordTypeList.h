#pragma once
// ActiveChordTypeList: the rows of ChordTypeTable a chord style allows, in
// table order, each with its member weights normalised.
#include <cstddef>
#include <vector>

#include "scrivel/chords/ChordTypeTable.h"

namespace KE {

class ChordStyle;

class ActiveChordTypeList {
public:
    ActiveChordTypeList() = default;
    explicit ActiveChordTypeList(const ChordStyle& style) { Build(style); }

    // Replaces the list with the rows the style's flags allow.
    void Build(const ChordStyle& style);
    void Clear() { m_entries.clear(); }

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const ChordTypeEntry& operator[](int index) const { return m_entries[static_cast<size_t>(index)]; }
    const std::vector<ChordTypeEntry>& GetEntries() const { return m_entries; }

    // Whether the style lets chord recognition choose the table's row.
    static bool IsRowEnabled(const ChordTypeEntry& row, const ChordStyle& style);
    // The row's member weights normalised by the default member weights.
    static std::array<float, 12> NormalisedWeights(const ChordTypeEntry& row);

private:
    std::vector<ChordTypeEntry> m_entries;
};

// The index of the first entry with the family and type; -1 when none.
int FindActiveChordType(const ActiveChordTypeList& list, int family, int type);

}  // namespace KE
