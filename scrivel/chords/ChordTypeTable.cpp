/*
 * Holds the fixed data behind chord recognition and one lookup into it. Each chord row pairs its
 * family, type and spellings with a bit mask of member intervals. A separate table turns an
 * interval into a member role for a family, and that role is in turn the column of the default
 * weight table, so family and role numbers must mean the same in both.
 */
#include "scrivel/chords/ChordTypeTable.h"

#include <cstddef>
#include <initializer_list>

namespace KE {

namespace {
// Sets bit i for each interval i, so Mask({0, 4, 7}) gives 1 + 16 + 128 = 0x91.
constexpr uint16_t Mask(std::initializer_list<int> intervals) {
    uint16_t mask = 0;
    for (int i : intervals) mask = static_cast<uint16_t>(mask | (1u << i));
    return mask;
}

constexpr ChordTypeEntry Row(int family, int type, uint16_t gate, uint16_t mask, const char* suffix,
                             const char* written) {
    return ChordTypeEntry{family, type, gate, mask, suffix, written, true, {}};
}

// Rows are families, columns are semitones above the root. One interval can change role with the
// family: 3 is the sharp ninth (10) in major but the third (2) in minor.
constexpr std::array<std::array<int, 12>, kChordFamilyCount> kRoles = {{
    {1, 9, 8, 10, 2, 0, 0, 5, 0, 11, 6, 7},
    {1, 9, 8, 2, 0, 0, 0, 5, 0, 11, 6, 7},
    {1, 0, 0, 2, 0, 0, 4, 0, 0, 6, 0, 0},
    {1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 6, 0},
    {1, 0, 0, 0, 0, 3, 0, 5, 0, 0, 6, 0},
}};
}  // namespace

// Every row has a type of its own, so that a chord found on one row is never
// named after another. The written suffixes differ from the typed ones where
// the chord-symbol parser would read the typed spelling as other notes.
const std::array<ChordTypeEntry, kChordTypeCount> ChordTypeTable = {{
    Row(0, 0, 0x0, Mask({0, 4, 7}), "", ""),
    Row(0, 3, 0x10, Mask({0, 4, 7, 9}), "6", "6"),
    Row(0, 4, 0x11, Mask({0, 2, 4, 7, 9}), "69", "69"),
    Row(0, 5, 0x0, Mask({0, 4, 7, 10}), "7", "7"),
    Row(0, 6, 0x1, Mask({0, 2, 4, 7, 10}), "79", "79"),
    Row(0, 7, 0x1, Mask({0, 2, 4, 7}), "9", "add9"),
    Row(0, 8, 0x1, Mask({0, 1, 4, 7, 10}), "7b9", "7b9"),
    Row(0, 9, 0x1, Mask({0, 3, 4, 7, 10}), "7#9", "7#9"),
    Row(0, 10, 0x8, Mask({0, 4, 7, 11}), "ma7", "ma7"),
    Row(0, 11, 0x9, Mask({0, 2, 4, 7, 11}), "ma79", "ma79"),
    Row(0, 12, 0xd, Mask({0, 2, 4, 7, 9, 11}), "ma13", "ma9(13)"),
    Row(0, 13, 0xc, Mask({0, 4, 7, 9, 11}), "ma13", "ma13"),
    Row(1, 0, 0x0, Mask({0, 3, 7}), "m", "m"),
    Row(1, 5, 0x0, Mask({0, 3, 7, 10}), "m7", "m7"),
    Row(1, 6, 0x1, Mask({0, 2, 3, 7, 10}), "m79", "m79"),
    Row(1, 7, 0x1, Mask({0, 2, 3, 7}), "m9", "madd9"),
    Row(1, 10, 0x8, Mask({0, 3, 7, 11}), "mMa7", "mMa7"),
    Row(1, 11, 0x9, Mask({0, 2, 3, 7, 11}), "mMa79", "mMa79"),
    Row(2, 0, 0x0, Mask({0, 3, 6}), "dim", "dim"),
    Row(2, 3, 0x0, Mask({0, 3, 6, 9}), "dim7", "dim7"),
    Row(2, 5, 0x0, Mask({0, 3, 6, 10}), "m7b5", "m7b5"),
    Row(2, 10, 0x8, Mask({0, 3, 6, 11}), "mMa7b5", "mMa7b5"),
    Row(3, 0, 0x20, Mask({0, 4, 8}), "aug", "aug"),
    Row(3, 5, 0x20, Mask({0, 4, 8, 10}), "7s5", "aug7"),
    Row(3, 6, 0x21, Mask({0, 2, 4, 8, 10}), "9s5", "aug9"),
    Row(4, 1, 0x40, Mask({0, 5, 7, 10}), "sus47", "sus47"),
    Row(4, 2, 0x41, Mask({0, 2, 5, 7, 10}), "sus479", "sus479"),
}};

// Indexed by family, then by role. Column 0 is zero in each row, so an interval without a role has
// no default weight.
const std::array<std::array<float, kChordMemberRoleCount>, kChordFamilyCount> DefaultChordMemberWeights = {{
    {0.0f, 1.0f, 0.6f, 0.0f, 0.0f, 0.8f, 0.5f, 0.35f, 0.25f, 0.2f, 0.2f, 0.15f},
    {0.0f, 1.0f, 0.6f, 0.0f, 0.0f, 0.8f, 0.5f, 0.35f, 0.25f, 0.2f, 0.2f, 0.15f},
    {0.0f, 1.0f, 0.6f, 0.0f, 0.8f, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.6f, 0.0f, 0.0f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.6f, 0.6f, 0.0f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
}};

int ChordMemberRole(int family, int interval) {
    if (family < 0 || family >= kChordFamilyCount) return 0;
    // The remainder keeps the sign of a negative interval, so 12 is added before the second
    // modulo: -3 becomes 9, and 14 becomes 2.
    const int i = ((interval % 12) + 12) % 12;
    return kRoles[static_cast<size_t>(family)][static_cast<size_t>(i)];
}

}  // namespace KE
