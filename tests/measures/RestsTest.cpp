// Rest marks for an added rest, and the removal of short rests and of
// overlapping notes in a track measure.
#include <gtest/gtest.h>

#include "MeasureFixture.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"

using namespace KE;
using namespace KE::test;

namespace rests_test {

class Rests : public MeasureFixture {
protected:
    // Runs over the whole measure without undo. A nonzero fill lengthens notes over short rests, a
    // nonzero overlaps shortens notes that run into later ones, and threshold sets how long a rest
    // may be and still be filled.
    void Clean(int measure, int voice, int fill, int overlaps, LONG threshold) {
        M(measure)->RemoveRestsAndOverlaps(nullptr, T(0), T(1920), voice, fill, overlaps, threshold);
    }
};

TEST(StrongestPosition, TheMostTrailingZeroBitsWin) {
    const CMeterDef four(4, 4), sixEight(6, 8);
    // The range holds beat 3 at 960 and beat 4 at 1440, and the middle of the 1920-tick measure
    // wins.
    EXPECT_EQ(FindStrongestPosition(four, 899, 1919), 960);
    EXPECT_EQ(FindStrongestPosition(four, 959, 1000), 960);
    EXPECT_EQ(FindStrongestPosition(four, 1000, 1000), 1000) << "an empty range answers its start";
    // The barline at 1920 is no candidate, and 960 lies before the range, so beat 4 at 1440 is the
    // strongest left.
    EXPECT_EQ(FindStrongestPosition(four, 1000, 5000), 1440) << "clamped to the last tick";
    EXPECT_EQ(FindStrongestPosition(sixEight, 100, 1439), 720) << "the dotted-quarter beat";
    // The range starts just after the beat at 720. Eighths are 240 ticks apart, so 960 is the one
    // eighth position up to 1100.
    EXPECT_EQ(FindStrongestPosition(sixEight, 730, 1100), 960);
}

TEST_F(Rests, ARestOnBeatTwoOfTheUpperVoiceMarksItsStartAndItsEnd) {
    CTrackMeasure* m = M(0);
    // Both voices are wanted over the whole measure, since a mark for the upper voice does not fit
    // a single-voice region.
    m->EditTupletZones(nullptr, T(0), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/false, /*tidy=*/false,
                       /*upperWanted=*/true, /*lowerWanted=*/true);
    // Both marks lie inside the coming rest from 480 to 960. They are set without undo, so the
    // single Undo below takes back nothing but the added rest.
    m->FindOrCreateSlice(T(720), nullptr, CreateMissing::Yes)->SetRestMark(kVoiceUpper, 1);
    m->FindOrCreateSlice(T(720), nullptr, CreateMissing::Yes)->SetRestMark(kVoiceLower, 1);
    Begin("Add Rest");
    m->SetRestMarksForRest(undo(), T(480), T(960), kVoiceUpper);
    EXPECT_EQ(End(), 1);
    EXPECT_EQ(S(0, 480)->GetRestMark(kVoiceUpper), 1);
    EXPECT_EQ(S(0, 720)->GetRestMark(kVoiceUpper), 0);
    EXPECT_EQ(S(0, 960)->GetRestMark(kVoiceUpper), 1);
    EXPECT_EQ(S(0, 720)->GetRestMark(kVoiceLower), 1) << "the other voice keeps its mark";

    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(S(0, 720)->GetRestMark(kVoiceUpper), 1);
}

TEST_F(Rests, ASingleVoiceRestClearsTheSplitVoicesMarksInItsSpan) {
    CTrackMeasure* m = M(0);
    // The mark of a split voice is planted at 720, inside the span of the single-voice rest, which
    // has to clear marks of the other voices as well as its own.
    m->FindOrCreateSlice(T(720), nullptr, CreateMissing::Yes)->SetRestMark(kVoiceLower, 1);
    m->SetRestMarksForRest(nullptr, T(480), T(960), kVoiceSingle);
    EXPECT_EQ(S(0, 480)->GetRestMark(kVoiceSingle), 1);
    EXPECT_EQ(S(0, 720)->GetRestMark(kVoiceLower), 0);
    EXPECT_EQ(S(0, 960)->GetRestMark(kVoiceSingle), 1);
    EXPECT_EQ(S(0, 1920), nullptr) << "no mark at the measure end";
    // This rest ends exactly at the barline, where an end mark would need a slice at 1920. None is
    // made.
    m->SetRestMarksForRest(nullptr, T(1440), T(1920), kVoiceSingle);
    EXPECT_EQ(S(0, 1920), nullptr);
}

TEST_F(Rests, ShortRestsAreFilledUpToAStrongPosition) {
    // The rest after 900 runs to the barline, and its strong position is 960. That is 60 ticks
    // away, under the threshold of 480, so the note grows to it and stops there.
    FakeNote* a = Note(0, 0, 60, L(0, 900));
    Clean(0, kVoiceAny, 1, 0, 480);
    EXPECT_EQ(a->end, L(0, 960)) << "a quarter rest from beat 3 remains";

    FakeNote* b = Note(1, 0, 60, L(1, 100));
    Clean(1, kVoiceAny, 1, 0, 480);
    EXPECT_EQ(b->end, L(1, 100)) << "beat 3 is 860 ticks away";
}

TEST_F(Rests, WithAWholeNoteThresholdNotesReachTheNextConflictingAttack) {
    FakeNote* a = Note(0, 0, 60, L(0, 100));
    Note(0, 1200, 62, L(0, 1440));
    // With the threshold at the full 1920 ticks the note does not stop at the strong position 960
    // but runs on to the attack at 1200.
    Clean(0, kVoiceAny, 1, 0, 1920);
    EXPECT_EQ(a->end, L(0, 1200));

    // Upper voice notes run over lower voice attacks.
    M(1)->EditTupletZones(nullptr, T(0), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/false, /*tidy=*/false,
                          /*upperWanted=*/true, /*lowerWanted=*/true);
    // The lower voice attacks at 480, but the upper note passes over it and ends at 1200, the next
    // attack in its own voice.
    FakeNote* up = Note(1, 0, 72, L(1, 100), kVoiceUpper);
    Note(1, 480, 48, L(1, 960), kVoiceLower);
    Note(1, 1200, 74, L(1, 1440), kVoiceUpper);
    Clean(1, kVoiceAny, 1, 0, 1920);
    EXPECT_EQ(up->end, L(1, 1200));
}

TEST_F(Rests, NotesAreNotLengthenedOutOfTheirTriplet) {
    // The thirds begin at 0, 320 and 640. The note from 640 to 800 fills half of the last one, and
    // even a threshold of 1920 with no later attack leaves its end alone.
    M(0)->ClipTupletZones(nullptr, kVoiceSingle, 3, T(0), T(960), /*makeSlices=*/false, /*fitAllNotes=*/false);
    FakeNote* n = Note(0, 640, 60, L(0, 800));
    Clean(0, kVoiceAny, 1, 0, 1920);
    EXPECT_EQ(n->end, L(0, 800));
}

TEST_F(Rests, OverlapsAreRemovedOnlyWhenAsked) {
    // The note has pieces at 0 and 960 and collides with the attack at 960. Fill is off in both
    // runs, so any change comes from the overlap argument.
    FakeNote* longNote = Note(0, 0, 60, L(1, 0));
    Piece(longNote, 0, 960);
    Note(0, 960, 64, L(0, 1440));
    Clean(0, kVoiceAny, 0, 0, 480);
    EXPECT_EQ(longNote->end, L(1, 0));
    Clean(0, kVoiceAny, 0, 1, 480);
    // Once the note ends at 960, its piece starting there has no length left and goes as well.
    EXPECT_EQ(longNote->end, L(0, 960));
    EXPECT_EQ(longNote->GetNextPiece(), nullptr);
}

}  // namespace rests_test
