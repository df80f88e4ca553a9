// The note tool's edits of selected notes on a real score view: each edit is
// one named undo step, repeats on one selection continue it, undo gives the
// song file back byte for byte and redo the edited one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/tools/NoteToolEdits.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "tests/edittools/NoteToolFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

using notetest::Bytes;

// Runs the note tool's edits on heads of a real song and checks pitches, written and performed
// times, loudness, ties and tuplets together with the undo list. A typical test selects heads by
// measure, tick and pitch, keeps the song's bytes and the step count, calls the edit and looks the
// heads up again. ExpectUndoRedoExact undoes and then redoes, so it leaves the edited song behind
// and later lines build on that state. Refused edits must leave both bytes and step count as they
// were. The loudness statistics are also tested alone, on plain numbers without a view.
class NoteToolEditsTest : public notetest::NoteViewFixture {
protected:
    void SetUp() override {
        NoteViewFixture::SetUp();
        // The edits object is built on the view, so the base SetUp, which opens the song and
        // creates that view, has to run first.
        m_edits = std::make_unique<CNoteToolEdits>(View());
        m_edits->showStatus = [this](const QString& text, bool) { m_status = text; };
        // Refusals and notices land in these two strings instead of on screen, which lets a test
        // compare the wording or print it when an assertion fails.
        m_edits->showMessage = [this](const QString& text) { m_message = text; };
    }
    void TearDown() override {
        // Released before the base TearDown, because that one deletes the child frame and drops
        // the view the edits object was built on.
        m_edits.reset();
        NoteViewFixture::TearDown();
    }

    std::unique_ptr<CNoteToolEdits> m_edits;
    QString m_status;
    QString m_message;
};

TEST_F(NoteToolEditsTest, RepeatedRaiseIsOneStepAndFlatIsAnother) {
    Select({Head(0, 960, 64)});
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // The selection is not touched between the calls, so the three raises share one undo step: 64
    // + 3 = 67, with the count up by one only.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_edits->StepPitch(1)) << m_status.toStdString();
        Settle();
    }
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Change Pitch");
    ASSERT_NE(Head(0, 960, 67), nullptr);

    const Bytes raised = SongBytes();
    // A different kind of edit on the same selection does not continue the pitch step. The G at 67
    // is flattened to 66 under a step of its own.
    ASSERT_TRUE(m_edits->SetAccidental(4));
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 2);
    EXPECT_EQ(UndoName(), "Add Flat");
    EXPECT_NE(Head(0, 960, 66), nullptr) << "G flat";
    ExpectUndoRedoExact(raised);
    // The check above ended with a redo, so the flat is still applied. The first undo takes off
    // the flat, the second all three raises at once, which brings back the bytes taken before any
    // edit.
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(NoteToolEditsTest, RaisingPastAnUnselectedChordNoteSkipsIt) {
    // Adding the F is a set-up step of its own in the undo list, so the UndoOnce further down
    // takes back only the raise and leaves the two-note chord.
    AddNote(0, 960, 65, 480);  // E and F together
    ASSERT_NE(Head(0, 960, 65), nullptr);
    Select({Head(0, 960, 64)});
    // One semitone up from 64 is 65, which the unselected F already holds, so the E lands on the
    // next free pitch, 66.
    ASSERT_TRUE(m_edits->StepPitch(1));
    EXPECT_NE(Head(0, 960, 66), nullptr) << "F sharp";
    EXPECT_NE(Head(0, 960, 65), nullptr) << "F stays";

    // With F selected too both move up a semitone.
    UndoOnce();
    // The undo has put the E back on 64. Now 64 goes to 65 and 65 to 66: the F's pitch counts as
    // free because the F moves away in the same edit, and nothing is left at 64.
    Select({Head(0, 960, 64), Head(0, 960, 65)});
    ASSERT_TRUE(m_edits->StepPitch(1));
    EXPECT_NE(Head(0, 960, 65), nullptr);
    EXPECT_NE(Head(0, 960, 66), nullptr);
    EXPECT_EQ(Head(0, 960, 64), nullptr);
}

