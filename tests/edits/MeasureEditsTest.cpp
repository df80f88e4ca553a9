// Measure structure edits: splitting, joining, inserting, deleting and
// re-barring measures keep every note where it sounds.
#include "EditFixture.h"

#include <functional>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE::test {
namespace {

// The three meters last 1920, 1440 and 960 ticks, with 480 to the quarter. The sums in the tests
// rest on these lengths.
const CMeterDef kFour(4, 4);
const CMeterDef kThree(3, 4);
const CMeterDef kTwo(2, 4);

// The staff brackets that begin at a conductor measure; only where it is matters here.
class BracketList : public CEngrave {
public:
    using CEngrave::CEngrave;
    // This answer is all that tells the object apart from a plain engraved one.
    int IsBracketList() const override { return 1; }
};

class MeasureEditsTest : public EditFixture {
protected:
    // Null until a test adds its track; MakeSong does so, and tests with other meters do it
    // themselves.
    CTrack* piano = nullptr;

    // Four 4/4 measures with notes on both sides of beat 3 of measure 1 and one held across it.
    void MakeSong() {
        // Measures come before the notes, whose ticks are turned into locations by them.
        AddMeasures(4, kFour);
        piano = AddTrack("Piano");
        AddNote(piano, 0, 1920, 48);
        AddNote(piano, 1920, 1920 + 480, 60);
        AddNote(piano, 1920 + 480, 1920 + 1440, 64);      // across beat 3
        AddNote(piano, 1920 + 1440, 2 * 1920 + 480, 67);  // across the barline
        // Ends at tick 7680, the very end of the song, so edits are also tried on a note that
        // reaches the last barline.
        AddNote(piano, 3 * 1920, 4 * 1920, 72);
    }
};

TEST_F(MeasureEditsTest, SplittingAtBeatThreeGivesTwoMeasuresOfTwoFourAtTheSameTicks) {
    MakeSong();
    const auto before = Played();
    Begin("Split Measure");
    // 960 is half of the 1920 ticks of measure 1, so both halves come out as 2/4. The new measure
    // starts at 2880 and the one after it still at 3840.
    Conductor()->SplitMeasure(Undo(), 1, T(960), kBarlineSingle, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Meters(), (std::vector<std::string>{"4/4", "2/4", "2/4", "4/4", "4/4"}));
    EXPECT_EQ(Conductor()->GetMeasureStartTick(2), 1920 + 960);
    EXPECT_EQ(Conductor()->GetMeasureStartTick(3), 2 * 1920);
    EXPECT_EQ(Played(), before);
    CTrackMeasureNote* held = NoteAt(piano, L(1, 480), 64);
    ASSERT_NE(held, nullptr);
    // The note sounds from 2400 to 3360. The new barline at 2880 cuts it, so a second piece starts
    // there while the played note stays one.
    EXPECT_EQ(PieceTicks(held), (std::vector<LONG>{2400, 2880})) << "tied over the new barline";
    ExpectSound("after the split");
    UndoAll();
    EXPECT_EQ(Meters(), (std::vector<std::string>{"4/4", "4/4", "4/4", "4/4"}));
    EXPECT_EQ(Played(), before);
}

TEST_F(MeasureEditsTest, SplittingOffTheSmallestGridIsRefusedAndChangesNothing) {
    MakeSong();
    // The saved bytes are the yardstick, so a split that failed halfway would show even if the
    // notes still sounded the same.
    const auto bytes = FileBytes();
    Begin("Split Measure");
    try {
        Conductor()->SplitMeasure(Undo(), 1, CSlice(1000, 1920), kBarlineSingle, true);
        FAIL() << "no error";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10821);
        EXPECT_EQ(e.GetMessage(), "Cannot split measure in the middle of a triplet or tuplet");
    }
    // The raised error skipped End, so the transaction is still open. The conductor is called
    // directly here, which leaves the rollback to the test.
    song.RollbackTransaction(0);
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(MeasureEditsTest, JoiningThreeFourAndTwoFourGivesFiveFourWhateverMeterIsAsked) {
    // Asked once for the right sum and once for 4/4. Lengths 1440 and 960 add up to 2400, which is
    // 5/4 in both rounds.
    for (const CMeterDef& asked : {CMeterDef(5, 4), kFour}) {
        SCOPED_TRACE(asked.GetMeasureTicks());
        AddMeasures({kThree, kTwo, kFour});
        piano = AddTrack("Piano");
        // Sounds from 960 to 1920 over the barline at 1440, so it starts out as two pieces.
        AddNote(piano, 960, 1440 + 480, 60);  // across the barline being removed
        AddNote(piano, 1440 + 480, 1440 + 960, 62);
        const auto before = Played();
        Begin("Join Measure With Next");
        Conductor()->JoinMeasures(Undo(), 0, asked, true, nullptr);
        ASSERT_EQ(End(), 1);
        EXPECT_EQ(Meters(), (std::vector<std::string>{"5/4", "4/4"}));
        EXPECT_EQ(Played(), before);
        CTrackMeasureNote* held = NoteAt(piano, L(0, 960), 60);
        ASSERT_NE(held, nullptr);
        // Joined, measure 0 runs to 2400, so the release at 1920 now falls within the measure
        // where the note starts.
        EXPECT_EQ(held->GetEndLocation(), L(0, 1920));
        ExpectSound("after the join");
        UndoAll();
        EXPECT_EQ(Meters(), (std::vector<std::string>{"3/4", "2/4", "4/4"}));
        // A fresh song for the next meter.
        song.GetTrackList()->DeleteTrack(nullptr, piano);
        // AddMeasures appends, so without this the second round would begin behind the three
        // measures of the first and the expected meters would not match.
        Conductor()->DeleteMeasures(nullptr, 0, 3, true, false, false);
    }
}

TEST_F(MeasureEditsTest, InsertingAtTheStartMovesTheMusicAndKeepsTheSetUp) {
    MakeSong();
    // Controller 7 is channel volume. Together with the first tempo it is set-up at tick 0, while
    // the tempo at 1920 belongs to the music.
    new CEventControlChange(nullptr, piano->GetEventStream(), 0, 7, 100, true);
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 0, 600000, true);
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 1920, 400000, true);
    auto before = Played();
    Begin("Insert Measure");
    // Two 3/4 measures go in before measure 0, which moves the music by 2 * 1440 = 2880 ticks.
    Conductor()->InsertMeasures(Undo(), kThree, kThree.GetDefaultBeatGrouping(), 0, 2, true, true, false, true,
                                nullptr);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Meters(), (std::vector<std::string>{"3/4", "3/4", "4/4", "4/4", "4/4", "4/4"}));
    for (PlayedNote& n : before) {
        n.on += 2880;
        n.off += 2880;
    }
    EXPECT_EQ(Played(), before);
    // The first note now attacks at 2880, so an event at tick 0 at the head of the stream can only
    // be the volume.
    EXPECT_EQ(piano->GetEventStream()->GetHead()->GetTick(), 0) << "the volume stays at the start";
    std::vector<std::int32_t> tempi;
    for (CMidiEvent* e = Conductor()->GetEventStream()->GetHead(); e; e = e->GetNext()) tempi.push_back(e->GetTick());
    // The opening tempo stays at 0 and the later one goes with the music from 1920 to 4800.
    EXPECT_EQ(tempi, (std::vector<std::int32_t>{0, 1920 + 2880}));
    EXPECT_TRUE(Conductor()->HasFinalBarline());
    ExpectSound("after inserting at the start");
}

