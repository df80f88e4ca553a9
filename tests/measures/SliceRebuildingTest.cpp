// Slice rebuilding: notes split at barlines, zone boundaries and the ends of
// other notes of their voice, merged back elsewhere; region clearing and the
// range queries.
#include <gtest/gtest.h>

#include "MeasureFixture.h"

using namespace KE;
using namespace KE::test;

namespace slice_rebuilding_test {

// Tests build notes without undo, rebuild a measure and compare where the pieces of a note start,
// as listed by Pieces.
class SliceRebuilding : public MeasureFixture {
protected:
    // The two bounds take in the whole measure, so no test depends on the limits of a partial
    // rebuild.
    void Rebuild(int measure) { M(measure)->RebuildSlices(nullptr, g_sliceZero, g_sliceFar); }
};

TEST_F(SliceRebuilding, AWholeNoteIsSplitWhereAQuarterOfItsVoiceEndsAndOnlyThere) {
    FakeNote* whole = Note(0, 0, 60, L(1, 0));
    // Both notes start at 0 in one voice, but this one ends at 480 while the other sounds on to
    // the barline. The longer note therefore needs a cut at 480.
    Note(0, 0, 64, L(0, 480));
    Rebuild(0);
    EXPECT_EQ(Pieces(whole), (std::vector<CLocation>{L(0, 0), L(0, 480)}));
    EXPECT_EQ(whole->GetNextPiece()->IsTieContinuation(), 1);
    // The cut at 480 still serves the quarter's end, so a rebuild must neither merge it away nor
    // add another.
    Rebuild(0);
    EXPECT_EQ(Pieces(whole), (std::vector<CLocation>{L(0, 0), L(0, 480)})) << "a second rebuild changes nothing";
}

TEST_F(SliceRebuilding, PiecesThatNoLongerServeAreMergedBackUnlessTiedByHand) {
    FakeNote* whole = Note(0, 0, 60, L(1, 0));
    FakeNote* quarter = Note(0, 0, 64, L(0, 480));
    Rebuild(0);
    // Detaching matters: while the quarter stayed in the slice's list, its end at 480 would still
    // call for the cut.
    quarter->Delete(nullptr, 1);
    Rebuild(0);
    EXPECT_EQ(Pieces(whole), (std::vector<CLocation>{L(0, 0)}));

    FakeNote* other = Note(1, 0, 60, L(2, 0));
    FakeNote* piece = Piece(other, 1, 960);
    // No other note ends at 960, so this piece would be merged like the one above. The note head
    // override is what keeps it.
    piece->headOverride = 1;
    Rebuild(1);
    EXPECT_EQ(Pieces(other), (std::vector<CLocation>{L(1, 0), L(1, 960)}));
}

TEST_F(SliceRebuilding, ANoteCrossingTheBarlineContinuesInTheNextMeasure) {
    FakeNote* half = Note(0, 1440, 60, L(1, 480));
    // Rebuilding the later measure brings in the continuation of a note that starts in the one
    // before.
    Rebuild(1);
    EXPECT_EQ(Pieces(half), (std::vector<CLocation>{L(0, 1440), L(1, 0)}));

    // A note of the pitch already at the next measure's start ends the earlier one there.
    FakeNote* early = Note(1, 1440, 62, L(2, 480));
    // This note has the pitch and voice of the early one, so a continuation at the same place
    // would collide with it. The early note is cut back to the barline instead.
    Note(2, 0, 62, L(2, 480));
    Rebuild(2);
    EXPECT_EQ(Pieces(early), (std::vector<CLocation>{L(1, 1440)}));
    EXPECT_EQ(early->end, L(2, 0));
}

TEST_F(SliceRebuilding, ANoteCarriedIntoTwoVoicesTakesItsVoiceByTheSplitPitch) {
    // With no notes of its own, the slice's split pitch is 71.
    M(1)->EditTupletZones(nullptr, T(0), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/false, /*tidy=*/false,
                          /*upperWanted=*/true, /*lowerWanted=*/true);
    M(2)->EditTupletZones(nullptr, T(0), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/false, /*tidy=*/false,
                          /*upperWanted=*/true, /*lowerWanted=*/true);
    // The pitches sit on either side of the split at 71: 70 goes to the lower voice, and 71 itself
    // counts as upper. Each note is carried into a measure of its own because a piece already in
    // the slice would shift the split pitch for the next.
    FakeNote* low = Note(0, 960, 70, L(1, 480));
    FakeNote* high = Note(1, 960, 71, L(2, 480), kVoiceSingle);
    Rebuild(1);
    Rebuild(2);
    ASSERT_NE(low->GetNextPiece(), nullptr);
    ASSERT_NE(high->GetNextPiece(), nullptr);
    EXPECT_EQ(low->GetNextPiece()->GetVoice(), kVoiceLower);
    EXPECT_EQ(high->GetNextPiece()->GetVoice(), kVoiceUpper);
}

TEST_F(SliceRebuilding, NotesEndingAtTheTripletEndLoseTheirInnerPieces) {
    M(0)->ClipTupletZones(nullptr, kVoiceSingle, 3, T(960), T(1440), /*makeSlices=*/false, /*fitAllNotes=*/false);
    FakeNote* n = Note(0, 960, 60, L(0, 1440));
    // The piece sits on the second third, at 1120. Since the note lasts to the triplet's end at
    // 1440, the cut inside the triplet is not needed.
    Piece(n, 0, 1120);
    M(0)->UnsplitNotesAtTupletEnds(nullptr);
    EXPECT_EQ(Pieces(n), (std::vector<CLocation>{L(0, 960)}));
}

TEST_F(SliceRebuilding, NoteEndsAtTheBarlineMoveToTheNextMeasure) {
    // Tick 1920 of measure 0 and tick 0 of measure 1 are the same moment, but the two locations do
    // not compare equal. The call settles on the later measure's form.
    FakeNote* n = Note(0, 960, 60, L(0, 1920));
    M(0)->NormaliseNoteEndsAtBarline(nullptr);
    EXPECT_EQ(n->end, L(1, 0));
}

TEST_F(SliceRebuilding, ClearingARangeDropsItsSlicesFreeTextsAndClefsButKeepsTupletStarts) {
    CTrackMeasure* m = M(0);
    m->ClipTupletZones(nullptr, kVoiceSingle, 3, T(960), T(1440), /*makeSlices=*/false, /*fitAllNotes=*/false);
    // This note lies in the triplet beyond the cleared range, while the one at 600 and the clef at
    // 720 fall inside it.
    Note(0, 1120, 67, L(0, 1280));
    Note(0, 600, 60, L(0, 720));
    m->SetMidMeasureClef(T(720), 354);
    std::vector<FakeFreeText*> texts;
    // The range from 480 to 960 includes its start and excludes its end: the texts at 480 and 700
    // go, those at 960 and 1200 stay.
    for (LONG at : {960, 480, 1200, 700}) {
        auto* t = new FakeFreeText(nullptr);
        t->measure = m;
        t->at = T(at);
        m->AddEngraveObject(nullptr, t);
        texts.push_back(t);
    }
    m->ClearRegion(nullptr, T(480), T(960), nullptr);
    std::vector<LONG> left;
    for (CTrackMeasureFreeText* t = m->GetFirstFreeText(); t; t = t->GetNextInMeasure())
        left.push_back(t->GetSliceValue().ToTicks());
    EXPECT_EQ(left, (std::vector<LONG>{1200, 960})) << "newest first, the cleared ones gone";
    EXPECT_EQ(S(0, 600), nullptr);
    EXPECT_EQ(m->GetFirstMidMeasureClef(), nullptr);
    EXPECT_NE(S(0, 960), nullptr) << "the triplet's start keeps its slice";
    // The triplet begins where the cleared range stops, so its zone must come through with its
    // number intact.
    EXPECT_NE(m->FindZoneAt(kVoiceSingle, T(1000))->GetTupletNumber(), 0);
}

TEST_F(SliceRebuilding, RangesWidenToWholeTriplets) {
    M(0)->ClipTupletZones(nullptr, kVoiceSingle, 3, T(960), T(1440), /*makeSlices=*/false, /*fitAllNotes=*/false);
    Note(0, 1120, 67, L(0, 1280));
    // Both ends fall inside the triplet from 960 to 1440, so the start moves back to 960 and the
    // end forward to 1440.
    CSlice first = T(1000), last = T(1200);
    M(0)->ExpandRangeToTuplets(first, last);
    EXPECT_EQ(first, T(960));
    EXPECT_EQ(last, T(1440));
    first = T(0);
    // A range up to 960 does not reach into the triplet that begins there, so widening it to 1440
    // would take in too much.
    last = T(960);
    M(0)->ExpandRangeToTuplets(first, last);
    EXPECT_EQ(last, T(960)) << "an end exactly at a zone start stays";
}

TEST_F(SliceRebuilding, QueriesOnNotesAndAttacks) {
    FakeNote* n = Note(0, 0, 60, L(0, 960));
    // The continuation at 480 lies halfway through the note. It tells apart queries that count
    // each piece from those that count attacks.
    Piece(n, 0, 480);
    CTrackMeasure* m = M(0);
    EXPECT_TRUE(m->HasNoteAt(T(0), kVoiceSingle, /*firstPiecesOnly=*/true));
    EXPECT_TRUE(m->HasNoteAt(T(480), kVoiceSingle, /*firstPiecesOnly=*/false));
    EXPECT_FALSE(m->HasNoteAt(T(480), kVoiceSingle, /*firstPiecesOnly=*/true)) << "a continuation is no attack";
    EXPECT_TRUE(m->HasNoteAt(T(700), kVoiceAny, /*firstPiecesOnly=*/false)) << "still sounding";
    // The end is exclusive, so the note is silent at 960 itself.
    EXPECT_FALSE(m->HasNoteAt(T(960), kVoiceAny, /*firstPiecesOnly=*/false));
    // Excluding the start at 0 leaves the continuation at 480 as the one piece in range. It counts
    // in the last query, where pieces other than the first are allowed.
    EXPECT_FALSE(m->HasAttackBetween(kVoiceSingle, T(0), /*firstIncluded=*/false, T(960), /*lastIncluded=*/true,
                                     /*firstPiecesOnly=*/true));
    EXPECT_TRUE(m->HasAttackBetween(kVoiceSingle, T(0), /*firstIncluded=*/true, T(960), /*lastIncluded=*/false,
                                    /*firstPiecesOnly=*/true));
    EXPECT_TRUE(m->HasAttackBetween(kVoiceSingle, T(0), /*firstIncluded=*/false, T(960), /*lastIncluded=*/true,
                                    /*firstPiecesOnly=*/false));
}

}  // namespace slice_rebuilding_test