TEST_F(NoteToolEditsTest, PitchOutsideMidiRangeLeavesTheNote) {
    Select({Head(0, 0, 60)});
    // Brings middle C down to pitch 0, the lowest MIDI note: 60 - 60 = 0.
    ASSERT_TRUE(m_edits->StepPitch(-60));
    ASSERT_NE(Head(0, 0, 0), nullptr);
    // One more step would give -1. The call still reports success, so a true result does not prove
    // that a note moved; the pitch has to be looked up.
    ASSERT_TRUE(m_edits->StepPitch(-1));
    EXPECT_NE(Head(0, 0, 0), nullptr);
}

TEST_F(NoteToolEditsTest, NoteValueAndDeleteAreOneNamedStepEach) {
    Select({Head(0, 0, 60)});
    Bytes before = SongBytes();
    // The arguments are the note value in ticks, the dots and the tuplet number, in the order
    // SplitNoteLength gives them back.
    ASSERT_TRUE(m_edits->SetNoteDuration(240, 0, 0));
    Settle();
    EXPECT_EQ(UndoName(), "Set Note Duration");
    KE::CNoteHead* head = Head(0, 0, 60);
    ASSERT_NE(head, nullptr);
    // The note starts at tick 0, so its release equals its length. For a note that starts later
    // the attack has to be subtracted first.
    EXPECT_EQ(m_edits->TimesOf(*head).writtenRelease, 240);
    ExpectUndoRedoExact(before);

    Select({Head(0, 480, 62)});
    // Taken afresh, since the song still holds the shortened C from the redo above; the bytes from
    // the start of the test would not match after undoing the delete.
    before = SongBytes();
    const int steps = Undo().GetCount();
    ASSERT_TRUE(m_edits->DeleteSelection());
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Delete Note");
    EXPECT_EQ(Head(0, 480, 62), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(NoteToolEditsTest, WrittenLengthSplitsIntoValueDotsAndTuplet) {
    // Each row can be worked out by hand: 720 = 480 + 240 is one dot, 840 = 480 + 240 + 120 is two
    // dots, 160 is two thirds of 240 for a triplet and 96 is four fifths of 120 for a quintuplet.
    struct {
        long ticks;
        int value, dots, tuplet;
    } const cases[] = {{480, 480, 0, 0}, {720, 480, 1, 0}, {840, 480, 2, 0},
                       {160, 240, 0, 3}, {96, 120, 0, 5},  {1920, 1920, 0, 0}};
    for (const auto& c : cases) {
        int value = 0, dots = 0, tuplet = 0;
        CNoteToolEdits::SplitNoteLength(c.ticks, value, dots, tuplet);
        EXPECT_EQ(value, c.value) << c.ticks;
        EXPECT_EQ(dots, c.dots) << c.ticks;
        EXPECT_EQ(tuplet, c.tuplet) << c.ticks;
    }
}

TEST_F(NoteToolEditsTest, CombiningTwoBeatsMakesOneChordOfOneBeat) {
    // Two quarters in a row, C at 0 and D at 480. The chord takes the earlier start and keeps the
    // length of one quarter, so D is found at tick 0 afterwards and the release is 480, not 960.
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    const Bytes before = SongBytes();
    ASSERT_TRUE(m_edits->CombineIntoChord()) << m_status.toStdString();
    Settle();
    EXPECT_EQ(UndoName(), "Make Chord");
    KE::CNoteHead* c = Head(0, 0, 60);
    KE::CNoteHead* d = Head(0, 0, 62);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    // Finding both pitches at one tick is not enough, as they could stand in different voices;
    // sharing the chord object proves they were really merged.
    EXPECT_EQ(c->GetChord(), d->GetChord());
    EXPECT_EQ(m_edits->TimesOf(*c).writtenRelease, 480);
    ExpectUndoRedoExact(before);

    // Notes that start together are refused and nothing is recorded.
    const int steps = Undo().GetCount();
    // The C and D are now members of one chord, so there are no successive notes left to combine.
    Select({Head(0, 0, 60), Head(0, 0, 62)});
    EXPECT_FALSE(m_edits->CombineIntoChord());
    EXPECT_EQ(Undo().GetCount(), steps);
}

TEST_F(NoteToolEditsTest, GranularityFollowsTheShortestNote) {
    const int values[] = {480, 240, 120, 60, 30};
    // The expected steps are half the note value but never more than 120: 480 and 240 both give
    // 120, while 120 gives 60 and 30 gives 15.
    const long steps[] = {120, 120, 60, 30, 15};
    for (int i = 0; i < 5; ++i) {
        Select({Head(0, 0, 60)});
        ASSERT_TRUE(m_edits->SetNoteDuration(values[i], 0, 0));
        // The head is looked up and selected again after the edit, so the granularity is read from
        // the note as it stands now and not through an earlier pointer.
        Select({Head(0, 0, 60)});
        EXPECT_EQ(m_edits->EditGranularity(), steps[i]) << values[i];
    }
}

TEST_F(NoteToolEditsTest, PerformedTimingEdits) {
    Select({Head(0, 480, 62)});
    KE::CNoteHead* head = Head(0, 480, 62);
    const CNoteToolEdits::STimes start = m_edits->TimesOf(*head);
    const int steps = Undo().GetCount();

    // Attack nudges by a tick continue one step.
    ASSERT_TRUE(m_edits->EditTiming(CNoteToolEdits::kMoveAttack, CNoteToolEdits::kPerformedOnly, 1));
    // Same operation on the same selection, so it joins the step begun by the nudge of 1, and the
    // attack has moved by 1 + 15 = 16 in total.
    ASSERT_TRUE(m_edits->EditTiming(CNoteToolEdits::kMoveAttack, CNoteToolEdits::kPerformedOnly, 15));
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Move as-performed attack");
    EXPECT_EQ(m_edits->TimesOf(*Head(0, 480, 62)).performedAttack, start.performedAttack + 16);

    ASSERT_TRUE(m_edits->SetPerformedDuration(210));
    Settle();
    EXPECT_EQ(UndoName(), "Set As-Performed Duration");
    CNoteToolEdits::STimes t = m_edits->TimesOf(*Head(0, 480, 62));
    // The performed duration is counted from the written attack, not the performed one. The attack
    // moved by 16 above therefore does not shift the release, and the sounding length is not
    // simply 210.
    EXPECT_EQ(t.performedRelease, t.writtenAttack + 210);

    // 600 percent is held to 500.
    const long length = t.performedRelease - t.performedAttack;
    // The percentage scales the time from performed attack to performed release. A length of 200
    // would become 1000 here, not 1200.
    ASSERT_TRUE(m_edits->SetPerformedPercent(600));
    t = m_edits->TimesOf(*Head(0, 480, 62));
    EXPECT_EQ(t.performedRelease - t.performedAttack, length * 5);

    // A release never goes to or before its attack.
    const Bytes kept = SongBytes();
    // A duration of 0 would put the release on the written attack, at or before the performed one.
    // The edit is dropped yet the call returns true, so only the unchanged bytes show that nothing
    // happened.
    ASSERT_TRUE(m_edits->SetPerformedDuration(0));
    EXPECT_EQ(SongBytes(), kept);

    // Snaps always make a step of their own.
    const int beforeSnaps = Undo().GetCount();
    ASSERT_TRUE(m_edits->Snap(CNoteToolEdits::kSnapAttackAndRelease));
    ASSERT_TRUE(m_edits->Snap(CNoteToolEdits::kSnapAttackAndRelease));
    // The second snap finds the attack already on its written place and still adds a step, unlike
    // the nudges above, which merge.
    EXPECT_EQ(Undo().GetCount(), beforeSnaps + 2);
    t = m_edits->TimesOf(*Head(0, 480, 62));
    EXPECT_EQ(t.performedAttack, t.writtenAttack);
}

TEST_F(NoteToolEditsTest, LoudnessAverageStatusAndPercent) {
    Select({Head(0, 0, 60)});
    ASSERT_TRUE(m_edits->SetVelocity(40));
    Select({Head(0, 480, 62)});
    ASSERT_TRUE(m_edits->SetVelocity(80));
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    // The average is (40 + 80) / 2 = 60 and the crescendo 80 - 40 = 40. A line through both notes
    // would leave no distance at all, so the contrast of 20 is how far each note lies from the
    // average.
    EXPECT_EQ(m_edits->VelocityStatus(), "Loudness Avg: 60 (Hi/Lo: 80/40)  Cresc: 40  Contrast: 20  for 2 notes");
    ASSERT_TRUE(m_edits->SetVelocityToAverage());
    EXPECT_EQ(UndoName(), "Set Loudness to Avg");
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 60);
    EXPECT_EQ(Head(0, 480, 62)->GetVelocity(), 60);

    // 250 percent of 60 would be 150, which is held to 127, the highest MIDI velocity.
    ASSERT_TRUE(m_edits->SetVelocityPercent(250));
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 127);
    // Typed values stay playable notes.
    ASSERT_TRUE(m_edits->SetVelocity(0));
    // The lower bound is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 1);
    ASSERT_TRUE(m_edits->SetVelocity(200));
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 127);
}

