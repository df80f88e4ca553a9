// Chord charts: chord symbols over the syllables of a lyric track, along the
// play order, with the syllables' line and paragraph marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/chords/ChordChartBuilder.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/chords/DisplayOptions.h"

using namespace KE;

namespace {

// A comparable copy of one chart line. In these charts breakKind is 0 for a line that ends a
// paragraph and 1 for the others, the last line included.
struct Line {
    int breakKind;
    std::string chords;
    std::string lyrics;
    bool operator==(const Line& o) const {
        return breakKind == o.breakKind && chords == o.chords && lyrics == o.lyrics;
    }
};

// GoogleTest finds this by argument lookup when a comparison fails; the quotes make leading and
// trailing spaces visible.
void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.breakKind << ", \"" << l.chords << "\", \"" << l.lyrics << "\"}";
}

class ChordChartTest : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        RegisterEngraveLayer();
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, 4);
        // Minor chords written "m", as most charts are.
        song.SetChordNameDisplayOptions(test::DisplayOptions(1, 0, 0, 0, 0).ToStored());
    }

    // Chord names sit on the conductor and syllables on the track, both by measure from 0 and tick
    // within it. A second call at the same place replaces the text, so an empty string blanks a
    // chord set earlier.
    void Chord(int measure, LONG tick, const char* text) {
        FindOrAddEngraveChordNameAt(song.GetConductor(), measure, CSlice::FromTicks(tick), nullptr, 1)
            ->SetText(nullptr, text);
    }
    // Newlines separate the verses: "la\nlo" has "la" for verse 0 and "lo" for verse 1, while
    // "\nli" has nothing for verse 0.
    void Lyric(int measure, LONG tick, const char* text) {
        FindOrAddEngraveLyricAt(track, measure, CSlice::FromTicks(tick), nullptr, 1)->SetText(nullptr, text);
    }
    // With verse -1 each pass through a repeat takes its own verse; another number fixes one verse
    // for the whole chart.
    std::vector<Line> Chart(int verse = -1, bool withLyrics = true) {
        std::vector<SChordChartLine> lines;
        EXPECT_TRUE(CChordChartBuilder::BuildChordChartText(song, withLyrics ? track : nullptr, lines, verse));
        std::vector<Line> out;
        for (const SChordChartLine& l : lines) out.push_back({l.breakKind, l.chordLine, l.lyricLine});
        return out;
    }
};

// The result is n less the spaces at the text's end, but not below 0: 2 - 1 = 1 for "C ". Text
// that is empty or all spaces needs none, which is why 3 with two spaces gives 0 and not 1.
TEST(ChordChartSpaces, SpacesNeededCountsTheSpacesTheTextAlreadyEndsIn) {
    struct Case {
        int n;
        const char* text;
        int needed;
    };
    for (const Case& c : {Case{2, "", 0}, Case{2, "C", 2}, Case{2, "C ", 1}, Case{2, "C  ", 0}, Case{2, "C    ", 0},
                          Case{1, "la", 1}, Case{1, "la ", 0}, Case{2, " ", 0}, Case{2, "   ", 0}, Case{3, "  ", 0}}) {
        EXPECT_EQ(CChordChartBuilder::SpacesNeeded(c.n, c.text), c.needed) << c.n << " '" << c.text << "'";
    }
    std::string text = "C";
    CChordChartBuilder::AppendSpaces(3, text);
    // A negative count adds nothing and removes nothing.
    CChordChartBuilder::AppendSpaces(-1, text);
    EXPECT_EQ(text, "C   ");
}

TEST_F(ChordChartTest, CursorsFindTheNextTextFromTheirSliceOn) {
    Chord(0, 480, "");
    Chord(1, 960, "F");
    Lyric(0, 0, "la\nlo");
    Lyric(2, 240, "\nli");
    std::string text;
    CLocation at(0, CSlice::FromTicks(480));
    // Blank chord names are passed over; the search goes on into later measures.
    EXPECT_TRUE(CChordChartBuilder::NextChordNameText(*song.GetConductor(), text, at));
    EXPECT_EQ(text, "F");
    EXPECT_EQ(at, CLocation(1, CSlice::FromTicks(960)));
    EXPECT_TRUE(CChordChartBuilder::NextChordNameText(*song.GetConductor(), text, at)) << "its own slice counts";
    // A find leaves the cursor on the slice it found, so a caller must step past it, here by 15
    // ticks, or it would get "F" again.
    at = CLocation(1, CSlice::FromTicks(975));
    EXPECT_FALSE(CChordChartBuilder::NextChordNameText(*song.GetConductor(), text, at));
    EXPECT_EQ(text, "");
    EXPECT_EQ(at, CLocation(1, CSlice::FromTicks(975))) << "a cursor that finds nothing stays";

    // The verse picks the line; a syllable without that verse is passed over.
    at = CLocation(0, CSlice::FromTicks(0));
    EXPECT_TRUE(CChordChartBuilder::NextLyricText(track, 0, text, at));
    EXPECT_EQ(text, "la");
    at = CLocation(0, CSlice::FromTicks(15));
    // The failed search for verse 0 leaves the cursor at tick 15, and the search for verse 1 below
    // starts from there.
    EXPECT_FALSE(CChordChartBuilder::NextLyricText(track, 0, text, at));
    EXPECT_TRUE(CChordChartBuilder::NextLyricText(track, 1, text, at));
    EXPECT_EQ(text, "li");
    EXPECT_EQ(at, CLocation(2, CSlice::FromTicks(240)));
    EXPECT_FALSE(CChordChartBuilder::NextLyricText(nullptr, 0, text, at));
}

