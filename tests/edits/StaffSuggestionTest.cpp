// Staff suggestions after an import: hands to split, hands to reverse, a
// keyboard staff to move up, single-note instruments and guitars.
#include "EditFixture.h"

#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffSuggestion.h"
#include "scrivel/song/Track.h"

namespace KE::test {
namespace {

// Writes simple patterns of quarter notes, lets the song look for suggestions and compares the
// records and their texts. The helpers control the figures the search works with: how many slices
// hold a chord, how wide it is, and in how many slices two hands are crossed. Several tests keep
// every condition but one fulfilled, so an empty list points to that one condition. Find uses the
// default checks, so a test must expect suggestions of every kind that these turn on.
class StaffSuggestionTest : public EditFixture {
protected:
    // Thirty measures hold 120 quarter notes, well beyond the longest pattern here, which has 40.
    void SetUp() override { AddMeasures(30, CMeterDef(4, 4)); }

    std::vector<CStaffSuggestion> Find() {
        std::vector<CStaffSuggestion> list;
        song.FindStaffSuggestions(SStaffSuggestionChecks(), list);
        return list;
    }
    // Passing true gives the wording put to the user; false gives the progress line shown while
    // the change is made.
    static std::string Question(const CStaffSuggestion& s) {
        std::string text;
        s.Format(text, true);
        return text;
    }
    // Quarter notes one after another; every `every`-th slice a chord of the two pitches.
    void Melody(CTrack* track, int count, int pitch, int chordEvery = 0, int chordPitch = 0) {
        // Slice 0 gets a chord whenever chordEvery is not zero. With 20 slices and every tenth,
        // the chords are at 0 and 10. A zero skips the remainder, which would otherwise divide by
        // zero.
        for (int i = 0; i < count; ++i) {
            AddNote(track, i * 480, i * 480 + 480, pitch);
            if (chordEvery && i % chordEvery == 0) AddNote(track, i * 480, i * 480 + 480, chordPitch);
        }
    }
    // Two tracks of single notes: the lower plays above the upper in `reversed` of `count` slices.
    void Hands(CTrack* upper, CTrack* lower, int count, int reversed) {
        for (int i = 0; i < count; ++i) {
            // The crossed slices come first, so their share is simply reversed / count.
            const bool swap = i < reversed;
            AddNote(upper, i * 480, i * 480 + 480, swap ? 48 : 72);
            AddNote(lower, i * 480, i * 480 + 480, swap ? 72 : 48);
        }
    }
};

TEST_F(StaffSuggestionTest, APianoWithWideChordsShouldBeSplitIntoHands) {
    CTrack* piano = AddTrack("Piano", 0);
    Melody(piano, 20, 60, 10, 84);  // two chords over two octaves in twenty slices
    const auto list = Find();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].track, piano);
    EXPECT_EQ(list[0].split, 1);
    EXPECT_EQ(Question(list[0]), "Track 'Piano' probably needs to be split into RH and LH staves");
    std::string progress;
    list[0].Format(progress, false);
    EXPECT_EQ(progress, "Splitting RH and LH staves for: 'Piano' ...");
}

// The rows stand on either side of the limit: 17 of 20 slices is 85 percent and gives a
// suggestion, 15 of 19 is about 79 percent and gives none.
TEST_F(StaffSuggestionTest, HandsInTheWrongOrderAreReversedFromEightyPercentOn) {
    struct Case {
        int count, reversed;
        size_t suggestions;
    } const cases[] = {{20, 17, 1}, {19, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reversed);
        // A new song for each row, so the tracks of the first do not take part in the second
        // search.
        CSong other(nullptr, nullptr, nullptr, 0);
        other.GetConductor()->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping(), 30,
                                          FinalBarline::Stays);
        CTrack* upper = other.GetConductor()->CreateTrack(nullptr, 1, Placement::After, nullptr, 0);
        CTrack* lower = other.GetConductor()->CreateTrack(nullptr, 1, Placement::After, nullptr, 0);
        upper->SetName(nullptr, "RH", 0);
        lower->SetName(nullptr, "LH", 0);
        for (int i = 0; i < c.count; ++i) {
            const bool swap = i < c.reversed;
            // Both hands get one note per slice, 48 and 72, and a crossed slice exchanges the two
            // pitches.
            for (auto [track, pitch] : {std::pair{upper, swap ? 48 : 72}, std::pair{lower, swap ? 72 : 48}}) {
                // The song has measures but nothing written in them, so the lookup has to create
                // the track's measure and slice before the note can be added.
                CTrackMeasureSlice* slice = track->GetSliceAtLocation(other.GetConductor()->GetLocationOfTick(i * 480),
                                                                      nullptr, SliceCreation::MeasureAndSlice);
                CNoteChainOperations::Get().CreateNote(nullptr, slice,
                                                       other.GetConductor()->GetLocationOfTick(i * 480 + 480), 0, pitch,
                                                       i * 480, 80, i * 480 + 480, 64);
            }
        }
        std::vector<CStaffSuggestion> list;
        other.FindStaffSuggestions(SStaffSuggestionChecks(), list);
        ASSERT_EQ(list.size(), c.suggestions);
        if (!c.suggestions) continue;
        EXPECT_EQ(list[0].reverse, 1);
        EXPECT_EQ(list[0].track, upper);
        EXPECT_EQ(list[0].secondTrackForReversing, lower);
        std::string text;
        list[0].Format(text, true);
        EXPECT_EQ(text, "Tracks 'RH' and 'LH' are probably LH and RH staves which order should be reversed");
    }
}

