// Conductor measures: appends, inserts and deletes keep the start ticks
// chained; the final barline; meter edits and their undo; horizontal space;
// layout states; endings of older files.
#include <gtest/gtest.h>

#include <vector>

#include "ConductorFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"

using namespace KE;
using namespace KE::test;

namespace conductor_measures_test {

// Checks how a conductor's measures keep their indexes, start ticks, barlines, layout states and
// horizontal space consistent while measures are added, inserted, removed or edited. Most tests
// build a song with the fixture's Add, make an edit through the conductor, its measure array or a
// single measure, then inspect the result. StartsChain is the shared check after structural edits,
// as one wrong length shifts the measures behind it. Undo tests pass the song's undo manager
// inside a transaction; elsewhere a null manager keeps the setup out of the undo history.
class Measures : public ConductorFixture {
protected:
    // Inserting and deleting at a position are called on the array itself, while appends go
    // through the conductor.
    CConductorMeasureArray* A() { return conductor->GetConductorMeasures(); }
    // Gives -1 for a measure without a barline object, so the tests can tell "none" from a style
    // without handling null each time.
    int Style(int index) {
        const CEngraveBarline* b = M(index)->GetBarline();
        return b ? b->GetStyle() : -1;
    }
};

TEST_F(Measures, AppendChainsStartTicksAcrossMeters) {
    Add(2);
    conductor->AppendMeasures(3, FinalBarline::MovesToEnd, nullptr, nullptr);  // the last meter, 4/4
    const CMeterDef six(6, 8);
    conductor->AppendMeasures(2, FinalBarline::MovesToEnd, &six, nullptr);
    // A null meter repeats the last measure's meter, which is now 6/8 and no longer 4/4, so the
    // song ends with three measures of 1440.
    conductor->AppendMeasures(1, FinalBarline::MovesToEnd, nullptr, nullptr);  // 6/8 again
    ASSERT_EQ(conductor->GetMeasureCount(), 8);
    EXPECT_TRUE(StartsChain());
    EXPECT_EQ(M(7)->GetMeter(), six);
    EXPECT_EQ(M(7)->GetBeatGrouping(), six.GetDefaultBeatGrouping());
    EXPECT_EQ(conductor->GetSongEndTick(), 5 * 1920 + 3 * 1440);
}

TEST_F(Measures, GetMeasureSynthesisesWithTheLastMeter) {
    // Without CreateMissing::Yes a measure past the end gives null and nothing is added.
    EXPECT_EQ(conductor->GetMeasure(2, nullptr, CreateMissing::No, FinalBarline::MovesToEnd), nullptr);
    // Asking for index 2 fills the gap too, so an empty conductor ends up with three measures, in
    // 4/4 because there is no last meter to copy.
    CConductorMeasure* m = conductor->GetMeasure(2, nullptr, CreateMissing::Yes, FinalBarline::MovesToEnd);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(conductor->GetMeasureCount(), 3);
    EXPECT_EQ(m->GetMeter(), CMeterDef(4, 4));
    EXPECT_EQ(m->GetBeatGrouping(), CMeterDef(4, 4).GetDefaultBeatGrouping());
    Add(1, CMeterDef(3, 4));
    // Four measures exist, so indexes 4 and 5 are created, both in the last meter, 3/4.
    conductor->GetMeasure(5, nullptr, CreateMissing::Yes, FinalBarline::MovesToEnd);
    EXPECT_EQ(conductor->GetMeter(5), CMeterDef(3, 4));
    EXPECT_TRUE(StartsChain());
    EXPECT_THROW(conductor->GetMeasure(-1, nullptr, CreateMissing::Yes, FinalBarline::MovesToEnd), COndrelException);
    // A conductor measure is its own conductor measure.
    EXPECT_EQ(m->GetConductorMeasure(), m);
    EXPECT_EQ(m->GetConductor(), conductor);
}

// Creating a track measure beyond the conductor's end extends the conductor as well: index 4 needs
// five measures, so three are added to the two. Each track measure can then find its conductor
// measure at the same index.
TEST_F(Measures, TracksFollowTheConductor) {
    Add(2);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    CTrackMeasure* m = track->GetMeasure(4, nullptr, CreateMissing::Yes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(conductor->GetMeasureCount(), 5);
    EXPECT_EQ(m->GetConductorMeasure(), M(4));
    EXPECT_TRUE(StartsChain());
}

TEST_F(Measures, InsertShiftsLaterMeasures) {
    Add(3);
    const CMeterDef three(3, 4);
    // Held by pointer to show that an insert moves the existing object and doesn't replace it: its
    // index becomes 2 and its start 2 * 1440 = 2880.
    CConductorMeasure* old0 = M(0);
    A()->InsertMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 0, 2);
    ASSERT_EQ(conductor->GetMeasureCount(), 5);
    EXPECT_EQ(M(2), old0);
    EXPECT_EQ(old0->GetStartTick(), 2880);
    EXPECT_EQ(old0->GetIndex(), 2);
    EXPECT_TRUE(StartsChain());
    // The new measures and the shifted ones alike wait for layout.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(M(i)->GetLayoutState(), kLayoutChanged);

    A()->InsertMeasures(nullptr, three, three, 5, 1);  // at the end
    A()->InsertMeasures(nullptr, CMeterDef(5, 8), CMeterDef(5, 8), 3, 2);
    EXPECT_EQ(conductor->GetMeasureCount(), 8);
    EXPECT_TRUE(StartsChain());
    // An index equal to the count appends, as the insert at 5 did; with eight measures, 9 is one
    // beyond that and throws.
    EXPECT_THROW(A()->InsertMeasures(nullptr, three, three, 9, 1), COndrelException);
}

TEST_F(Measures, DeleteMovesLaterMeasuresBack) {
    Add(2);
    Add(2, CMeterDef(3, 4));
    Add(2);
    CConductorMeasure* last = M(5);
    // The arguments are the first index and a count, so measures 1 to 3 go and the old measure 5
    // becomes measure 2.
    A()->DeleteMeasures(nullptr, 1, 3);
    ASSERT_EQ(conductor->GetMeasureCount(), 3);
    EXPECT_EQ(M(2), last);
    EXPECT_EQ(last->GetIndex(), 2);
    EXPECT_TRUE(StartsChain());
    A()->DeleteMeasures(nullptr, 2, 10);  // clamped
    EXPECT_EQ(conductor->GetMeasureCount(), 2);
    A()->DeleteMeasures(nullptr, 5, 1);  // past the end: nothing
    EXPECT_EQ(conductor->GetMeasureCount(), 2);
    EXPECT_TRUE(StartsChain());
}

TEST_F(Measures, InsertAndDeleteUndoAsOneStep) {
    Add(4);
    // Both edits sit in one transaction, so a single Undo takes back the insert and the delete
    // together: 4 + 2 - 1 = 5 measures, then 4 again. The chain is checked after each direction
    // because starts and indexes must be restored along with the measures.
    song.BeginTransaction("Insert", 0);
    A()->InsertMeasures(undo(), CMeterDef(3, 4), CMeterDef(3, 4), 1, 2);
    A()->DeleteMeasures(undo(), 4, 1);
    song.EndTransaction(0, /*setModified=*/false);
    EXPECT_EQ(conductor->GetMeasureCount(), 5);
    EXPECT_TRUE(StartsChain());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(conductor->GetMeasureCount(), 4);
    EXPECT_TRUE(StartsChain());
    EXPECT_EQ(conductor->GetSongEndTick(), 4 * 1920);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(conductor->GetMeasureCount(), 5);
    EXPECT_TRUE(StartsChain());
}

TEST_F(Measures, UndoOfAMeterChangeRestoresMeterAndLeavesLayoutWaiting) {
    Add(2);
    // The layout state is clean before the edit, so an undo that merely put the old state back
    // would leave it clean and fail the last check.
    M(1)->ClearLayoutState();
    song.BeginTransaction("Meter", 0);
    M(1)->SetMeterAndGrouping(undo(), CMeterDef(3, 4), CMeterDef(3, 4).GetDefaultBeatGrouping());
    song.EndTransaction(0, /*setModified=*/false);
    EXPECT_EQ(M(1)->GetLengthTicks(), 1440);
    // Cleared again after the edit, so the changed state found at the end must come from Undo
    // itself. A restored meter has a different length and needs a new layout.
    M(1)->ClearLayoutState();
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(1)->GetMeter(), CMeterDef(4, 4));
    EXPECT_EQ(M(1)->GetBeatGrouping(), CMeterDef(4, 4).GetDefaultBeatGrouping());
    EXPECT_EQ(M(1)->GetLengthTicks(), 1920);
    EXPECT_EQ(M(1)->GetLayoutState(), kLayoutChanged);
}