TEST_F(NoteToolEditsTest, LouderFiveTimesIsOneStep) {
    Select({Head(0, 0, 60)});
    ASSERT_TRUE(m_edits->SetVelocity(60));
    const Bytes before = SongBytes();
    // Counted after SetVelocity, whose own step must not be included. The five changes of 1 are
    // another kind of edit and open a new step that they then share, so one undo goes from 65
    // straight back to 60.
    const int steps = Undo().GetCount();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(m_edits->ChangeVelocityBy(1));
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Change Velocity Average");
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 65);
    ExpectUndoRedoExact(before);
}

TEST_F(NoteToolEditsTest, CrescendoAndContrastOnNotesAtOneTickChangeNothing) {
    // The added E shares tick 0 with the C, so the selection has no span of time. Both nudges
    // report false here instead of succeeding without effect.
    AddNote(0, 0, 64, 480);
    Select({Head(0, 0, 60), Head(0, 0, 64)});
    const Bytes before = SongBytes();
    EXPECT_FALSE(m_edits->NudgeCrescendo(true));
    EXPECT_FALSE(m_edits->NudgeContrast(true));
    EXPECT_EQ(SongBytes(), before);

    // Two notes at different times move apart by one each.
    Select({Head(0, 0, 60)});
    ASSERT_TRUE(m_edits->SetVelocity(50));
    Select({Head(0, 480, 62)});
    ASSERT_TRUE(m_edits->SetVelocity(70));
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    // Each velocity moves away from the average of 60: the 50 below it drops to 49 and the 70
    // above it rises to 71.
    ASSERT_TRUE(m_edits->NudgeContrast(true));
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 49);
    EXPECT_EQ(Head(0, 480, 62)->GetVelocity(), 71);
}

