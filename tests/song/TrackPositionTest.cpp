// Walks over a track's slices and zones, the searches for note attacks, and
// the entry checks that the end of a transaction runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackPosition.h"
#include "tests/measures/FakeEngrave.h"
#include "undo/UndoManager.h"

using namespace KE;
using KE::test::FakeNote;

namespace {

CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }
// Measures count from 0, and ticks count from the start of the measure.
CLocation L(int measure, LONG ticks) { return CLocation(measure, T(ticks)); }

// Every test starts with five 4/4 measures, numbered 0 to 4, and one track that holds no notes.
// The helpers are short because most tests are tables of places: M finds a measure, S a slice and
// Note puts a note on a slice.
class TrackWalk : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four, 5, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        // M() never creates a measure, so the track needs its five up front.
        track->EnsureMeasureCount(nullptr, 5);
    }
    CUndoManager* undo() { return song.GetUndoManager(); }
    CTrackMeasure* M(int m) { return track->GetMeasure(m, nullptr, CreateMissing::No); }
    // Returns the slice already at that place if there is one, so a test may name a place twice.
    // Without an undo manager the new slice is not recorded.
    CTrackMeasureSlice* S(int m, LONG at, CUndoManager* u = nullptr) {
        return M(m)->FindOrCreateSlice(T(at), u, CreateMissing::Yes);
    }
    // The end is a location and not a length, so a note can reach into a later measure. Pitch is
    // cut to a byte. The note is handed to the slice, and no test deletes it.
    FakeNote* Note(int m, LONG at, int pitch, const CLocation& end, int voice = 0, CUndoManager* u = nullptr) {
        auto* note = new FakeNote(u);
        note->pitch = BYTE(pitch);
        note->voice = voice;
        note->end = end;
        S(m, at, u)->AddEngraveObject(u, note);
        return note;
    }
    // Takes measure m out of the array, as a track whose measure was never made.
    CTrackMeasure* Remove(int m) {
        // The pointer is fetched before the slot is cleared, because afterwards the array no
        // longer leads to the measure. The caller has to put it back.
        CTrackMeasure* measure = M(m);
        track->GetMeasureArray()->SetAt(m, nullptr);
        return measure;
    }
    // Runs the iterator until it returns null, so it is used up afterwards and needs another Init.
    static std::vector<CLocation> Walk(CTrackSliceIterator& it, bool forward) {
        std::vector<CLocation> out;
        while (CTrackMeasureSlice* s = forward ? it.Next() : it.Previous()) out.push_back(s->GetLocation());
        return out;
    }
};

}  // namespace

TEST_F(TrackWalk, IteratorVisitsSlicesAcrossMeasuresBothWays) {
    S(1, 480);
    S(3, 960);
    CTrackSliceIterator it;
    it.Init(track, /*forward=*/true);
    std::vector<CLocation> forward = Walk(it, true);
    ASSERT_EQ(forward.size(), 2u);
    std::vector<CLocation> expected;
    // The expected order comes from walking each measure's own slice chain, so it does not depend
    // on the iterator under test.
    for (int m = 0; m < 5; ++m)
        for (CTrackMeasureSlice* s = M(m)->GetFirstSlice(); s; s = s->GetNext()) expected.push_back(s->GetLocation());
    EXPECT_EQ(forward, expected);
    // Asking again after the end must keep giving null.
    EXPECT_EQ(it.Next(), nullptr);

    it.Init(track, /*forward=*/false);
    std::vector<CLocation> backward = Walk(it, false);
    std::vector<CLocation> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(backward, reversed);
}