TEST_F(Measures, LayoutChangedSurvivesUndoAndRedo) {
    Add(2);
    M(0)->ClearLayoutState();
    song.BeginTransaction("Layout", 0);
    M(0)->MarkLayoutChanged(undo());
    M(0)->SetUpbeat(undo(), true);
    song.EndTransaction(0, /*setModified=*/false);
    // Clearing before Undo, and again before Redo, stands for a layout pass in between. Both
    // directions must set the state to changed again, while the upbeat flag follows the history: 0
    // after Undo, 1 after Redo.
    M(0)->ClearLayoutState();
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(0)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(M(0)->IsUpbeat(), 0);
    M(0)->ClearLayoutState();
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(M(0)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(M(0)->IsUpbeat(), 1);
    // Re-pagination never turns a waiting measure into moved or attached.
    M(1)->SetLayoutMoved();
    EXPECT_EQ(M(1)->GetLayoutState(), kLayoutChanged);
    // Attached is accepted only once the changed state has been cleared; while it was set, the
    // move above had no effect.
    M(1)->ClearLayoutState();
    M(1)->SetLayoutAttached();
    EXPECT_EQ(M(1)->GetLayoutState(), kLayoutAttached);
    // Measure 0 is still waiting from the Redo, which is enough for the conductor to report a
    // changed layout.
    EXPECT_EQ(conductor->HasChangedLayout(), 1);
    conductor->ClearLayoutChanged();
    EXPECT_EQ(conductor->HasChangedLayout(), 0);
    // The range runs past the two measures and is cut to those that exist; measure 0 lies before
    // it and stays done.
    conductor->MarkLayoutsChanged(nullptr, 1, 50);
    EXPECT_EQ(M(0)->GetLayoutState(), kLayoutDone);
    EXPECT_EQ(M(1)->GetLayoutState(), kLayoutChanged);
}

TEST_F(Measures, FinalBarlineFollowsAppends) {
    Add(2);
    EXPECT_EQ(Style(1), kBarlineFinal);
    EXPECT_EQ(conductor->HasFinalBarline(), 1);
    Add(3);
    // The old last measure loses its barline object altogether and isn't left with some plain
    // style.
    EXPECT_EQ(Style(1), -1);
    EXPECT_EQ(Style(4), kBarlineFinal);
    // Without the move-final flag the barline stays where it is.
    conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 6, FinalBarline::Stays);
    EXPECT_EQ(Style(4), kBarlineFinal);
    EXPECT_EQ(Style(5), -1);
    EXPECT_EQ(conductor->HasFinalBarline(), 0);
    // A final barline that ends a repeat stays.
    conductor->SetRepeatEndAt(4, true, /*recompile=*/true);
    // Measure 4 keeps its final barline because a repeat ends there, and the new last measure gets
    // one of its own, so two exist afterwards.
    conductor->MoveFinalBarlineToEnd(nullptr, /*onlyWhenMoved=*/false, /*search=*/true);
    EXPECT_EQ(Style(4), kBarlineFinal);
    EXPECT_EQ(Style(5), kBarlineFinal);
}

