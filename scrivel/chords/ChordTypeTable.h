#pragma once
// The chord types chord recognition chooses from: 27 fixed rows, each a
// family, a type within the family, the style flags it needs, its tone mask
// and its suffixes. Rows are searched in table order, so the order matters.
#include <array>
#include <cstdint>

namespace KE {

// Chord families of recognised chords.
enum : int {
    kChordFamilyMajor = 0,
    kChordFamilyMinor = 1,
    kChordFamilyDiminished = 2,
    kChordFamilyAugmented = 3,
    kChordFamilySuspended = 4,
    kChordFamilyNone = 5,
};
constexpr int kChordFamilyCount = 5;

// Style gate bits: which chord-style flag a row needs.
enum : uint16_t {
    kChordGateNinths = 0x1 | 0x2 | 0x4,
    kChordGateMajorSevenths = 0x8,
    kChordGateSixths = 0x10,
    kChordGateAugmented = 0x20,
    kChordGateSuspended = 0x40,
};

// Member roles of an interval: 0 not a member, 1 root, 2 third, 3 fourth,
// 4 diminished fifth, 5 fifth, 6 seventh, 7 major seventh, 8 ninth, 9 flat
// ninth, 10 sharp ninth, 11 sixth or thirteenth.
constexpr int kChordMemberRoleCount = 12;

struct ChordTypeEntry {
    int family;
    int type;
    uint16_t gate;
    // Bit i set when the interval of i semitones above the root is a member.
    uint16_t toneMask;
    // The spelling typed names are read with (progression rules).
    const char* suffix;
    // The spelling names are written with: it reads back through the
    // chord-symbol parser as this row's notes.
    const char* writtenSuffix;
    bool enabled;
    // Normalised member weights per interval; zero in the table, filled in
    // the copies of ActiveChordTypeList.
    std::array<float, 12> weights;
};

constexpr int kChordTypeCount = 27;
extern const std::array<ChordTypeEntry, kChordTypeCount> ChordTypeTable;

// The role of the interval (0..11, taken mod 12) in a chord of the family;
// 0 for a family outside 0..4.
int ChordMemberRole(int family, int interval);

// The default weight of each member role per family, the table the active
// chord types are normalised with.
extern const std::array<std::array<float, kChordMemberRoleCount>, kChordFamilyCount> DefaultChordMemberWeights;

}  // namespace KE
