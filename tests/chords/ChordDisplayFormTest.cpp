// Chord texts in the song's display style, and which written notes belong
// to a chord as spelled.
#include <gtest/gtest.h>

#include "scrivel/chords/ChordDisplayForm.h"
#include "scrivel/chords/ChordNameRespelling.h"
#include "tests/chords/DisplayOptions.h"

namespace KE::test {
namespace {

// The text shown, or the text itself when the style does not read it.
std::string Shown(const std::string& text, const CChordNameDisplayOptions& options) {
    CChordDisplayForm form;
    return form.Parse(text) ? form.Format(options) : text;
}

TEST(ChordDisplayStyle, TextsFollowTheOptions) {
    const struct {
        const char* text;
        CChordNameDisplayOptions options;
        const char* shown;
    } cases[] = {
        {"Cmin7", DisplayOptions(1, 0, 0, 1, 0), "Cm7"},
        {"Caug", DisplayOptions(1, 0, 0, 1, 0), "C+"},
        {"CMA7", DisplayOptions(1, 0, 0, 1, 0), "Cmaj7"},
        {"Cm(maj7)", DisplayOptions(1, 0, 0, 1, 0), "CmMaj7"},
        {"C/Emin7", DisplayOptions(1, 0, 0, 1, 0), "C/Em7"},
        {"Cm7b5", DisplayOptions(0, 0, 1, 0, 0), "Co/"},
        {"Cm7/b5", DisplayOptions(0, 0, 1, 0, 0), "Co/"},
        {"Cdim7", DisplayOptions(0, 2, 0, 0, 0), "Co"},
        {"Co", DisplayOptions(0, 0, 0, 0, 0), "Cdim7"},
        {"Co/", DisplayOptions(0, 0, 0, 0, 0), "Cm7b5"},
        {"C-7", DisplayOptions(0, 0, 0, 0, 0), "Cmin7"},
        {"Cm", DisplayOptions(2, 0, 0, 0, 0), "C-"},
        {"Cmaj7", DisplayOptions(0, 0, 0, 0, 1), "Cma7"},
        {"Cmaj79", DisplayOptions(0, 0, 0, 0, 1), "Cma79"},
        {"Csus4", DisplayOptions(0, 0, 0, 0, 0), "Csus4"},
        {"Cm(sus4)", DisplayOptions(1, 0, 0, 0, 0), "Cm(sus4)"},
        {"C7sus4", DisplayOptions(0, 0, 0, 0, 0), "C7sus4"},
        {"Bb", DisplayOptions(1, 2, 1, 1, 1), "Bb"},
        // Not read, or read more than one way: left as they are.
        {"Cm7/G", DisplayOptions(1, 0, 0, 1, 0), "Cm7/G"},
        {"C7#9", DisplayOptions(1, 0, 0, 1, 0), "C7#9"},
        {"Co7", DisplayOptions(0, 2, 1, 0, 0), "Co7"},
        {"N.C.", DisplayOptions(1, 0, 0, 1, 0), "N.C."},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.text, c.options), c.shown) << c.text;
}

TEST(ChordDisplayStyle, RootAndBassSplit) {
    CChordDisplayForm form;
    std::string rest;
    ASSERT_TRUE(form.SplitRootAndBass("cb/Ebm7", rest));
    EXPECT_EQ(form.m_cRootLetter, 'C');
    EXPECT_EQ(form.m_nRootPitchClass, 11);
    EXPECT_EQ(form.m_cBassLetter, 'E');
    EXPECT_EQ(form.m_cBassAccidental, 'b');
    EXPECT_EQ(rest, "m7");
    EXPECT_FALSE(form.SplitRootAndBass("C/H", rest));
    EXPECT_FALSE(form.SplitRootAndBass("", rest));
}

// Letters C 0 .. B 6; accidental codes 1 sharp, 3 natural, 4 flat, 16 none.
TEST(ChordNoteFit, NotesAreMembersAsWritten) {
    const struct {
        int letter, accidental;
        char root;
        int rootKind;
        EChordDisplayType type;
        EChordDisplayKind kind;
        bool fits;
    } cases[] = {
        // Db major: Db, F, Ab.
        {1, 4, 'D', 4, EChordDisplayType::Major, EChordDisplayKind::None, true},
        {3, 16, 'D', 4, EChordDisplayType::Major, EChordDisplayKind::None, true},
        {5, 4, 'D', 4, EChordDisplayType::Major, EChordDisplayKind::None, true},
        {4, 1, 'D', 4, EChordDisplayType::Major, EChordDisplayKind::None, false},
        // C# major: C#, E#, G#; its seventh B natural only with the sign.
        {2, 1, 'C', 1, EChordDisplayType::Major, EChordDisplayKind::None, true},
        {3, 16, 'C', 1, EChordDisplayType::Major, EChordDisplayKind::None, false},
        {6, 3, 'C', 1, EChordDisplayType::Major, EChordDisplayKind::Seventh, true},
        {6, 16, 'C', 1, EChordDisplayType::Major, EChordDisplayKind::Seventh, false},
        // A hidden flat (in force, not shown) reads as a flat.
        {5, 20, 'D', 4, EChordDisplayType::Major, EChordDisplayKind::None, true},
        // E minor: G natural, counted only with its sign; E major's G#.
        {4, 3, 'E', 16, EChordDisplayType::Minor, EChordDisplayKind::None, true},
        {4, 16, 'E', 16, EChordDisplayType::Minor, EChordDisplayKind::None, false},
        {4, 1, 'E', 16, EChordDisplayType::Major, EChordDisplayKind::None, true},
        // C augmented: G#.
        {4, 1, 'C', 16, EChordDisplayType::Augmented, EChordDisplayKind::None, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChordNameRespelling::NoteFitsChord(c.letter, c.accidental, c.root, c.rootKind, c.type, c.kind),
                  c.fits)
            << c.letter << " " << c.accidental << " over " << c.root << c.rootKind;
    // A lowered degree below a double flat does not exist.
    EXPECT_FALSE(CChordNameRespelling::NoteFitsChordMember(3, 5, 'F', 4, 3, -1));
}

}  // namespace
}  // namespace KE::test