TEST_F(ChordChartTest, EmptySongYieldsOneBlankLine) {
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "", " "}}));
    EXPECT_EQ(Chart(-1, false), (std::vector<Line>{{1, "", " "}}));
}

TEST_F(ChordChartTest, ChordsWithoutLyricsFollowTwoSpacesEach) {
    Chord(0, 0, "C");
    Chord(1, 960, "Am7");
    Chord(3, 0, "G7");
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "  C  Am7  G7", " "}}));
    EXPECT_EQ(Chart(-1, false), (std::vector<Line>{{1, "  C  Am7  G7", " "}}));
}

// The style is changed after the chords are entered, so names are formed when the chart is built.
// Text that is no chord passes through as written.
TEST_F(ChordChartTest, ChordsAreNamedInTheSongsStyleAsOnItsPages) {
    Chord(0, 0, "Am7");
    Chord(1, 0, "not a chord");
    song.SetChordNameDisplayOptions(test::DisplayOptions(0, 0, 0, 0, 0).ToStored());
    EXPECT_EQ(Chart(-1, false), (std::vector<Line>{{1, "  Amin7  not a chord", " "}}));
}

TEST_F(ChordChartTest, ChordsStandOverTheSyllablesTheyFallOn) {
    Chord(0, 0, "C");
    Lyric(0, 0, "Hap-");
    Lyric(0, 480, "py");
    Chord(0, 960, "Dm7");
    Lyric(0, 960, "birth-");
    Lyric(0, 1440, "day");
    // A chord between two syllables, and one after the last.
    Chord(1, 240, "G7");
    Lyric(1, 480, "to");
    Lyric(1, 960, "you");
    Chord(2, 0, "C");
    // Counting columns from 0, Dm7 and "birth-" both start at 8. G7 has no syllable, so it starts
    // at 18, right after "day", and pushes "to" to 20. The last C starts at 28, two columns past
    // the end of "you".
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "C       Dm7       G7        C", "Hap- py birth- day  to you"}}));
}

TEST_F(ChordChartTest, LongChordsPushTheSyllablesApart) {
    Chord(0, 0, "Cmaj7#11");
    Lyric(0, 0, "a");
    Chord(0, 480, "F");
    Lyric(0, 480, "b");
    // The first chord takes 8 columns and two spaces follow it, so F starts at column 10, and "b"
    // is moved there with nine spaces after "a".
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "Cmaj7#11  F", "a         b"}}));
}

// A slash ends a line and a backslash a paragraph, before or after the syllable depending on which
// side the mark is on; neither is printed. F starts at column 4, over "three" in "two three".
TEST_F(ChordChartTest, SlashAndBackslashMarksBreakLinesAndParagraphs) {
    Chord(0, 0, "C");
    Lyric(0, 0, "one");
    Lyric(0, 960, "/two");
    Chord(1, 0, "F");
    Lyric(1, 0, "three\\");
    Lyric(2, 0, "four/");
    Lyric(2, 960, "five");
    EXPECT_EQ(Chart(),
              (std::vector<Line>{{1, "C", "one"}, {0, "    F", "two three"}, {1, "", " four"}, {1, "", " five"}}));
}

TEST_F(ChordChartTest, ALineMarkWaitsForAChordBeforeTheSyllable) {
    Lyric(0, 0, "one");
    Chord(0, 480, "G");
    Lyric(0, 960, "/two");
    // G comes before the marked syllable in time, so it still belongs to the first line: it stands
    // at column 3, just past "one", and the lyrics are padded to four characters beneath it.
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "   G", "one "}, {1, "", " two"}}));
}

TEST_F(ChordChartTest, AnIntroductionOfThreeChordsGetsALineOfItsOwn) {
    Chord(0, 0, "C");
    Chord(0, 960, "Am");
    Chord(1, 0, "F");
    Chord(1, 960, "G7");
    Lyric(2, 0, "Sing\\");
    Chord(2, 0, "C");
    // The paragraph ends after the sung line, not between it and its introduction.
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "C  Am  F  G7  ", "              "}, {0, "C", "Sing"}}));
    // Three chords are enough, a one-letter one at the line's start among them.
    Chord(1, 960, "");
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "C  Am  F  ", "          "}, {0, "C", "Sing"}}));
}

// With too few chords for an introduction, "Sing" is moved to column 7 instead, under its own C.
TEST_F(ChordChartTest, TwoChordsBeforeTheFirstSyllableStayOnItsLine) {
    Chord(0, 0, "C");
    Chord(1, 0, "G7");
    Lyric(2, 0, "Sing");
    Chord(2, 0, "C");
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "C  G7  C", "       Sing"}}));
}

TEST_F(ChordChartTest, ARepeatedSectionComesOncePerPassWithItsVerse) {
    Chord(0, 0, "C");
    Lyric(0, 0, "first\nsecond");
    Chord(1, 0, "G");
    Lyric(1, 0, "a\nb");
    Chord(2, 0, "F");
    Lyric(2, 0, "end");
    song.GetConductor()->SetRepeatStartAt(0, true, false);
    song.GetConductor()->SetRepeatEndAt(1, true, false);
    // Both repeat marks are in place before the branches are compiled. The measures then play as
    // 0, 1, 0, 1, 2, and each pass starts a new chart line although no syllable carries a mark.
    song.GetConductor()->CompileBranchInstructions(nullptr, true);
    EXPECT_EQ(Chart(), (std::vector<Line>{{1, "C     G", "first a"}, {1, "C      G", "second b"}, {1, "F", "end"}}));
    // One verse for every pass.
    EXPECT_EQ(Chart(1), (std::vector<Line>{{1, "C      G", "second b"}, {1, "C      G", "second b"}, {1, "  F", " "}}));
}

}  // namespace
