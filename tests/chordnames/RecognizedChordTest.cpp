/*
 * Checks that chord names are read and written consistently. ParseName turns text into root,
 * family, type and tone mask; FormatName goes back to text from root, family and type, using the
 * suffixes of the active chord types. A tone mask has one bit per semitone above the root, so a
 * major triad is 1 + 16 + 128 = 145. The last test joins the two sides: it writes the table's rows
 * on all twelve roots, lets CChordNameFormat parse the text, and compares the notes through
 * StructureMask.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/chords/ActiveChordTypeList.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/RecognizedChord.h"

using namespace KE;

namespace {

// Intervals past the octave fold back, so 14 sets bit 2. They must not be negative, since the
// remainder would then be a negative shift.
uint16_t MaskOf(std::initializer_list<int> intervals) {
    uint16_t mask = 0;
    for (int i : intervals) mask = static_cast<uint16_t>(mask | (1u << (i % 12)));
    return mask;
}

// The pitch classes (relative to the root) of the notes the chord-symbol
// voicing builds from a structure: the quality's members, then the fifth
// field and the extensions.
uint16_t StructureMask(const CChordNameFormat& f) {
    // Indexed by m_nQuality, so the rows must stay in the order of its values. A value past the
    // last row throws from at() instead of reading beyond the table.
    static const std::vector<std::vector<int>> kMembers = {
        {0, 4, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 4, 7, 9}, {0, 3, 7}, {0, 3, 7, 10}, {0, 3, 7, 11},
        {0, 3, 6}, {0, 3, 6, 9},  {0, 3, 6, 10}, {0, 4, 8},    {0, 5, 7}, {0, 5, 7, 10},
    };
    uint16_t mask = 0;
    for (int i : kMembers.at(static_cast<size_t>(f.m_nQuality))) mask = static_cast<uint16_t>(mask | (1u << i));
    auto set = [&](int i) { mask = static_cast<uint16_t>(mask | (1u << i)); };
    auto clear = [&](int i) { mask = static_cast<uint16_t>(mask & ~(1u << i)); };
    // The fifth field is applied after the quality because it may take away members the quality
    // set: 1 drops both thirds, 2 lowers the fifth and 3 raises it. Values other than 0 to 3 leave
    // the quality's own fifth alone.
    switch (f.m_nFifth) {
    case 0:
        set(7);
        break;
    case 1:
        clear(4);
        clear(3);
        break;
    case 2:
        clear(7);
        set(6);
        break;
    case 3:
        clear(7);
        set(8);
        break;
    }
    // Index 1 is the natural extension, 2 the lowered and 3 the raised one; the -1 at index 0 is
    // kept from use by the tests below. Extensions come last, since a raised ninth sets bit 3,
    // which a fifth field of 1 would clear.
    static const int kNinth[] = {-1, 2, 1, 3}, kEleventh[] = {-1, 5, 4, 6}, kThirteenth[] = {-1, 9, 8, 10};
    if (f.m_nNinth) set(kNinth[f.m_nNinth]);
    if (f.m_nEleventh) set(kEleventh[f.m_nEleventh]);
    if (f.m_nThirteenth) set(kThirteenth[f.m_nThirteenth]);
    return mask;
}

ChordStyle AllTypes() { return ChordStyle("All", 1, 1, 1, 1, 1); }

}  // namespace

// Expected masks are relative to the chord's own root: 1169 for "G7" is 1 + 16 + 128 + 1024, bits
// 0, 4, 7 and 10, whatever the root.
TEST(RecognizedChordName, ReadsRootsAndTableSuffixes) {
    struct Case {
        const char* name;
        int root, family, type;
        uint16_t mask;
    } cases[] = {
        {"G7", 7, 0, 5, 1169},
        {"Bbm", 10, 1, 0, MaskOf({0, 3, 7})},
        {"C", 0, 0, 0, 145},
        {"C#", 1, 0, 0, 145},
        {"C7#9", 0, 0, 9, MaskOf({0, 3, 4, 7, 10})},
        {"Dbma7", 1, 0, 10, MaskOf({0, 4, 7, 11})},
        {"A#sus47", 10, 4, 1, MaskOf({0, 5, 7, 10})},
        {"E7s5", 4, 3, 5, MaskOf({0, 4, 8, 10})},
        {"Fm7b5", 5, 2, 5, MaskOf({0, 3, 6, 10})},
        // The first of the two "ma13" rows wins.
        {"Gma13", 7, 0, 12, MaskOf({0, 2, 4, 7, 9, 11})},
        // Case folds, but never between "m" and "M".
        {"CSUS47", 0, 4, 1, MaskOf({0, 5, 7, 10})},
        {"CmMA7", 0, 1, 10, MaskOf({0, 3, 7, 11})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecognizedChord chord;
        std::string message;
        ASSERT_TRUE(chord.ParseName(c.name, message)) << message;
        EXPECT_EQ(chord.m_nRoot, c.root);
        EXPECT_EQ(chord.m_nFamily, c.family);
        EXPECT_EQ(chord.m_nType, c.type);
        EXPECT_EQ(chord.m_wToneMask, c.mask);
    }
}

TEST(RecognizedChordName, RefusesWithTheMessageAndKeepsTheChord) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"", "Chord name is empty."},
        {"Cb", "Root 'Cb' cannot be interpreted in chord name: Cb"},
        {"E#7", "Root 'E#' cannot be interpreted in chord name: E#7"},
        {"H7", "Root 'H' cannot be interpreted in chord name: H7"},
        {"c", "Root 'c' cannot be interpreted in chord name: c"},
        {"C7(#9)", "Chord type and/or extension '7(#9)' cannot be interpreted in chord name: C7(#9)"},
        // The major seventh is not the minor seventh "m7".
        {"CM7", "Chord type and/or extension 'M7' cannot be interpreted in chord name: CM7"},
        {"CMA7", "Chord type and/or extension 'MA7' cannot be interpreted in chord name: CMA7"},
        {"CDIM", "Chord type and/or extension 'DIM' cannot be interpreted in chord name: CDIM"},
        {"Cmaj7", "Chord type and/or extension 'maj7' cannot be interpreted in chord name: Cmaj7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecognizedChord chord;
        // These values stand for an earlier result. In "C7(#9)" the root is good and the suffix is
        // not, so a parser that stored the root before checking the suffix would fail here.
        chord.m_nFamily = 1;
        chord.m_nType = 5;
        chord.m_nRoot = 9;
        chord.m_wToneMask = 77;
        std::string message;
        EXPECT_FALSE(chord.ParseName(c.name, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(chord.m_nFamily, 1);
        EXPECT_EQ(chord.m_nType, 5);
        EXPECT_EQ(chord.m_nRoot, 9);
        EXPECT_EQ(chord.m_wToneMask, 77);
    }
}

TEST(RecognizedChordName, RootNames) {
    const std::pair<const char*, int> reading[] = {
        {"C", 0},  {"B", 11}, {"Bb", 10}, {"A#", 10}, {"A", 9},  {"Ab", 8}, {"G#", 8}, {"G", 7},  {"Gb", 6},
        {"F#", 6}, {"F", 5},  {"E", 4},   {"Eb", 3},  {"D#", 3}, {"D", 2},  {"Db", 1}, {"C#", 1},
    };
    for (const auto& [text, pc] : reading) EXPECT_EQ(RootPitchClassFromName(text), pc) << text;
    // Accidentals that would land on another natural note, such as "B#" or "Fb", are refused, and
    // so is anything left over after the root.
    for (const char* text : {"B#", "Cb", "E#", "Fb", "Cbb", "C##", "", "c", "X", "Bx"})
        EXPECT_EQ(RootPitchClassFromName(text), -1) << text;
    // Writing uses flats only, so "A#" is read as 10 but written as "Bb".
    const char* writing[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    for (int pc = 0; pc < 12; ++pc) {
        EXPECT_STREQ(RootNameForWriting(pc), writing[pc]);
        EXPECT_EQ(RootPitchClassFromName(writing[pc]), pc);
    }
}

TEST(RecognizedChordName, RotatesToneMasksWithinTwelveBits) {
    CRecognizedChord chord;
    chord.m_wToneMask = 145;
    // Bits 0, 4 and 7 move to 7, 11 and 14, which wraps to 2: 128 + 2048 + 4 = 2180. Five down
    // gives the same as seven up.
    EXPECT_EQ(chord.RotateToneMask(7), 2180);  // D, G, B
    EXPECT_EQ(chord.RotateToneMask(-5), 2180);
    EXPECT_EQ(chord.RotateToneMask(0), 145);
    for (const ChordTypeEntry& row : ChordTypeTable)
        for (int s = -11; s <= 11; ++s) {
            const uint16_t up = CRecognizedChord::RotateMask(row.toneMask, s);
            EXPECT_EQ(up & ~0xFFFu, 0u);
            EXPECT_EQ(CRecognizedChord::RotateMask(up, -s), row.toneMask) << row.suffix << " by " << s;
            // An equal bit count shows that no tone was lost or merged with another while
            // wrapping.
            EXPECT_EQ(__builtin_popcount(up), __builtin_popcount(row.toneMask));
        }
}

TEST(RecognizedChordName, WritesTheActiveSuffix) {
    CRecognizedChord chord;
    EXPECT_EQ(chord.FormatName(ActiveChordTypeList(AllTypes())), "--");
    chord.m_nFamily = 0;
    chord.m_nType = 3;
    chord.m_nRoot = 1;
    EXPECT_EQ(chord.FormatName(ActiveChordTypeList(ChordStyle("Sixths", 0, 0, 1, 0, 0))), "Db6");
    EXPECT_EQ(chord.FormatName(ActiveChordTypeList(ChordStyle("No sixths", 1, 1, 0, 1, 1))), "Db???");
}

// Every row on every root writes a name the chord-symbol parser reads as the
// same root and the same notes, and every row has a family and type of its
// own, so no row is named after another.
TEST(RecognizedChordName, WrittenNamesReadBackAsTheSameChord) {
    const ActiveChordTypeList all(AllTypes());
    // With every row active, positions in the list equal positions in ChordTypeTable, which the
    // comparison with row below depends on.
    ASSERT_EQ(all.GetCount(), kChordTypeCount);
    for (int row = 0; row < kChordTypeCount; ++row) {
        const ChordTypeEntry& entry = ChordTypeTable[static_cast<size_t>(row)];
        EXPECT_EQ(FindActiveChordType(all, entry.family, entry.type), row) << entry.suffix;
        // The chord-symbol tables know no added ninth without a seventh: the
        // name says "add9", the parser hears a dominant ninth.
        const bool addedNinth = row == 5 || row == 15;
        for (int root = 0; root < 12; ++root) {
            CRecognizedChord chord;
            chord.m_nFamily = entry.family;
            chord.m_nType = entry.type;
            chord.m_nRoot = root;
            // The tone mask is left unset on purpose: the name comes from root, family and type
            // alone.
            const std::string name = chord.FormatName(all);
            SCOPED_TRACE(name);
            CChordNameFormat parsed;
            ASSERT_TRUE(parsed.Parse(name));
            EXPECT_EQ(parsed.GetRootPitchClass(), root);
            EXPECT_EQ(parsed.m_nBass, kChordNoBass);
            if (!addedNinth) {
                EXPECT_EQ(StructureMask(parsed), entry.toneMask);
            }
        }
    }
}