TEST_F(Measures, MoveFinalOnlyWhenMoved) {
    conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 3, FinalBarline::Stays);
    // No final barline exists yet, so there is nothing to move and the call adds none. With
    // onlyWhenMoved false, the next call puts one on the last measure.
    conductor->MoveFinalBarlineToEnd(nullptr, /*onlyWhenMoved=*/true, /*search=*/true);
    EXPECT_EQ(Style(2), -1);
    conductor->MoveFinalBarlineToEnd(nullptr, /*onlyWhenMoved=*/false, /*search=*/false);
    EXPECT_EQ(Style(2), kBarlineFinal);
}

TEST_F(Measures, CopyFromTakesMeasuresButNoMarks) {
    Add(2);
    Add(1, CMeterDef(6, 8));
    M(2)->SetDisplayedMeter(nullptr, CMeterDef(12, 8));
    conductor->SetRepeatStartAt(1, true, /*recompile=*/true);
    CSong other(nullptr, nullptr, nullptr, 0);
    CConductor* copy = other.GetConductor();
    // The meter, the displayed meter and the start tick arrive in the copy. The repeat start and
    // the final barline that Add left on measure 2 do not.
    copy->CopyFrom(nullptr, conductor);
    ASSERT_EQ(copy->GetMeasureCount(), 3);
    EXPECT_EQ(copy->GetMeter(2), CMeterDef(6, 8));
    EXPECT_EQ(copy->GetMeasureAt(2)->GetDisplayedMeter(), CMeterDef(12, 8));
    EXPECT_EQ(copy->GetMeasureAt(2)->GetStartTick(), 3840);
    EXPECT_EQ(copy->GetMeasureAt(1)->IsRepeatStart(), 0);
    EXPECT_EQ(copy->GetMeasureAt(2)->GetBarline(), nullptr);
}

// Ending n becomes bit n - 1, and the number repeats every 16: 17 gives the same bit as 1.
// Multiples of 16 mean ending 16, bit 15, except that 0 means no ending and gives an empty mask.
TEST_F(Measures, EndingWordsOfOlderFiles) {
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(0), 0);
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(1), 1);
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(3), 4);
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(15), 1 << 14);
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(16), 1 << 15);  // ending 16, not a shift by -1
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(32), 1 << 15);
    EXPECT_EQ(CConductorMeasure::EndingWordToMask(17), 1);
}