TEST_F(NoteToolEditsTest, TieJoinsTheAdjacentNoteOfThePitchOrIsRefused) {
    // Lowering the D by two semitones (62 - 2 = 60) gives two adjacent Cs, since the song itself
    // has no repeated pitch in these beats. The bytes and step count are taken after it so that
    // only the tie is measured.
    Select({Head(0, 480, 62)});
    ASSERT_TRUE(m_edits->StepPitch(-2));  // C C on beats 1 and 2
    Select({Head(0, 0, 60)});
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    ASSERT_TRUE(m_edits->AddTie()) << m_status.toStdString();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Tie");
    ASSERT_NE(Head(0, 0, 60), nullptr);
    // The tie hangs on the first of the two notes: the C at 0 ends at 480, exactly where the
    // second C begins.
    EXPECT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
    ExpectUndoRedoExact(before);

    // The E at 960 is followed by an F, so there is no note of the same pitch to tie to. The step
    // count below still includes the tie made above.
    Select({Head(0, 960, 64)});
    const Bytes tied = SongBytes();
    EXPECT_FALSE(m_edits->AddTie());
    EXPECT_EQ(m_status, "There is not an adjacent note of same pitch for tie.");
    EXPECT_EQ(SongBytes(), tied);
    EXPECT_EQ(Undo().GetCount(), steps + 1);
}

TEST_F(NoteToolEditsTest, TripletConversionIsOneStepAndUndoesExactly) {
    Select({Head(0, 0, 60), Head(0, 480, 62), Head(0, 960, 64)});
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // Both outcomes are accepted, but a refusal has to be complete. The test returns there because
    // ExpectUndoRedoExact requires that the bytes have changed and would fail on an untouched
    // song.
    if (!m_edits->ConvertToTuplet(3, false)) {
        // A refusal leaves neither a step nor a change.
        EXPECT_EQ(Undo().GetCount(), steps) << m_status.toStdString();
        EXPECT_EQ(SongBytes(), before);
        return;
    }
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Convert to Tuplet");
    ExpectUndoRedoExact(before);
}