TEST_F(MeasureEditsTest, StaffBracketsBeginWhereTheirMeasureWentOrWithMeasuresInsertedBeforeIt) {
    MakeSong();
    auto* brackets = new BracketList(nullptr);
    brackets->MoveTo(nullptr, Conductor()->GetMeasureAt(0));
    // Looks through the conductor as it is at each call, so one helper serves after every edit. A
    // list is returned so that a bracket left behind or doubled would show.
    auto bracketsAt = [&] {
        std::vector<int> out;
        for (int i = 0; i < Conductor()->GetMeasureCount(); ++i)
            if (Conductor()->GetMeasureAt(i)->GetBracketList()) out.push_back(i);
        return out;
    };
    Begin("Insert Measure");
    // Two measures go in ahead of the bracketed one. The brackets must be on the first new
    // measure, not on their old one, now at index 2.
    Conductor()->InsertMeasures(Undo(), kFour, kFour.GetDefaultBeatGrouping(), 0, 2, true, true, false, true, nullptr);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(bracketsAt(), (std::vector<int>{0}));
    EXPECT_EQ(brackets->GetOwner(), Conductor()->GetMeasureAt(0));

    Begin("Delete Measures");
    // Takes away the two inserted measures and the first of the original ones. The measure holding
    // the brackets goes, and they pass to the one that becomes the first.
    Conductor()->DeleteMeasures(Undo(), 0, 3, true, false, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(bracketsAt(), (std::vector<int>{0}));
    EXPECT_EQ(brackets->GetOwner(), Conductor()->GetMeasureAt(0));

    UndoAll();
    EXPECT_EQ(bracketsAt(), (std::vector<int>{0}));
    // Checked from the object's side too, since the measure's link and the object's owner have to
    // be restored together.
    EXPECT_EQ(brackets->GetOwner(), Conductor()->GetMeasureAt(0));
    EXPECT_EQ(Conductor()->GetMeasureCount(), 4);
}

TEST_F(MeasureEditsTest, TheFinalBarlineStaysOnTheLastMeasure) {
    MakeSong();
    Conductor()->MoveFinalBarlineToEnd(nullptr, 0, 0);
    Begin("Insert Measure");
    // Index 4 is one past the last of four measures, so this inserts at the end and the final
    // barline has to move on.
    Conductor()->InsertMeasures(Undo(), kFour, kFour.GetDefaultBeatGrouping(), 4, 1, true, true, false, true, nullptr);
    ASSERT_EQ(End(), 1);
    EXPECT_TRUE(Conductor()->HasFinalBarline());
    // The measure that used to be last must be left with no barline object at all.
    EXPECT_EQ(Conductor()->GetMeasureAt(3)->GetBarline(), nullptr);
    Begin("Delete Measures");
    // Of five measures the last two go, and with them the one that carried the final barline.
    Conductor()->DeleteMeasures(Undo(), 3, 2, true, false, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Conductor()->GetMeasureCount(), 3);
    EXPECT_TRUE(Conductor()->HasFinalBarline());
    ExpectSound("after deleting the last measures");
    const auto bytes = FileBytes();
    Begin("Delete Measures");
    // The same call again, but with three measures left index 3 lies past the end and there is
    // nothing to delete.
    Conductor()->DeleteMeasures(Undo(), 3, 2, true, false, true);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(FileBytes(), bytes) << "deleting past the end changes nothing";

    Begin("Append Measures");
    Conductor()->AppendMeasures(2, FinalBarline::MovesToEnd, nullptr, nullptr);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Conductor()->GetMeasureCount(), 5);
    EXPECT_TRUE(Conductor()->HasFinalBarline());
    // Index 2 was the last measure before two were added, so its final barline must have gone.
    EXPECT_EQ(Conductor()->GetMeasureAt(2)->GetBarline(), nullptr);
    ExpectSound("after appending");
}