// ---------------------------------------------------------------------------
// Horizontal space

struct Rec {
    // The range in ticks from the measure's start.
    LONG from, to;
    int amount;
    bool operator==(const Rec& o) const { return from == o.from && to == o.to && amount == o.amount; }
};

// Lists the records in the order the measure links them, so comparing with a literal vector checks
// their order as well as their values.
std::vector<Rec> Records(const CConductorMeasure* m) {
    std::vector<Rec> out;
    for (const CConductorMeasureHorzSpace* p = m->GetFirstHorzSpace(); p; p = p->GetNext())
        out.push_back({p->GetFrom().ToTicks(), p->GetTo().ToTicks(), p->GetAmount()});
    return out;
}

TEST_F(Measures, HorizontalSpaceSplitsAndSums) {
    Add(1);
    CConductorMeasure* m = M(0);
    m->AddHorzSpace(nullptr, 30, T(0), T(1920));
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 1920, 30}}));
    // The old 30 is split at 960 into 15 and 15, then the new 10 goes to the first half: 25 and
    // 15.
    m->AddHorzSpace(nullptr, 10, T(0), T(960));
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 960, 25}, {960, 1920, 15}}));

    CConductorMeasureHorzSpace* cursor = nullptr;
    EXPECT_EQ(m->SumHorzSpace(T(0), T(1920), cursor), 40);
    cursor = nullptr;
    // Half of the 25 can't be whole: the first half gets 12 and the second the remaining 13, so
    // adjoining parts still add up to 25. Here that makes 15 + 13 = 28.
    EXPECT_EQ(m->SumHorzSpace(T(480), T(1920), cursor), 15 + 25 - 12);
    cursor = nullptr;
    EXPECT_EQ(m->SumHorzSpace(T(0), T(480), cursor), 12);
    // Consecutive ranges in one pass with the cursor.
    cursor = nullptr;
    // The cursor starts at null and is handed on to the next range; a new pass has to reset it, as
    // the calls above do.
    const int first = m->SumHorzSpace(T(0), T(960), cursor);
    const int second = m->SumHorzSpace(T(960), T(1920), cursor);
    EXPECT_EQ(first + second, 40);

    m->RemoveHorzSpace(nullptr, T(960), T(1920));
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 960, 25}}));
    // Space into a gap and a partial overlap.
    m->AddHorzSpace(nullptr, 9, T(480), T(1440));
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 480, 12}, {480, 960, 17}, {960, 1440, 5}}));
    m->ClearHorzSpace(nullptr);
    EXPECT_TRUE(Records(m).empty());
}

TEST_F(Measures, NegativeSpaceKeepsTotals) {
    Add(1);
    CConductorMeasure* m = M(0);
    m->AddHorzSpace(nullptr, -7, T(0), T(1920));
    // Adding 0 may still split the record at 640. The test therefore checks the sum and not the
    // pieces, whose rounding is left open.
    m->AddHorzSpace(nullptr, 0, T(0), T(640));
    int total = 0;
    for (const Rec& r : Records(m)) total += r.amount;
    EXPECT_EQ(total, -7);
    CConductorMeasureHorzSpace* cursor = nullptr;
    EXPECT_EQ(m->SumHorzSpace(T(0), T(1920), cursor), -7);
}

TEST_F(Measures, HorizontalSpaceUndo) {
    Add(1);
    CConductorMeasure* m = M(0);
    // Added without the undo manager, so Undo returns to this single record of 30 and not to an
    // empty measure.
    m->AddHorzSpace(nullptr, 30, T(0), T(1920));
    song.BeginTransaction("Space", 0);
    m->AddHorzSpace(undo(), 10, T(0), T(960));
    m->RemoveHorzSpace(undo(), T(960), T(1920));
    song.EndTransaction(0, /*setModified=*/false);
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 960, 25}}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 1920, 30}}));
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 960, 25}}));
}

TEST_F(Measures, ScalingRewritesMeterAndSpace) {
    Add(1);
    CConductorMeasure* m = M(0);
    // The later range is added first, yet the records come out ordered by position.
    m->AddHorzSpace(nullptr, 10, T(960), T(1920));
    m->AddHorzSpace(nullptr, 4, T(0), T(960));
    // The denominator goes from 4 to 2 and the numerator stays 4, so the length doubles to 3840.
    // Range ends double with it, while the amounts 4 and 10 stay as they are.
    m->ScaleBy(nullptr, 1, 2);  // twice as long
    EXPECT_EQ(m->GetMeter(), CMeterDef(4, 2));
    EXPECT_EQ(m->GetLengthTicks(), 3840);
    EXPECT_EQ(Records(m), (std::vector<Rec>{{0, 1920, 4}, {1920, 3840, 10}}));
}

}  // namespace conductor_measures_test