TEST_F(TrackWalk, IteratorStartedAtTheLastSliceIsDoneAtOnce) {
    CTrackMeasureSlice* last = S(4, 1440);
    ASSERT_EQ(M(4)->GetLastSlice(), last);
    CTrackSliceIterator it;
    // The start slice itself is not returned: Next() gives the one after it. Starting at the last
    // slice therefore yields nothing, and starting at 960 yields the one at 1440.
    it.InitAtSlice(last, /*forward=*/true);
    EXPECT_EQ(it.Next(), nullptr);
    it.InitAtSlice(S(4, 960), /*forward=*/true);
    EXPECT_EQ(it.Next(), last);
    // A null start gives an iterator that is already finished.
    it.InitAtSlice(nullptr, /*forward=*/true);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST_F(TrackWalk, AMissingMeasureStopsSingleStepsButNotTheIterator) {
    CTrackMeasureSlice* endOf2 = S(2, 1440);
    CTrackMeasureSlice* in4 = S(4, 480);
    CTrackMeasure* missing = Remove(3);
    // Single steps and the search forward from a location treat the hole at measure 3 as the end
    // of the track, so null here does not prove that no slice follows.
    EXPECT_EQ(track->GetNextSlice(endOf2), nullptr);
    EXPECT_EQ(track->FindSliceAtOrAfter(L(3, 0)), nullptr);
    EXPECT_EQ(track->FindSliceBefore(M(4)->GetFirstSlice()), nullptr);

    CTrackSliceIterator it;
    // The iterator crosses the hole and goes on in measure 4.
    it.InitAtSlice(endOf2, /*forward=*/true);
    CTrackMeasureSlice* next = it.Next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetLocation().m_measure, 4);
    EXPECT_EQ(track->GetNextSlice(next), next->GetNext());
    // The searches at a location pass over the missing measure.
    EXPECT_EQ(track->FindSliceAtOrBefore(L(4, 479)), endOf2);
    EXPECT_EQ(track->FindSliceAtOrBefore(L(4, 500)), in4);
    // Gives the measure back to the track, which Remove left without it.
    track->GetMeasureArray()->SetAt(3, missing);
}

TEST_F(TrackWalk, SearchesAtALocationSkipEmptyMeasures) {
    // Measures 1 and 2 hold no slice.
    CTrackMeasureSlice* late = S(0, 1200);
    CTrackMeasureSlice* next = S(3, 240);
    // Tick 1300 lies past the slice at 1200, so the search leaves measure 0 and crosses the two
    // empty measures to reach measure 3.
    EXPECT_EQ(track->FindSliceAtOrAfter(L(0, 1300)), next);
    EXPECT_EQ(track->FindSliceAtOrAfter(L(1, 0)), next);
    EXPECT_EQ(track->FindSliceAtOrBefore(L(2, 100)), late);
    EXPECT_EQ(track->FindSliceAtOrBefore(L(3, 239)), late);
    EXPECT_EQ(track->GetNextSlice(late), next);
    EXPECT_EQ(track->FindSliceBefore(next), late);
    // One tick beyond the last slice, and below it one tick before the first, there is nothing
    // left to find.
    EXPECT_EQ(track->FindSliceAtOrAfter(L(3, 241)), nullptr);
    EXPECT_EQ(track->FindSliceAtOrBefore(L(0, 1199)), nullptr);
    // Zones exist in measures without slices too, so this step lands in measure 1 where the slice
    // step above went on to measure 3.
    EXPECT_EQ(track->GetNextZone(M(0)->GetFirstZone()), M(1)->GetFirstZone());
    EXPECT_EQ(track->GetSliceAtLocation(L(1, 240), nullptr, SliceCreation::None), nullptr);
    CTrackMeasureSlice* made = track->GetSliceAtLocation(L(1, 240), nullptr, SliceCreation::SliceOnly);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetLocation(), L(1, 240));
    // SliceOnly makes slices but no measures, so a place beyond the five measures still gives
    // null.
    EXPECT_EQ(track->GetSliceAtLocation(L(9, 0), nullptr, SliceCreation::SliceOnly), nullptr);
}

TEST_F(TrackWalk, NextAttackSkipsTieContinuations) {
    FakeNote* held = Note(1, 0, 60, L(2, 480));
    // Carries the held note over the barline as a second piece. The tie mark makes it a
    // continuation, which sounds on and is no new attack.
    FakeNote* tied = static_cast<FakeNote*>(held->NewPiece(nullptr, S(2, 0), held->end, 0));
    tied->SetTieContinuation(nullptr, 1);
    Note(2, 960, 64, L(2, 1440));
    EXPECT_EQ(track->FindNextAttack(L(1, 0), /*inclusive=*/true, g_locationEnd, 0), L(1, 0));
    // The search leaves out its start and passes the tied piece at the start of measure 2, so the
    // next attack is at 960.
    EXPECT_EQ(track->FindNextAttack(L(1, 0), /*inclusive=*/false, g_locationEnd, 0), L(2, 960));
    EXPECT_EQ(track->FindNextAttack(L(1, 0), /*inclusive=*/false, L(2, 960), 0), L(2, 960));  // the limit itself
    // The only attack ahead is in voice 0, so the search for voice 1 returns its limit.
    EXPECT_EQ(track->FindNextAttack(L(2, 0), /*inclusive=*/true, g_locationEnd, 1), g_locationEnd);
    EXPECT_EQ(track->FindPreviousAttack(L(2, 480), /*inclusive=*/true, g_locationStart, 3), L(1, 0));
}

