// Lyric operations of a track: pasting lyric text onto the notes, shifting a
// verse's syllables along the notes, and copying another track's lyrics as
// further verses; each undoes as one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/ScoreEdits.h"

namespace KE::test {
namespace {

// The place of the i-th quarter note of the fixture's first two measures.
CLocation P(int i) { return L(i / 4, (i % 4) * 480); }

// Numbers the eight quarter-note places from 0 to 7, so that the tests can write and compare the
// lyrics of two measures as a plain list. Within a text each line is one verse.
class TrackLyrics : public EngraveFixture {
protected:
    // Quarter notes on every beat of measures 0 and 1.
    void Quarters() {
        // Each note ends where the next place begins. For the last one that is P(8), which is L(2,
        // 0), the barline after measure 1.
        for (int i = 0; i < 8; ++i) Note(P(i).m_measure, (i % 4) * 480, 60 + i, P(i + 1));
    }
    void Lyric(CTrack* t, const CLocation& at, const std::string& text) {
        // The slice and its lyric are made when missing, and SetText replaces the whole cell with
        // all its verses. The null undo manager keeps this preparation out of the steps that the
        // tests undo later.
        t->GetSliceAtLocation(at, nullptr, SliceCreation::MeasureAndSlice)
            ->FindOrAddEngraveLyric(nullptr, CreateMissing::Yes)
            ->SetText(nullptr, text);
    }
    // The lyric texts at the eight note places, "-" where there is none.
    std::vector<std::string> Lyrics() {
        std::vector<std::string> out;
        for (int i = 0; i < 8; ++i) {
            // Neither call may create anything here, so reading leaves the track as it was. A
            // place without a slice and a slice without a lyric both read as "-".
            CTrackMeasureSlice* s = track->GetSliceAtLocation(P(i), nullptr, SliceCreation::None);
            CTrackMeasureSliceEngrave* lyric = s ? s->FindOrAddEngraveLyric(nullptr, CreateMissing::No) : nullptr;
            out.push_back(lyric ? lyric->GetText() : "-");
        }
        return out;
    }
};

using Texts = std::vector<std::string>;

// The map gives the lyrics present before the paste by note number, while the last member lists
// all eight places. An empty line in a text is a verse that has no syllable at that note.
struct PasteCase {
    const char* name;
    std::string text;
    CLocation from, to;
    std::map<int, std::string> before;
    Texts after;
};

TEST_F(TrackLyrics, PastedSyllablesGoOntoTheNotesVerseByVerse) {
    Quarters();
    // The note at the end of a range is normally left out: from P(1) to P(4) the notes 1, 2 and 3
    // are filled, and d and e find no place. When the range starts and ends on the same note, that
    // note still takes one syllable.
    const CLocation end = L(2, 0);
    // The sign <> uses up a note without a syllable: in the second verse note 0 gets an empty
    // line, note 1 gets "to" and note 2 gets "you". The number after a marker does not choose the
    // line, as c and d of "Verse>> 2:" go into the first line when nothing else is there. With two
    // verses in use at note 0 the paste starts in the third line everywhere, so note 1, which has
    // only "lo", is filled up with an empty second line.
    const PasteCase cases[] = {
        {"hyphens stay inside a syllable",
         "Hap-py birth-day to you",
         P(0),
         end,
         {},
         {"Hap-py", "birth-day", "to", "you", "-", "-", "-", "-"}},
        {"blanks, tabs and line breaks only separate",
         "  la\t\tli \r\n\r\n lo  ",
         P(0),
         end,
         {},
         {"la", "li", "lo", "-", "-", "-", "-", "-"}},
        {"a marker starts the next verse at the range's start",
         "Verse>> 1: Hap-py birth-day Verse>> 2: <> to you",
         P(0),
         end,
         {},
         {"Hap-py\n", "birth-day\nto", "\nyou", "-", "-", "-", "-", "-"}},
        {"verses already used are kept",
         "Verse>> 1: Hap-py birth-day Verse>> 2: <> to you",
         P(0),
         end,
         {{0, "la\nli"}, {1, "lo"}},
         {"la\nli\nHap-py\n", "lo\n\nbirth-day\nto", "\n\n\nyou", "-", "-", "-", "-", "-"}},
        {"text before the first marker is written over",
         "a b Verse>> 2: c d",
         P(0),
         end,
         {},
         {"c", "d", "-", "-", "-", "-", "-", "-"}},
        {"a label may carry the first syllable",
         "Verse>> 1:x y",
         P(0),
         end,
         {},
         {"x", "y", "-", "-", "-", "-", "-", "-"}},
        {"a closing marker ends the import", "a b Verse>> ", P(0), end, {}, {"a", "b", "-", "-", "-", "-", "-", "-"}},
        {"from the middle of a measure, across the barline",
         "one two three",
         P(2),
         end,
         {},
         {"-", "-", "one", "two", "three", "-", "-", "-"}},
        {"surplus syllables are dropped, the next verse starts again",
         "Verse>> 1: a b c d e Verse>> 2: f g h i",
         P(1),
         P(4),
         {},
         {"-", "a\nf", "b\ng", "c\nh", "-", "-", "-", "-"}},
        {"the range's last note takes only a verse's first syllable",
         "a b",
         P(3),
         P(3),
         {},
         {"-", "-", "-", "a", "-", "-", "-", "-"}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one track, so the lyrics of the row before have to go; the verses they
        // use would push the next paste further down. The slices are used without a null check
        // because Quarters has put a note at each place.
        for (int i = 0; i < 8; ++i) {
            CTrackMeasureSlice* s = track->GetSliceAtLocation(P(i), nullptr, SliceCreation::None);
            if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                lyric->Delete(nullptr, 1);
        }
        for (const auto& [i, text] : c.before) Lyric(track, P(i), text);
        EXPECT_EQ(track->ImportLyricText(nullptr, c.text, c.from, c.to), 1);
        EXPECT_EQ(Lyrics(), c.after);
    }
}

// NormaliseTies leaves a tied-on piece at L(1, 0). The paste passes over it and over the
// lower-voice note at L(1, 480), so a goes to L(0, 960), b to L(1, 960), and c has no note left.
TEST_F(TrackLyrics, PastingSkipsTiedOnAndLowerVoiceNotes) {
    // A half note tied over the barline, then a lower-voice note alone.
    Note(0, 960, 60, L(1, 480))->NormaliseTies(nullptr);
    Note(1, 480, 55, L(1, 960), kVoiceLower);
    Note(1, 960, 62, L(1, 1440));
    track->ImportLyricText(nullptr, "a b c", L(0, 0), L(2, 0));
    std::map<CLocation, std::string> placed;
    // The walk visits each slice from the start of the track and not just the expected places, so
    // a syllable on the tied-on piece or the lower-voice note would show up in the map.
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(L(0, 0)); s; s = track->GetNextSlice(s))
        if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
            placed[s->GetLocation()] = lyric->GetText();
    EXPECT_EQ(placed, (std::map<CLocation, std::string>{{L(0, 960), "a"}, {L(1, 960), "b"}}));

    // A range whose only notes are tied on or in the lower voice takes nothing.
    const int before = track->CountLyricSlices();
    track->ImportLyricText(nullptr, "x y", L(1, 0), L(1, 480));
    EXPECT_EQ(track->CountLyricSlices(), before);
}

TEST_F(TrackLyrics, PasteUndoesAsOneStep) {
    Quarters();
    // This lyric is written outside the step, so it belongs to the state that Undo has to bring
    // back.
    Lyric(track, P(1), "la");
    const Texts original = Lyrics();
    Begin("Paste Lyrics");
    track->ImportLyricText(undo(), "Verse>> 1: a b c Verse>> 2: d e f", P(0), L(2, 0));
    End();
    const Texts pasted = Lyrics();
    // The range's lyrics use the first verse already: the paste begins at the second.
    EXPECT_EQ(pasted, (Texts{"\na\nd", "la\nb\ne", "\nc\nf", "-", "-", "-", "-", "-"}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Lyrics(), original);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(Lyrics(), pasted);
}

// The range is given by note numbers and includes both ends, unlike the end of a pasted range.
// Verses count from 0. The new numbers tell where the range stands after the shift.
struct ShiftCase {
    const char* name;
    bool right;
    int verse;
    int from, to;
    Texts before, after;
    int newFrom, newTo;
};

TEST_F(TrackLyrics, ShiftingMovesOneVerseByOneNote) {
    Quarters();
    // In the first row a, b and c move from notes 0 to 2 onto notes 1 to 3. The d on note 3 is
    // overwritten, e is out of reach, and note 0 has no verse left, so its lyric is gone
    // altogether. In the second row note 2 keeps its lyric for the sake of the other verse, with
    // an empty first line before A. In the third row note 0 loses its second verse and no empty
    // line stays behind.
    const ShiftCase cases[] = {
        {"right: the first note loses its syllable, the next note after the range takes the last",
         true,
         0,
         0,
         2,
         {"a", "b", "c", "d", "e", "-", "-", "-"},
         {"-", "a", "b", "c", "e", "-", "-", "-"},
         1,
         3},
        {"right over the barline keeps the other verse",
         true,
         0,
         2,
         4,
         {"-", "-", "a\nA", "b", "c\nC", "d", "-", "-"},
         {"-", "-", "\nA", "a", "b\nC", "c", "-", "-"},
         3,
         5},
        {"right in the second verse",
         true,
         1,
         0,
         1,
         {"a\nA", "b\nB", "c", "-", "-", "-", "-", "-"},
         {"a", "b\nA", "c\nB", "-", "-", "-", "-", "-"},
         1,
         2},
        {"left: the last note loses its syllable, the note before the range takes the first",
         false,
         0,
         1,
         3,
         {"a", "b", "c", "d", "e", "-", "-", "-"},
         {"b", "c", "d", "-", "e", "-", "-", "-"},
         0,
         2},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 8; ++i) {
            CTrackMeasureSlice* s = track->GetSliceAtLocation(P(i), nullptr, SliceCreation::None);
            if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
                lyric->Delete(nullptr, 1);
            if (c.before[size_t(i)] != "-") Lyric(track, P(i), c.before[size_t(i)]);
        }
        // ShiftLyrics changes both locations so that the range goes along with the syllables,
        // hence fresh variables for each row.
        CLocation from = P(c.from), to = P(c.to);
        track->ShiftLyrics(nullptr, c.right, from, to, c.verse);
        EXPECT_EQ(Lyrics(), c.after);
        EXPECT_EQ(from, P(c.newFrom));
        EXPECT_EQ(to, P(c.newTo));
    }
}

TEST_F(TrackLyrics, ShiftingPassesOverTiedPiecesAndUndoes) {
    // Notes at beats 1 and 2, a half note from beat 3 tied over the barline,
    // then a note in the lower voice at the next measure's beat 2.
    Note(0, 0, 60, L(0, 480));
    Note(0, 480, 62, L(0, 960));
    Note(0, 960, 64, L(1, 480))->NormaliseTies(nullptr);
    Note(1, 480, 55, L(1, 960), kVoiceLower);
    Lyric(track, L(0, 0), "a");
    Lyric(track, L(0, 480), "b");
    Lyric(track, L(0, 960), "c");
    Begin("Shift Lyrics Right");
    // The range ends on the tied half note. Its syllable c has to go past the tied-on piece at
    // L(1, 0) to the next real note at L(1, 480), and the end of the range goes with it. That note
    // is in the lower voice, which pasting would have skipped.
    CLocation from = L(0, 0), to = L(0, 960);
    track->ShiftLyrics(undo(), true, from, to, 0);
    End();
    auto textAt = [&](const CLocation& at) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(at, nullptr, SliceCreation::None);
        CTrackMeasureSliceEngrave* lyric = s ? s->FindOrAddEngraveLyric(nullptr, CreateMissing::No) : nullptr;
        return lyric ? lyric->GetText() : std::string("-");
    };
    // The tied-on piece at the barline gets nothing; any voice takes a syllable.
    EXPECT_EQ(textAt(L(0, 0)), "-");
    EXPECT_EQ(textAt(L(0, 480)), "a");
    EXPECT_EQ(textAt(L(0, 960)), "b");
    EXPECT_EQ(textAt(L(1, 0)), "-");
    EXPECT_EQ(textAt(L(1, 480)), "c");
    EXPECT_EQ(from, L(0, 480));
    EXPECT_EQ(to, L(1, 480));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(textAt(L(0, 0)), "a");
    EXPECT_EQ(textAt(L(0, 960)), "c");
    // The lyric that the shift made on this note goes away again with the same single Undo.
    EXPECT_EQ(textAt(L(1, 480)), "-");
}

TEST_F(TrackLyrics, AnotherTracksLyricsBecomeFurtherVerses) {
    Quarters();
    CTrack* source = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // The copy reads source measures 2 and 3, and the later call that finds nothing reads from
    // measure 4 on, so these measures have to exist.
    source->EnsureMeasureCount(nullptr, 8);
    // The source's measures 2 and 3 line up with this track's 0 and 1.
    Lyric(source, L(2, 0), "one\r\nONE");
    Lyric(source, L(2, 960), "two");
    Lyric(source, L(3, 480), "three");
    Lyric(source, L(3, 960), "late");
    Lyric(track, P(0), "la");

    Begin("Copy Lyrics Between Staves");
    // The 2 is added to this track's measure numbers: P(2), which is L(0, 960), reads the source
    // at L(2, 960) and gets "two". The end P(5) still counts and reads "three" at L(3, 480), while
    // "late" would belong to P(6) and stays out. One verse is in use here, so the copies start in
    // the second line, after an empty first line where this track has no lyric.
    EXPECT_TRUE(track->AppendLyricVersesFrom(undo(), source, 2, P(0), P(5)));
    End();
    // Verses are copied by LF lines, the breaks at their ends trimmed.
    EXPECT_EQ(Lyrics(), (Texts{"la\none\nONE", "-", "\ntwo", "-", "-", "\nthree", "-", "-"}));
    // Source measures without lyrics: nothing is found.
    EXPECT_FALSE(track->AppendLyricVersesFrom(nullptr, source, 0, L(4, 0), L(5, 0)));
    // The call just before had no undo manager and copied nothing, so the step undone here is the
    // copy.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Lyrics(), (Texts{"la", "-", "-", "-", "-", "-", "-", "-"}));
}

// The lyric tool's shift on a laid-out score selects the moved syllables.
class ScoreLyrics : public TrackLyrics {
protected:
    std::unique_ptr<CScore> score;