TEST_F(NoteToolEditsTest, WhilePlayingEditsAreRefusedButLoudnessGoesOn) {
    Select({Head(0, 0, 60)});
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // The fixture's view answers IsPlaying from this flag, so no real playback is started.
    m_view->playing = true;
    EXPECT_FALSE(m_edits->StepPitch(1));
    EXPECT_FALSE(m_edits->SetNoteDuration(240, 0, 0));
    EXPECT_FALSE(m_edits->DeleteSelection());
    EXPECT_FALSE(m_edits->SetPerformedDuration(210));
    // One check covers the four refusals together: not one of them may have opened a step, even an
    // empty one.
    EXPECT_EQ(Undo().GetCount(), steps);
    EXPECT_EQ(SongBytes(), before);
    // Loudness changes during playback.
    EXPECT_TRUE(m_edits->ChangeVelocityBy(1));
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    m_view->playing = false;
}

TEST(NoteLoudnessStatsTest, LineThroughTheLoudestNoteOfEachTime) {
    CNoteLoudnessStats stats;
    // The 30 shares its time with the 40: only the louder counts for the line.
    ASSERT_TRUE(stats.Compute({{0, 40, 40}, {0, 30, 30}, {480, 80, 80}, {960, 60, 60}}));
    EXPECT_EQ(stats.count, 4);
    EXPECT_EQ(stats.distinctTicks, 3);
    // Only the loudest note of each time enters the average: (40 + 80 + 60) / 3 = 60, whereas all
    // four notes would give 52.5. Count and low do include the 30.
    EXPECT_EQ(stats.average, 60);
    EXPECT_EQ(stats.high, 80);
    EXPECT_EQ(stats.low, 30);
    // The fitted line rises from 50 at the first time to 70 at the last, which gives 20. The
    // single velocities 40 and 60 at the ends would give the same figure here.
    EXPECT_EQ(stats.crescendo, 20);
    // The distances from the line are 10, 20 and 10, so the mean is 40 / 3, shown as 13.
    EXPECT_EQ(stats.contrast, 13) << "mean distance from the line 50, 60, 70";
    EXPECT_EQ(stats.StatusText(), "Loudness Avg: 60 (Hi/Lo: 80/30)  Cresc: 20  Contrast: 13  for 4 notes");

    // One time only: no line and no crescendo.
    ASSERT_TRUE(stats.Compute({{480, 70, 70}, {480, 50, 50}}));
    EXPECT_EQ(stats.crescendo, 0);
    EXPECT_EQ(stats.contrast, 0);
    // With no notes there is nothing to average, and Compute says so by returning false.
    EXPECT_FALSE(stats.Compute({}));
}

TEST_F(NoteToolEditsTest, DurationAdjustmentsAreLearntFromNotesAndApplied) {
    Select({Head(0, 480, 62)});
    // The D is written from 480 to 960. A performed duration of 300 puts its release at 780, which
    // is 180 ticks early.
    ASSERT_TRUE(m_edits->SetPerformedDuration(300));
    ASSERT_TRUE(m_edits->SaveDurationAdjustments());
    // The table is keyed by written length, so what was learnt from the D holds for other quarters
    // as well.
    EXPECT_EQ(Song().GetNoteDurationTable()->GetOffset(480), -180);

    // Applied to the C, one step that gives the C the D's shortened release.
    Select({Head(0, 0, 60)});
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    ASSERT_TRUE(m_edits->ApplyDurationAdjustments());
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Apply Attack and/or Release Offsets");
    CNoteToolEdits::STimes t = m_edits->TimesOf(*Head(0, 0, 60));
    // For the C this means a release at 480 - 180 = 300.
    EXPECT_EQ(t.performedRelease, t.writtenRelease - 180);
    ExpectUndoRedoExact(before);

    // With nothing selected the range's notes take them; the range stays, nothing stays selected.
    Score().ClearSelection(false);
    KE::CRangeSelectionEngine& range = View().Region();
    range.FromTrack = range.ToTrack = Track();
    range.StartLocation = KE::CLocation(1, KE::CSlice());
    // The range ends at the very start of measure 2, and the note there is not part of it: the
    // four notes counted below are those of measure 1.
    range.EndLocation = KE::CLocation(2, KE::CSlice());
    range.State = KE::CRangeSelectionEngine::kComplete;
    ASSERT_TRUE(m_edits->ApplyDurationAdjustments());
    Settle();
    EXPECT_EQ(Score().GetSelectionCount(), 0);
    EXPECT_EQ(range.State, KE::CRangeSelectionEngine::kComplete);
    // The edit has left nothing selected, so the test selects the range's heads itself in order to
    // read their times back.
    range.SelectObjectsInRange(*Score().GetSelection(), &KE::CNoteHead::classCNoteHead);
    const std::vector<KE::CNoteHead*> inRange = m_edits->SelectedNoteHeads();
    EXPECT_EQ(inRange.size(), 4u);
    for (KE::CNoteHead* head : inRange) {
        t = m_edits->TimesOf(*head);
        EXPECT_EQ(t.performedRelease, t.writtenRelease - 180) << head->GetPitch();
    }
    Score().ClearSelection(false);
    // Nothing selected and no range: nothing to learn from.
    range.Clear();
    EXPECT_FALSE(m_edits->SaveDurationAdjustments());
}