TEST_F(TrackWalk, NearestAttackTakesTheLaterOneWhenHalfwayBetween) {
    Note(1, 0, 60, L(1, 480));
    Note(1, 960, 62, L(1, 1440), 1);
    // Tick 480 is 480 away from both attacks and goes to the later one; at 479 the distances are
    // 479 and 481, so the earlier one wins.
    EXPECT_EQ(track->FindNearestAttack(L(1, 480), g_locationStart, g_locationEnd, 1), L(1, 960));
    EXPECT_EQ(track->FindNearestAttack(L(1, 479), g_locationStart, g_locationEnd, 1), L(1, 0));
    // The other voice is not searched.
    EXPECT_EQ(track->FindNearestAttack(L(1, 700), g_locationStart, g_locationEnd, 2), L(1, 0));
}

TEST_F(TrackWalk, BackwardSearchFromAMeasureStartLooksJustBeforeIt) {
    // A grace-like note played just before the barline of measure 2.
    auto* early = new FakeNote(nullptr);
    early->end = L(2, 240);
    // The offset of -1 sorts this slice before the plain start of measure 2, yet it is stored in
    // measure 2.
    M(2)->FindOrCreateSlice(CSlice(0, kSliceDenominator, -1), nullptr, CreateMissing::Yes)
        ->AddEngraveObject(nullptr, early);
    Note(1, 960, 64, L(1, 1440));
    // The search has to look in measure 2 itself before going back; starting in measure 1 would
    // return the note at 960 instead.
    EXPECT_EQ(track->FindPreviousAttack(L(2, 0), /*inclusive=*/false, g_locationStart, 0).m_measure, 2);
    EXPECT_EQ(track->FindPreviousAttack(L(2, 0), /*inclusive=*/false, g_locationStart, 0).m_slice.m_offset, -1);
}

TEST_F(TrackWalk, AFailingEntryCheckRollsTheWholeEditBack) {
    song.BeginTransaction("Add Note", 0);
    Note(1, 0, 60, L(1, 960), 0, undo());
    // Same pitch and voice as the first note, and it starts at 480 while that one lasts until 960,
    // so the two overlap.
    Note(1, 480, 60, L(1, 1440), 0, undo());
    M(1)->RequestEntryCheck();
    // The renaming has nothing to do with the notes. Its loss shows that the whole transaction is
    // rolled back.
    track->SetName(undo(), "Changed");
    EXPECT_EQ(song.EndTransaction(1, true), 0);
    EXPECT_EQ(track->GetName(), "Unnamed");
    // Searching from tick 1 would find the slice of the second note at 480 if it had stayed.
    EXPECT_EQ(M(1)->FindSliceAtOrAfter(T(1)), nullptr);
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), kErrEntryNoteOverlap);
    // The two blanks after "overlapping" are part of the expected text.
    EXPECT_EQ(message, "Cannot add note overlapping  another with the same pitch, voice, and track");
    EXPECT_FALSE(track->HasMeasureToCheck());
    EXPECT_EQ(M(1)->HasEntryCheckRequest(), 0);
    EXPECT_EQ(song.GetModified(0), 0);
}

TEST_F(TrackWalk, APassingEntryCheckKeepsTheEditAndItsRequest) {
    song.BeginTransaction("Add Note", 0);
    Note(1, 0, 60, L(1, 480), 0, undo());
    // This note starts at 480, exactly where the first one ends. Touching is not overlapping, so
    // the check passes.
    Note(1, 480, 60, L(1, 960), 0, undo());
    M(1)->RequestEntryCheck();
    EXPECT_EQ(song.EndTransaction(1, true), 1);
    EXPECT_FALSE(track->HasMeasureToCheck());
    // The track's list of measures to check is done with, but the request on the measure itself
    // stays set, unlike after a failed check.
    EXPECT_EQ(M(1)->HasEntryCheckRequest(), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(1)->FindSliceAtOrAfter(T(1)), nullptr);
}

TEST_F(TrackWalk, PositionsReachTheirMeasureTrackAndConductor) {
    CTrackMeasureSlice* slice = S(2, 480);
    EXPECT_EQ(slice->GetTrackMeasure(), M(2));
    EXPECT_EQ(slice->GetTrack(), track);
    EXPECT_EQ(slice->GetConductor(), song.GetConductor());
    EXPECT_EQ(M(2)->GetTrack(), track);

    // This position belongs to no measure and is no container, so the calls throw instead of
    // returning null.
    CTrackPosition loose;
    EXPECT_THROW(loose.GetTrackMeasure(), COndrelException);
    EXPECT_THROW(loose.AddChild(nullptr, nullptr), COndrelException);
    EXPECT_THROW(loose.RemoveChild(nullptr, nullptr), COndrelException);
}

