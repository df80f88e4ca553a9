// Tuplet zones: the grid, the zone checks and their errors, and the editing
// operations (split, combine, clip, remove, tidy, rescale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeasureFixture.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using namespace KE::test;

namespace tuplet_zone_test {

// Records where a zone starts but not where it ends, so a zone's length shows only through the
// start of the zone after it: {960, 0, 3}, {1440, 0, 0} is a triplet of 480 ticks. In the expected
// lists below, group 0 is the single voice, 1 the upper and 2 the lower.
struct ZoneShape {
    LONG start;
    int group;
    int tuplet;
    bool operator==(const ZoneShape& o) const { return start == o.start && group == o.group && tuplet == o.tuplet; }
};

// GoogleTest finds this operator because it lives in the same namespace as the struct. Without it
// a failed comparison would print the raw bytes of each zone.
std::ostream& operator<<(std::ostream& os, const ZoneShape& z) {
    return os << "{" << z.start << ", " << z.group << ", " << z.tuplet << "}";
}

// Follows the zone links in their own order and does not sort. The expected lists therefore also
// fix that order, for example upper before lower where both start at the same tick.
std::vector<ZoneShape> shapeOf(CTrackMeasure* m) {
    std::vector<ZoneShape> out;
    for (CTrackMeasureZone* z = m->GetFirstZone(); z; z = z->GetNext())
        out.push_back({z->GetStart().ToTicks(), z->GetVoiceGroup(), z->GetTupletNumber()});
    return out;
}

// Passing no message pointer asks for the code alone. The value describes the latest check only if
// the caller reads it before running another one.
int lastError(std::string* message = nullptr) { return GetLastEngineError(message, nullptr); }

class TupletZones : public MeasureFixture {
protected:
    // A zone of the single voice from `from` to `to` with the tuplet number.
    CTrackMeasureZone* Tuplet(int measure, LONG from, LONG to, int n) {
        // Clipping cuts the zones already there: a triplet from 960 to 1440 in an untouched
        // measure leaves a plain zone before it and another after it. The null first argument
        // stands where other tests pass undo(), so this setup adds no undo step of its own.
        return M(measure)->ClipTupletZones(nullptr, kVoiceSingle, n, T(from), T(to), /*makeSlices=*/false,
                                           /*fitAllNotes=*/false);
    }
};

TEST_F(TupletZones, TripletGridInAFourFourMeasure) {
    CTrackMeasureZone* z = Tuplet(0, 960, 1440, 3);
    EXPECT_EQ(shapeOf(M(0)), (std::vector<ZoneShape>{{0, 0, 0}, {960, 0, 3}, {1440, 0, 0}}));
    EXPECT_EQ(z->GetEndSlice(), T(1440));
    // The zone is 480 ticks long and has three units, so one unit is 480 / 3 = 160 ticks.
    EXPECT_EQ(z->GetTupletUnitTicks(), 160);
    // The second argument divides the unit: 160 / 4 gives a grid of 40 ticks counted from the zone
    // start. 1120 is 160 ticks in and 1000 is 40 ticks in, so both fit, while 1010 is 50 ticks in
    // and does not.
    EXPECT_TRUE(z->IsOnTupletGrid(T(1120), 4));
    EXPECT_TRUE(z->IsOnTupletGrid(T(1000), 4));
    EXPECT_FALSE(z->IsOnTupletGrid(T(1010), 4));
    CSlice up;
    // From 1010 the next multiple of 40 counted from 960 is 80, which gives 1040.
    ASSERT_TRUE(z->RoundUpToTupletGrid(up, T(1010), 4));
    EXPECT_EQ(up, T(1040));

    CSlice snapped;
    // 1000 is itself on the 40-tick grid, yet snapping goes on to 1120, the first whole unit
    // inside the given range.
    z->SnapIntoZone(snapped, T(1000), T(1920));
    EXPECT_EQ(snapped, T(1120));
    M(0)->GetFirstZone()->SnapIntoZone(snapped, T(899), T(1919));
    EXPECT_EQ(snapped, T(960)) << "a plain zone snaps to the strongest position";
}

TEST_F(TupletZones, AZoneTooShortForItsGridIsRefusedNotDividedBy) {
    CTrackMeasure* m = M(0);
    // The zone gets its end from the next zone in the measure, so the plain zone at 975 is what
    // makes this one 15 ticks long. The constructor links each zone into the measure, which is why
    // the second pointer need not be kept.
    auto* z = new CTrackMeasureZone(nullptr, m, T(960), kVoiceSingle, 5);
    new CTrackMeasureZone(nullptr, m, T(975), kVoiceSingle, 0);
    // 15 / 5 leaves a unit of 3 ticks, and dividing that by 4 gives 0 in whole numbers. Grid
    // questions must then answer no, even for the zone's own start.
    EXPECT_EQ(z->GetTupletUnitTicks(), 3);
    EXPECT_FALSE(z->IsOnTupletGrid(T(960), 4));
    CSlice out = T(7);
    // A refused rounding must leave the output as it was, which the starting value 7 makes
    // visible.
    EXPECT_FALSE(z->RoundUpToTupletGrid(out, T(961), 4));
    EXPECT_EQ(out, T(7));
    Note(0, 960, 60, L(0, 975));
    EXPECT_FALSE(z->CheckZone(/*checkEnds=*/true, /*checkTies=*/true));
    EXPECT_EQ(lastError(), 11001);
    // These two calls have no result to compare. They are here because they work with the same
    // grid and must return without dividing by its zero step.
    z->FitNoteEnds(nullptr, T(960), T(975));
    z->ExtendNotesToPlayedEnds(nullptr, 4);

    // A tuplet zone of length 0 has no unit at all.
    auto* empty = new CTrackMeasureZone(nullptr, m, T(1200), kVoiceSingle, 3);
    new CTrackMeasureZone(nullptr, m, T(1200), kVoiceSingle, 0);
    EXPECT_EQ(empty->GetTupletUnitTicks(), 0);
    EXPECT_FALSE(empty->IsOnTupletGrid(T(1200), 1));
    CSlice snapped;
    // With no unit to snap to, the lower bound of the range comes back unchanged.
    empty->SnapIntoZone(snapped, T(1100), T(1900));
    EXPECT_EQ(snapped, T(1100));
}

TEST_F(TupletZones, ZoneChecksReportTheirErrors) {
    // Both note columns are positions in the measure, not lengths: 1280 and 1680 describe a note
    // of 400 ticks that crosses the triplet's end at 1440. An expected code of 0 means that the
    // check must pass.
    struct Case {
        const char* what;
        LONG zoneFrom, zoneTo;  // a triplet zone, or none when equal
        LONG at, end;           // the note, in measure 0 (end in ticks from its start)
        LONG piece;             // a tied piece of the note, or -1
        int code;
    };
    const Case cases[] = {
        {"start off the tuplet grid", 960, 1440, 1010, 1120, -1, 11001},
        {"end off the tuplet grid", 960, 1440, 960, 1010, -1, 11002},
        {"tuplet position without a tuplet", 0, 0, 1001, 1200, -1, 11003},
        {"end off the plain grid", 0, 0, 0, 481, -1, 11004},
        {"span that does not fit the meter", 0, 720, 0, 240, -1, 11005},
        {"running out of the tuplet untied", 960, 1440, 1280, 1680, -1, 11007},
        {"running out tied at the zone end", 960, 1440, 1280, 1680, 1440, 0},
        {"on the grid", 960, 1440, 1120, 1280, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Running the setup again for each row keeps the zones and notes of one case out of the
        // next.
        SetUp();
        if (c.zoneTo > c.zoneFrom) Tuplet(0, c.zoneFrom, c.zoneTo, 3);
        FakeNote* n = Note(0, c.at, 62, L(0, c.end));
        if (c.piece >= 0) Piece(n, 0, c.piece);
        // Clearing after the setup and just before the check ensures that the code read below
        // comes from this check.
        ClearEngineWarning();
        const bool ok = M(0)->CheckAllZones(/*checkEnds=*/true, /*checkTies=*/true);
        std::string why;
        const int code = lastError(&why);
        EXPECT_EQ(ok, c.code == 0) << code << " " << why;
        // The code is compared only for failing rows; for a passing row the return value alone
        // decides.
        if (c.code) {
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST_F(TupletZones, MisalignmentMessageNamesTheEndAndTheTrack) {
    track->SetName(nullptr, "Flute");
    // The note starts on the grid and ends one tick past 480, so the reported position must be its
    // end. Measure index 1 appears as 2 in the message because measures are shown counting from
    // one.
    Note(1, 0, 62, L(1, 481));
    ASSERT_FALSE(M(1)->CheckAllZones(/*checkEnds=*/true, /*checkTies=*/true));
    std::string message;
    EXPECT_EQ(lastError(&message), 11004);
    EXPECT_EQ(message, "Action would result in misalignment of tuplet at 2:481 in track: Flute");
}

TEST_F(TupletZones, CombiningAdjacentTripletsMakesOneZone) {
    CTrackMeasure* m = M(0);
    CTrackMeasureZone* a = Tuplet(0, 0, 480, 3);
    CTrackMeasureZone* b = Tuplet(0, 480, 960, 3);
    // Two triplets of 480 ticks become one of 960, so the unit grows from 160 to 320 ticks.
    m->CombineTuplets(nullptr, a, b);
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 3}, {960, 0, 0}}));

    CTrackMeasureZone* c = Tuplet(1, 0, 480, 3);
    // This pair is adjacent and equally long, so the differing tuplet numbers, 3 and 5, are what
    // the call must refuse.
    CTrackMeasureZone* d = Tuplet(1, 480, 960, 5);
    try {
        M(1)->CombineTuplets(nullptr, c, d);
        FAIL();
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10220);
        EXPECT_EQ(e.GetMessage(),
                  "Cannot combine tuplets that are not adjacent, or of same voice, or of different lengths.");
    }
    // Here the numbers and lengths match, but the joined zone would run 480 ticks from 240 and lie
    // across the beat at 480, hence the different error code.
    CTrackMeasureZone* e1 = Tuplet(2, 240, 480, 3);
    CTrackMeasureZone* e2 = Tuplet(2, 480, 720, 3);
    try {
        M(2)->CombineTuplets(nullptr, e1, e2);
        FAIL();
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10221);
        EXPECT_EQ(e.GetMessage(), "Cannot combine tuplet because it would be misaligned in measure.");
    }
}