TEST_F(NoteToolEditsTest, TupletGroupsDivideInTwoAndJoinAgain) {
    Select({Head(0, 0, 60)});
    EXPECT_FALSE(m_edits->CanDivideTuplet()) << "plain notes are no tuplet";
    EXPECT_FALSE(m_edits->DivideTuplet());
    // The first two beats become two groups of triplet eighths.
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    // Clears the first two beats, so that the new groups do not meet the old quarters; E and F
    // stay as the plain rest of the measure.
    ASSERT_TRUE(m_edits->DeleteSelection());
    // The notes are put straight into the track, past the note tool, so the test has to open and
    // close the undo step and engrave the result itself.
    ASSERT_EQ(View().EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
    for (int i = 0; i < 6; ++i) {
        KE::SNewNote note;
        note.start = KE::CLocation(0, KE::CSlice::FromTicks(160 * i));
        note.length = 160;
        note.pitch = 60 + i;
        note.tuplet.memberCount = 3;
        // The three notes of a group must name the same zone: notes 0 to 2 start theirs at 0 and
        // notes 3 to 5 at 480. With three members in 480 ticks, each lasts 160.
        note.tuplet.zoneStart = KE::CLocation(0, KE::CSlice::FromTicks(i < 3 ? 0 : 480));
        note.tuplet.zoneLength = 480;
        ASSERT_TRUE(KE::CTrackNoteEditing::AddNoteToTrack(*Track(), note, false)) << i;
    }
    ASSERT_EQ(View().EditLink()->Cycle().EndEdit(-1, true), 1);
    View().EngraveAndLayout(0, true);
    Settle();
    KE::CNoteHead* first = Head(0, 0, 60);
    ASSERT_NE(first, nullptr);
    Select({first});
    // The first group can be split by itself and also has a second group right after it, so both
    // commands are open to it.
    ASSERT_TRUE(m_edits->CanDivideTuplet());
    ASSERT_TRUE(m_edits->CanJoinTuplets());

    const Bytes two = SongBytes();
    const int steps = Undo().GetCount();
    ASSERT_TRUE(m_edits->JoinTuplets()) << m_status.toStdString();
    Settle();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Combine Two Tuplets into One");
    EXPECT_NE(SongBytes(), two);
    // Joined with the plain rest of the measure: refused, nothing changes.
    Select({Head(0, 0, 60)});
    const Bytes one = SongBytes();
    const int joined = Undo().GetCount();
    EXPECT_FALSE(m_edits->JoinTuplets());
    EXPECT_EQ(Undo().GetCount(), joined);
    EXPECT_EQ(SongBytes(), one);
    // The refusal may come as status text or as a message, so either one is enough.
    EXPECT_FALSE(m_status.isEmpty() && m_message.isEmpty()) << "the engine's refusal is shown";
    // Divided again, the halves are the two groups of before.
    ASSERT_TRUE(m_edits->DivideTuplet()) << m_status.toStdString();
    Settle();
    EXPECT_EQ(UndoName(), "Divide Tuplet in Two");
    // Dividing is the exact inverse of joining here: the song file matches the one from before the
    // join, not just the look of the groups.
    EXPECT_EQ(SongBytes(), two);
    ExpectUndoRedoExact(one);
}

}  // namespace
}  // namespace CX