// All 20 slices are crossed, which would be enough for a reversal. Only the programs differ, 0 and
// 1.
TEST_F(StaffSuggestionTest, KeyboardsOfDifferentProgramsAreNeverCompared) {
    Hands(AddTrack("RH", 0), AddTrack("LH", 1), 20, 20);
    EXPECT_TRUE(Find().empty());
}

// Ten of twenty slices hold a chord of two octaves, far more than the two that get a piano split,
// and the program is the same. The channel alone rules the track out.
TEST_F(StaffSuggestionTest, ATrackOnTheDrumChannelIsNoKeyboard) {
    CTrack* drums = AddTrack("Kit", 0);
    drums->SetMidiChannel(nullptr, kDrumChannel);
    Melody(drums, 20, 60, 2, 84);
    EXPECT_TRUE(Find().empty());
}

TEST_F(StaffSuggestionTest, ALoneKeyboardStaffAtTheBottomMovesToTheTop) {
    Melody(AddTrack("Flute", 73), 4, 72);
    CTrack* piano = AddTrack("Piano", 0);
    Melody(piano, 4, 60);
    auto list = Find();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].moveToTop, 1);
    EXPECT_EQ(Question(list[0]), "Track 'Piano' probably should be moved to the top of the staves");

    CTrack* organ = AddTrack("Organ", 16);
    Melody(organ, 4, 48);
    // The organ goes between flute and piano, so the piano is still the bottom staff. The
    // suggestion disappears because of the second keyboard and not because of a new order.
    song.MoveTrackBefore(nullptr, organ, piano);
    EXPECT_TRUE(Find().empty()) << "with a second keyboard track anywhere";
}

// The total is 40 notes of 480 plus the added one, 19680 ticks, and both notes of the chord count
// as overlapping. One record carries both flags, and its question uses the single-note wording.
TEST_F(StaffSuggestionTest, AGuitarWithFewChordsGetsOneRecordWithBothFlags) {
    CTrack* guitar = AddTrack("Guitar", 25);
    Melody(guitar, 40, 64);
    AddNote(guitar, 0, 480, 67);  // one chord: 960 of 19680 ticks overlap (4.9%)
    const auto list = Find();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].singleNote, 1);
    EXPECT_EQ(list[0].guitar, 1);
    EXPECT_EQ(Question(list[0]), "Track 'Guitar' probably is a single-note instrument that should not have chords");
}

// Both limits are excluded: a share has to be above 0 and below 6 percent to give a suggestion.
TEST_F(StaffSuggestionTest, AnOverlapOfExactlyNoneOrSixPercentSuggestsNothing) {
    CTrack* none = AddTrack("Flute", 73);
    Melody(none, 8, 72);
    EXPECT_EQ(none->GetChordOverlapPercentage(), 0.0);
    CTrack* six = AddTrack("Oboe", 68);
    Melody(six, 32, 64);
    // Brings the sum to a round figure: 32 * 480 + 160 + 480 = 16000, of which the 960 ticks of
    // the chord are exactly 6 percent.
    AddNote(six, 32 * 480, 32 * 480 + 160, 64);
    AddNote(six, 0, 480, 67);  // 960 of 16000 ticks
    EXPECT_DOUBLE_EQ(six->GetChordOverlapPercentage(), 6.0);
    EXPECT_TRUE(Find().empty());
}

}  // namespace
}  // namespace KE::test