TEST_F(TupletZones, SplittingKeepsTripletsThatStillFitAndMakesOthersPlain) {
    CTrackMeasureZone* z = Tuplet(0, 0, 960, 3);
    // Splitting at the zone's own start must change nothing, in particular not leave a zone of
    // length 0 behind.
    z->SplitAt(nullptr, T(0));
    EXPECT_EQ(shapeOf(M(0)), (std::vector<ZoneShape>{{0, 0, 3}, {960, 0, 0}}));
    // Each half is 480 ticks long and still divides into three units of 160.
    z->SplitAt(nullptr, T(480));
    EXPECT_EQ(shapeOf(M(0)), (std::vector<ZoneShape>{{0, 0, 3}, {480, 0, 3}, {960, 0, 0}}));

    // A note running over the split point without a tie makes its part plain.
    CTrackMeasureZone* y = Tuplet(1, 0, 960, 3);
    // The end at 640 is two units of 320 in the undivided zone, but it lies beyond the split at
    // 480. Only the first half loses its tuplet number; the second stays a triplet.
    Note(1, 0, 60, L(1, 640));
    y->SplitAt(nullptr, T(480));
    EXPECT_EQ(shapeOf(M(1)), (std::vector<ZoneShape>{{0, 0, 0}, {480, 0, 3}, {960, 0, 0}}));
}

