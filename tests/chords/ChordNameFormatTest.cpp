// Chord names read into a root, a bass and a structure, and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordSuffixTables.h"
#include "scrivel/foundation/PitchName.h"

namespace KE::test {
namespace {

struct SStructure {
    int quality, fifth, ninth, eleventh, thirteenth;
};

SStructure StructureOf(const CChordNameFormat& f) {
    return {f.m_nQuality, f.m_nFifth, f.m_nNinth, f.m_nEleventh, f.m_nThirteenth};
}

bool operator==(const SStructure& a, const SStructure& b) {
    return a.quality == b.quality && a.fifth == b.fifth && a.ninth == b.ninth && a.eleventh == b.eleventh &&
           a.thirteenth == b.thirteenth;
}

std::ostream& operator<<(std::ostream& out, const SStructure& s) {
    return out << "(" << s.quality << "," << s.fifth << "," << s.ninth << "," << s.eleventh << "," << s.thirteenth
               << ")";
}

TEST(ChordNameParse, NamesReadAsRootBassAndStructure) {
    const struct {
        const char* text;
        bool whole;
        int root, bass;
        SStructure structure;
    } cases[] = {
        {"Cm7", true, 0, 36, {5, 0, 0, 0, 0}},
        {"C#m7/G#", true, 4, 25, {5, 0, 0, 0, 0}},
        {"Bb", true, 30, 36, {0, 0, 0, 0, 0}},
        // The whole-name search is exact; the piece scan ignores case.
        {"CMAJ7", false, 0, 36, {2, 0, 0, 0, 0}},
        {"H7", false, 0, 36, {1, 0, 0, 0, 0}},
        {"Cb5", true, 35, 36, {0, 1, 0, 0, 0}},
        {"Cmaj7#11", false, 0, 36, {2, 0, 0, 1, 0}},
        // An extension keeps a minor chord minor and a major seventh major.
        {"Cm9(#11)", false, 0, 36, {5, 0, 1, 3, 0}},
        {"Cma79", false, 0, 36, {2, 0, 1, 0, 0}},
        // The longest spelling: "min", not "m" and two skipped letters.
        {"Cmin7/X", false, 0, 36, {5, 0, 0, 0, 0}},
        {"Dbm7/Ab", true, 3, 24, {5, 0, 0, 0, 0}},
        {"Cm(maj7)", false, 0, 36, {6, 0, 0, 0, 0}},
        {"Em7b5", true, 12, 36, {9, 2, 0, 0, 0}},
        // "0/" cannot be read as a whole suffix: the slash starts a bass.
        {"E0/", false, 12, 36, {7, 2, 0, 0, 0}},
        {"F#dim7", true, 18, 36, {8, 2, 0, 0, 0}},
        {"G7(b9)", false, 21, 36, {1, 0, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        CChordNameFormat whole;
        EXPECT_EQ(whole.ParseWholeName(c.text), c.whole) << c.text;
        EXPECT_EQ(whole.m_bValid, 0) << c.text;
        CChordNameFormat f;
        ASSERT_TRUE(f.Parse(c.text)) << c.text;
        EXPECT_EQ(f.m_bValid, 1) << c.text;
        EXPECT_EQ(f.m_nRoot, c.root) << c.text;
        EXPECT_EQ(f.m_nBass, c.bass) << c.text;
        EXPECT_EQ(StructureOf(f), c.structure) << c.text;
    }
}

TEST(ChordNameParse, EmptyTextAndUnknownPartsAreNotErrors) {
    CChordNameFormat f;
    EXPECT_FALSE(f.Parse(""));
    EXPECT_FALSE(f.ParseWholeName(""));
    EXPECT_EQ(f.m_bValid, 0);
    // Unknown letters read as C, unknown suffix characters are skipped.
    ASSERT_TRUE(f.Parse("N.C."));
    EXPECT_EQ(f.m_nRoot, 0);
    EXPECT_FALSE(CChordNameFormat().ParseWholeName("N.C."));
    EXPECT_FALSE(CChordNameFormat().ParseWholeName("C/X"));
}

TEST(ChordNameFormat, WritesTableSpellingsAndComposesTheRest) {
    CChordNameFormat f;
    ASSERT_TRUE(f.Parse("Cm7"));
    EXPECT_EQ(f.FormatName(), "Cm7");
    f.m_nRoot = 37;
    EXPECT_EQ(f.FormatName().substr(0, 2), "C?");
    CChordNameFormat half;
    half.m_nQuality = 9;
    half.m_nFifth = 2;
    half.m_nNinth = 1;
    EXPECT_EQ(half.FormatName(), "Cm7b59");
    CChordNameFormat sharpFive;
    sharpFive.m_nFifth = 3;
    // A bare "#5" would read as the root C#.
    EXPECT_EQ(sharpFive.FormatName(), "C(#5)");
}

// Every structure the tables hold, on every root, with and without a bass,
// is written as a name that reads back as the same chord.
TEST(ChordNameFormat, EveryNameWrittenReadsBackAsTheSameChord) {
    std::vector<CChordNameFormat> structures;
    for (const ChordSuffixEntry& e : ChordSuffixTable) structures.push_back(e.format);
    for (const ChordSuffixEntry& e : ChordComponentTable) structures.push_back(e.format);
    int checked = 0;
    for (const CChordNameFormat& s : structures)
        for (int root = 0; root < 36; ++root)
            for (int bass : {36, 0, 25, 34}) {
                CChordNameFormat chord;
                chord.CopyStructure(s);
                chord.m_nRoot = root;
                chord.m_nBass = bass;
                const std::string text = chord.FormatName();
                CChordNameFormat back;
                ASSERT_TRUE(back.Parse(text)) << text;
                EXPECT_TRUE(back.StructureEquals(chord)) << text << " " << StructureOf(back);
                EXPECT_STREQ(GetPitchName(back.m_nRoot), GetPitchName(root)) << text;
                EXPECT_EQ(back.m_nBass == 36, bass == 36) << text;
                if (bass != 36) {
                    EXPECT_STREQ(GetPitchName(back.m_nBass), GetPitchName(bass)) << text;
                }
                ++checked;
            }
    EXPECT_GT(checked, 0);
}

TEST(ChordNameText, SplitReplaceAndRespell) {
    std::string root, suffix;
    ASSERT_TRUE(SplitChordText("F#m7\\A", root, suffix));
    EXPECT_EQ(root, "F#");
    EXPECT_EQ(suffix, "m7");
    ASSERT_TRUE(SplitChordText("Bb7/D", root, suffix));
    EXPECT_EQ(suffix, "7");
    root = suffix = "kept";
    EXPECT_FALSE(SplitChordText("h7", root, suffix));
    EXPECT_EQ(root, "kept");

    CChordNameFormat f;
    f.m_nRoot = 4;
    std::string text = "Dbm7/Ab";
    f.ReplaceRootAndBass(text);
    EXPECT_EQ(text, "C#m7");

    CChordNameFormat g;
    ASSERT_TRUE(g.Parse("C#7/G#"));
    ASSERT_TRUE(g.RespellEnharmonic(true));
    EXPECT_EQ(g.FormatName(), "Db7/Ab");
    CChordNameFormat none;
    none.m_nRoot = 37;
    EXPECT_FALSE(none.RespellEnharmonic(true));
}

}  // namespace
}  // namespace KE::test