TEST_F(MeasureEditsTest, RebarringEightThreeFourMeasuresGivesSixFourFourAtTheSameTicks) {
    AddMeasures(8, kThree);
    piano = AddTrack("Piano");
    // Each note starts on beat 2 and runs 240 ticks over the barline, so old and new barlines both
    // cut through notes. The last one stops at 1440, because the song ends there at tick 11520.
    for (int i = 0; i < 8; ++i) AddNote(piano, i * 1440 + 480, i * 1440 + (i < 7 ? 1680 : 1440), 60 + (i % 2) * 4);
    const auto before = Played();
    Begin("Set Time Signature");
    // Both indices are included. Eight measures of 1440 make 11520 ticks, which is exactly six of
    // 1920, so no measure is left part filled.
    ASSERT_EQ(Conductor()->SetMeterOfMeasures(0, 7, kFour, kFour.GetDefaultBeatGrouping(), true), 1);
    ASSERT_EQ(End(), 1);
    // The counts differ, so this also proves that measures were taken away and not merely given a
    // new meter.
    EXPECT_EQ(Meters(), std::vector<std::string>(6, "4/4"));
    EXPECT_EQ(Played(), before);
    ExpectSound("after re-barring");
    UndoAll();
    EXPECT_EQ(Meters(), std::vector<std::string>(8, "3/4"));
    EXPECT_EQ(Played(), before);
}