TEST_F(TupletZones, RescalingATripletByTwoMakesItPlain) {
    CTrackMeasureZone* z = Tuplet(0, 480, 960, 3);
    // The arguments 1, 2 double the positions: the start moves from 480 to 960.
    z->Rescale(nullptr, 1, 2);
    EXPECT_EQ(z->GetStart(), T(960));
    EXPECT_EQ(z->GetTupletNumber(), 0);
}

TEST_F(TupletZones, ClippingVoicesMergesUpperAndLowerIntoOneSingleTriplet) {
    CTrackMeasure* m = M(0);
    m->GetFirstZone()->SplitVoices(nullptr, /*relink=*/false);
    CTrackMeasureZone* lower = m->FindZoneAt(kVoiceLower, T(0));
    ASSERT_NE(lower, nullptr);
    // The lower zone spans the whole measure, so its unit is 1920 / 3 = 640 ticks, exactly the
    // length of the note added next.
    lower->SetTupletNumber(nullptr, 3);
    Note(0, 0, 48, L(0, 640), kVoiceLower);
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 1, 0}, {0, 2, 3}}));
    // The upper voice holds no notes, and the merged zone takes the tuplet number of the lower
    // one.
    m->ClipVoiceZones(nullptr, T(0), T(1920), /*resetVoices=*/false);
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 3}}));
}