    void SetUp() override {
        // The base fixture has to be set up first, since the paged score is built from its song
        // and track.
        TrackLyrics::SetUp();
        score = MakePagedScore(song, track);
    }
    // The score goes while the song and track it was built from still exist.
    void TearDown() override { score.reset(); }
    void LayOut() {
        // FAIL returns from the function it stands in, so this helper has to return void.
        if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
    }
};

TEST_F(ScoreLyrics, ShiftingSelectsTheMovedSyllables) {
    Quarters();
    const char* words[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) Lyric(track, P(i), words[i]);
    // The score needs its pages before the shift, as this ShiftLyrics works on the score and
    // selects there what it has moved.
    LayOut();
    CLocation from = P(0), to = P(2);
    Begin("Shift Lyrics Right");
    ShiftLyrics(*score, track, true, from, to, 0);
    End();
    EXPECT_EQ(Lyrics(), (Texts{"-", "a", "b", "c", "e", "-", "-", "-"}));
    EXPECT_EQ(from, P(1));
    EXPECT_EQ(to, P(3));
    // The selection is read after a second layout, so it has to be found on the lyrics as they are
    // laid out after the shift.
    LayOut();
    std::vector<CLocation> selected;
    POSITION pos = nullptr;
    // The two calls share pos as their cursor. The places are collected in the order of the walk,
    // so the comparison below checks that order too.
    for (COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        auto* lyric = dynamic_cast<CLyric*>(o);
        ASSERT_NE(lyric, nullptr);
        CLocation at;
        lyric->GetOwnLocation(at);
        selected.push_back(at);
    }
    EXPECT_EQ(selected, (std::vector<CLocation>{P(1), P(2), P(3)}));
}

}  // namespace
}  // namespace KE::test

// The longest verse of a lyric cell, found in one walk, matches the verses
// read one by one for every kind of line break.
TEST(TextLines, TheLongestLineMatchesTheLinesOneByOne) {
    // The texts mix LF, CR LF, LF CR and a lone CR, with empty lines at the start, in the middle
    // and at the end. In the second text the longest line comes last, in the third it comes first,
    // and the empty text has to give 0.
    for (const std::string text : {"", "la", "la\nlala", "lala\r\nla", "a\n\rbcd\r\r", "\n\n\nxyz", "abc\r\n", "\r"}) {
        std::size_t expected = 0;
        for (int line = 0; line < KE::CountCellLines(text); ++line)
            expected = std::max(expected, KE::GetCellLine(text, line).size());
        EXPECT_EQ(KE::LongestCellLine(text), expected) << text;
    }
}