TEST_F(MeasureEditsTest, EachScoreCommandIsOneUndoStep) {
    MakeSong();
    CScore score(&song, nullptr);
    const auto bytes = FileBytes();
    const auto before = Played();
    // The commands run in this order, each on the song the one before it left, so their indices
    // hold only in this sequence.
    struct Command {
        const char* name;
        std::function<int()> run;
    } const commands[] = {
        {"Split Measure", [&] { return score.SplitMeasure(1, T(960), kBarlineDotted); }},
        {"Join Measure With Next", [&] { return score.JoinMeasureWithNext(0); }},
        {"Insert Measure", [&] { return score.InsertMeasures(2, 1, kThree, kThree.GetDefaultBeatGrouping()); }},
        {"Delete Measures", [&] { return score.DeleteMeasures(1, 2); }},
        {"Set Time Signature",
         [&] { return score.SetMeterOfMeasures(0, 2, kTwo, kTwo.GetDefaultBeatGrouping(), false); }},
        {"Append Measures", [&] { return score.AppendMeasures(2, nullptr, nullptr, true); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const int steps = Undo()->GetCount();
        EXPECT_EQ(c.run(), 1);
        // One more step per command, however many changes it makes inside, so that a single undo
        // takes it back.
        EXPECT_EQ(Undo()->GetCount(), steps + 1);
        char name[80];
        Undo()->GetUndoName(name, sizeof name);
        EXPECT_STREQ(name, c.name);
        ExpectSound(c.name);
    }
    EXPECT_EQ(Conductor()->GetMeasureAt(0)->GetDisplayedMeter().m_den, 0);
    UndoAll();
    EXPECT_EQ(Played(), before);
    // Six steps are undone together, and the file must then match the one saved before the first
    // command byte for byte.
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(MeasureEditsTest, MeasuresInsertedPastTheShownRangeEngraveEveryTrackAgainFromThere) {
    MakeSong();
    CScore score(&song, nullptr);
    // Both rounds use the same song, so the second starts with the measure the first inserted. The
    // shown range is narrowed only in that second round.
    for (const bool pastShown : {false, true}) {
        SCOPED_TRACE(pastShown ? "past the shown range" : "inside it");
        if (pastShown) song.SetViewRangeEnd(nullptr, 1);
        // Done just before the insertion, so that the marks read below come from the insertion and
        // not from building the song or from the round before.
        song.MarkAllMeasuresDirty(0);
        ASSERT_EQ(score.InsertMeasures(3, 1, kFour, kFour.GetDefaultBeatGrouping()), 1);
        EXPECT_FALSE(piano->GetMeasure(0, nullptr, CreateMissing::No)->IsDirty());
        // Measure 1 lies ahead of the insertion at 3, so it is marked only when the shown range
        // ends there. The comparison with 0 turns the integer answer into a bool.
        EXPECT_EQ(piano->GetMeasure(1, nullptr, CreateMissing::No)->IsDirty() != 0, pastShown);
        // The inserted measure itself needs engraving in either round.
        EXPECT_TRUE(piano->GetMeasure(3, nullptr, CreateMissing::No)->IsDirty());
    }
}

TEST_F(MeasureEditsTest, AScoreCommandTheSongRefusesIsRolledBackAndRaised) {
    MakeSong();
    CScore score(&song, nullptr);
    const int steps = Undo()->GetCount();
    // The same split the conductor refused above. Here the score opens the transaction, so it must
    // also roll back before passing the error on.
    EXPECT_THROW(score.SplitMeasure(1, CSlice(1000, 1920), kBarlineSingle), COndrelException);
    EXPECT_EQ(Undo()->GetCount(), steps);
    // A transaction left open would swallow the next command, so an unchanged step count alone is
    // not enough.
    EXPECT_FALSE(Undo()->IsTransactionOpen());
}

}  // namespace
}  // namespace KE::test