TEST_F(TupletZones, EditingZonesSplitsARangeIntoTwoVoicesAndBack) {
    CTrackMeasure* m = M(0);
    Note(0, 960, 72, L(0, 1440));
    Note(0, 960, 55, L(0, 1440));
    Begin();
    // Pitch 60 is the dividing line, so 72 goes to the upper voice and 55 to the lower. The range
    // runs to the end of the measure, which is why no third plain zone follows.
    m->EditTupletZones(undo(), T(960), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/true, /*tidy=*/true,
                       /*upperWanted=*/true, /*lowerWanted=*/true);
    EXPECT_EQ(End(), 1);
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 0}, {960, 1, 0}, {960, 2, 0}}));
    CTrackMeasureSlice* s = S(0, 960);
    EXPECT_EQ(s->GetFirstNote()->GetVoice(), kVoiceUpper);
    EXPECT_EQ(s->GetLastNote()->GetVoice(), kVoiceLower);
    EXPECT_TRUE(s->IsInSplitZone());

    Begin();
    // Resetting the voices matters as much as merging the zones: the notes must return to the
    // single voice along with them.
    m->ClipVoiceZones(undo(), T(960), T(1920), /*resetVoices=*/true);
    EXPECT_EQ(End(), 1);
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 0}}));
    EXPECT_EQ(s->GetLastNote()->GetVoice(), kVoiceSingle);

    // The first undo brings back the two voices and the second the state before the split, so each
    // edit must have been recorded as one complete step.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 0}, {960, 1, 0}, {960, 2, 0}}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(shapeOf(m), (std::vector<ZoneShape>{{0, 0, 0}}));
    EXPECT_EQ(s->GetFirstNote()->GetVoice(), kVoiceSingle);
}

TEST_F(TupletZones, RemovingTheTupletOfAnEmptyZoneFailsButDropsSlicesOffTheGrid) {
    CTrackMeasureZone* z = Tuplet(0, 960, 1440, 3);
    M(0)->FindOrCreateSlice(T(1000), nullptr, CreateMissing::Yes);
    M(0)->FindOrCreateSlice(T(1200), nullptr, CreateMissing::Yes);
    // A false result does not mean that nothing changed: the tuplet number stays, but the empty
    // slice at 1000 is dropped. The one at 1200, halfway through the zone, is kept.
    EXPECT_FALSE(z->RemoveTuplet(nullptr, /*byPlayedPosition=*/false));
    EXPECT_EQ(z->GetTupletNumber(), 3);
    EXPECT_EQ(S(0, 1000), nullptr);
    EXPECT_NE(S(0, 1200), nullptr);
}

TEST_F(TupletZones, RemovingATupletMovesItsNotesToPlainPositions) {
    CTrackMeasureZone* z = Tuplet(0, 0, 480, 3);
    FakeNote* a = Note(0, 0, 60, L(0, 160));
    FakeNote* b = Note(0, 160, 62, L(0, 320));
    FakeNote* c = Note(0, 320, 64, L(0, 480));
    Begin();
    // The starts 0, 160 and 320 become 0, 240 and 360, which spaces the notes 240, 120 and 120
    // ticks. The ends have to move as well, or the closing check, which includes ends, would fail.
    EXPECT_TRUE(z->RemoveTuplet(undo(), /*byPlayedPosition=*/false));
    EXPECT_EQ(End(), 1);
    EXPECT_EQ(z->GetTupletNumber(), 0);
    EXPECT_EQ(a->GetStartLocation(), L(0, 0));
    EXPECT_EQ(b->GetStartLocation(), L(0, 240));
    EXPECT_EQ(c->GetStartLocation(), L(0, 360));
    EXPECT_TRUE(M(0)->CheckAllZones(/*checkEnds=*/true, /*checkTies=*/true));
}