TEST_F(TrackWalk, PositionWalkVisitsTheMeasureThenItsSlicesInOrder) {
    // The later slice is made first, so the expected order b, a shows that the walk follows time
    // and not creation.
    CTrackMeasureSlice* a = S(2, 960);
    CTrackMeasureSlice* b = S(2, 0);
    std::vector<CTrackPosition*> seen;
    auto visit = [&](CTrackPosition& p) { seen.push_back(&p); };
    M(2)->ForEachPosition(visit);
    EXPECT_EQ(seen, (std::vector<CTrackPosition*>{M(2), b, a}));
    seen.clear();
    a->ForEachPosition(visit);
    EXPECT_EQ(seen, (std::vector<CTrackPosition*>{a}));
}

TEST_F(TrackWalk, UndoMarksRestoredPositionsForReEngraving) {
    song.BeginTransaction("Add Slice", 0);
    // Made with the undo manager, so that undo takes the slice out and redo puts the same object
    // back, which leaves the mark on it.
    CTrackMeasureSlice* slice = S(2, 720, undo());
    song.EndTransaction(0, false);
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(slice->HasDirtyMark(), 1);
    // Clears the flag first, so that it can only be set again below by the flush, which moves the
    // mark from the slice to its measure.
    M(2)->SetDirtyFlag(false);
    slice->FlushDirtyMark(M(2));
    EXPECT_EQ(slice->HasDirtyMark(), 0);
    EXPECT_EQ(M(2)->IsDirty(), 1);
}

TEST_F(TrackWalk, FlushingAMeasureTakesTheMarksOfEverythingItHolds) {
    song.BeginTransaction("Add Slices", 0);
    CTrackMeasureSlice* a = S(2, 0, undo());
    CTrackMeasureSlice* b = S(2, 480, undo());
    song.EndTransaction(0, false);
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Redo());
    ASSERT_EQ(a->HasDirtyMark(), 1);
    ASSERT_EQ(b->HasDirtyMark(), 1);
    M(2)->SetDirtyFlag(false);
    // One call on the measure clears its own mark and those of both slices, and leaves the measure
    // dirty.
    M(2)->FlushDirty(M(2));
    EXPECT_EQ(a->HasDirtyMark(), 0);
    EXPECT_EQ(b->HasDirtyMark(), 0);
    EXPECT_EQ(M(2)->HasDirtyMark(), 0);
    EXPECT_EQ(M(2)->IsDirty(), 1);
}

TEST_F(TrackWalk, CursorStepsToTheNearerOfGridPointAndAttackOrRelease) {
    Note(1, 0, 60, L(1, 480));
    struct Case {
        CLocation from;
        LONG grid;
        int forward;
        CLocation expected;
    } cases[] = {
        {L(1, 0), 240, 1, L(1, 240)},                                    // the grid comes first
        {L(1, 0), 960, 1, L(1, 480)},                                    // the release comes first
        {L(1, 480), 960, 1, L(1, 960)},                                  // nothing more in the measure: the grid
        {L(1, 960), 240, 0, L(1, 720)}, {L(1, 960), 960, 0, L(1, 480)},  // back to the release of the note before
        {L(1, 240), 960, 0, L(1, 0)},
    };
    // Grid points count from the start of the measure and not from the cursor: from 480 with a
    // grid of 960 the next is 960, not 1440. Going back from 960 the grid point would be 0, but
    // the release at 480 is nearer.
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so an output left unwritten fails.
        CLocation out = g_locationEnd;
        ASSERT_EQ(track->AdvanceLocToNextOrPrevAttackOrRelease(c.from, 0, 0, c.grid, c.forward, out), 1);
        EXPECT_EQ(out, c.expected) << c.from.Format(false) << " grid " << c.grid << " forward " << c.forward;
    }
    // The scratch slice at the release is gone again, and so is its mark.
    EXPECT_EQ(M(1)->FindSliceAtOrAfter(T(1)), nullptr);
    // The notes were added without an undo manager, so an entry here could only come from the
    // cursor steps.
    EXPECT_EQ(undo()->GetCount(), 0);
}