TEST_F(TupletZones, TidyingDissolvesUnusedTripletsAndDropsRedundantZones) {
    Tuplet(0, 960, 1440, 3);
    // Once the empty triplet turns plain, three plain zones lie side by side and collapse into the
    // first, which is also the zone returned.
    EXPECT_EQ(M(0)->TidyZones(nullptr, /*strict=*/false), M(0)->GetFirstZone());
    EXPECT_EQ(shapeOf(M(0)), (std::vector<ZoneShape>{{0, 0, 0}}));

    // A triplet with a note inside it after its start stays.
    Tuplet(1, 960, 1440, 3);
    Note(1, 1120, 60, L(1, 1280));
    M(1)->TidyZones(nullptr, /*strict=*/false);
    EXPECT_EQ(shapeOf(M(1)), (std::vector<ZoneShape>{{0, 0, 0}, {960, 0, 3}, {1440, 0, 0}}));
}

TEST_F(TupletZones, NoteEndsAreFittedToTheTupletUnit) {
    CTrackMeasureZone* z = Tuplet(0, 960, 1440, 3);
    FakeNote* n = Note(0, 960, 60, L(0, 1010));
    // The length of 50 ticks grows to a whole unit of 160. The end does not stop at 1040, although
    // that is the next point on the finer 40-tick grid.
    z->FitNoteEnds(nullptr, T(960), T(1440));
    EXPECT_EQ(n->end, L(0, 1120));
}

TEST_F(TupletZones, NotesReachTheirPlayedEndsUnlessAnotherNoteStarts) {
    CTrackMeasureZone* z = M(0)->GetFirstZone();
    FakeNote* n = Note(0, 0, 60, L(0, 240));
    n->playedEnd = L(0, 900);
    z->ExtendNotesToPlayedEnds(nullptr, 4);
    EXPECT_EQ(n->end, L(0, 900));

    FakeNote* m = Note(1, 0, 60, L(1, 240));
    m->playedEnd = L(1, 900);
    // This note starts between the written end at 240 and the played end at 900. The first note
    // then keeps its end at 240 and is not stretched even as far as 600.
    Note(1, 600, 64, L(1, 960));
    M(1)->GetFirstZone()->ExtendNotesToPlayedEnds(nullptr, 4);
    EXPECT_EQ(m->end, L(1, 240));
}

TEST_F(TupletZones, TupletConflictsAreReportedBeforePlacing) {
    CTrackMeasure* m = M(0);
    Tuplet(0, 960, 1440, 3);
    std::string message;
    // A triplet without notes does not block a plain note, so the same zone gives 0 here and 1
    // once it holds a note.
    EXPECT_EQ(m->CheckTupletConflict(T(960), T(1440), 0, kVoiceSingle, message), 0) << "an empty triplet";
    Note(0, 960, 60, L(0, 1120));
    EXPECT_EQ(m->CheckTupletConflict(T(1200), T(1680), 0, kVoiceSingle, message), 1);
    // The position reads measure, beat and tick, the first two counted from one: 960 ticks is two
    // beats in, hence beat 3, tick 0.
    EXPECT_EQ(message, "This note would conflict with a 3-tuplet starting at: 1/3/0");
    EXPECT_EQ(m->CheckTupletConflict(T(1200), T(1680), 0, kVoiceLower, message), 0) << "another voice group";

    Note(1, 480, 60, L(1, 960));
    EXPECT_EQ(M(1)->CheckTupletConflict(T(0), T(960), 3, kVoiceSingle, message), 1);
    EXPECT_EQ(message, "This tuplet would overlap nearby non-tuplet notes");
    // The span begins exactly where the note ends, and touching does not count as overlapping.
    EXPECT_EQ(M(1)->CheckTupletConflict(T(960), T(1440), 3, kVoiceSingle, message), 0)
        << "a plain zone without notes in the span";
}

TEST_F(TupletZones, OrnamentOnlyFlagFollowsTheOrnamentsThatPlayTheNotes) {
    CTrackMeasureZone* z = Tuplet(0, 960, 1440, 3);
    Note(0, 1120, 60, L(0, 1280));
    EXPECT_FALSE(z->UpdateOrnamentOnlyFlag(nullptr, M(0), 0));
    // Zone and note stay the same between the two calls, so the ornament spanning 960 to 1440 is
    // all that turns the answer to true.
    Ornament(0, 1120, L(0, 960), L(0, 1440), 0);
    EXPECT_TRUE(z->UpdateOrnamentOnlyFlag(nullptr, M(0), 0));
    EXPECT_EQ(z->GetOrnamentOnlyFlag(), 1);
}

}  // namespace tuplet_zone_test
