// The event stream: ordering at equal ticks, re-ordering, region operations,
// merging and clean-ups, each undone and redone.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace event_stream_test {

// Holds one stream and one undo manager for the tests. The stream is declared last, so it is
// destroyed first, while the manager still exists.
class StreamTest : public ::testing::Test {
protected:
    CUndoManager undo;
    CEventStream stream{nullptr, nullptr};

    // Builds a paired note: the constructors put both halves into the stream, and handing `n` to
    // the note-off joins them. Velocity is 100 and release velocity 64; `off` may equal `on`,
    // which gives a zero-length note.
    CEventNoteOn* Note(std::int32_t on, std::int32_t off, int pitch = 60) {
        auto* n = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, pitch, on, 100, true);
        new CEventNoteOff(nullptr, n, &stream, off, true, 64);
        return n;
    }
    CEventControlChange* Cc(std::int32_t tick, int controller, int value) {
        return new CEventControlChange(nullptr, &stream, tick, controller, value, true);
    }
    // Runs a change as one transaction, then checks undo gives `before` back and redo `after`.
    template <class F>
    void ExpectUndoable(F&& change) {
        // Describe lists ticks, kinds, pitches of note-ons and controller values, but neither
        // velocities nor which note-off belongs to which note-on. A test that cares about pairing
        // has to check it separately.
        const std::string before = Describe(stream);
        undo.BeginTransaction("change");
        // The helper only brackets the transaction; the change itself must pass `&undo` to the
        // calls it makes, or there is nothing to take back.
        change();
        undo.EndTransaction();
        const std::string after = Describe(stream);
        // A failed ASSERT leaves only this helper, so the calling test still runs its remaining
        // checks.
        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(Describe(stream), before);
        ExpectConsistent(stream);
        // The redo comes last, so checks after the helper see the changed stream, as rebuilt by
        // redo rather than as first made.
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(Describe(stream), after);
        ExpectConsistent(stream);
    }
};

TEST_F(StreamTest, NonNotesGoAheadOfNotesOfTheirTickAndNotesBehind) {
    Note(0, 480);
    Note(480, 960, 62);
    // From an earlier hint (the head): a controller goes ahead of the notes at 480 ...
    stream.InsertNear(nullptr, new CEventControlChange(nullptr, nullptr, 480, 7, 100, true), stream.GetHead());
    // ... and a note goes behind everything of its tick.
    stream.InsertNear(nullptr, new CEventNoteOn(nullptr, nullptr, nullptr, nullptr, 64, 480, 90, true),
                      stream.GetHead());
    // (Inserted from the tail, the note at 480 itself went ahead of the note-off there.)
    EXPECT_EQ(Describe(stream), "0:on60 480:cc7=100 480:on62 480:off 480:on64 960:off");
    ExpectConsistent(stream);
}

TEST_F(StreamTest, NoteFromALaterHintGoesAfterControllersAndBeforeNotes) {
    Cc(480, 7, 100);
    Note(480, 960, 62);
    Cc(1000, 10, 64);
    // The search starts at tick 1000 and goes back. The new note stops ahead of the note already
    // at 480 but stays behind the controller there, while a search from the head would put it
    // behind both.
    stream.InsertNear(nullptr, new CEventNoteOn(nullptr, nullptr, nullptr, nullptr, 64, 480, 90, true),
                      stream.GetTail());
    EXPECT_EQ(Describe(stream), "480:cc7=100 480:on64 480:on62 960:off 1000:cc10=64");
}

TEST_F(StreamTest, SetTimeKeepsLinksWhileStillInOrder) {
    Cc(0, 7, 1);
    CEventControlChange* middle = Cc(480, 7, 2);
    Cc(480, 7, 3);
    // The neighbours are remembered first: ticks 480 and 200 both lie between the events at 0 and
    // 480, so neither move may touch the links.
    CMidiEvent* prev = middle->GetPrev();
    CMidiEvent* next = middle->GetNext();
    EXPECT_EQ(middle->SetTime(nullptr, 480, true), nullptr);
    EXPECT_EQ(middle->SetTime(nullptr, 200, true), nullptr);
    EXPECT_EQ(middle->GetPrev(), prev);
    EXPECT_EQ(middle->GetNext(), next);
    // Tick 2000 is past the follower at 480, so the event has to change its place as well as its
    // time. Undo must bring back tick 200, the value at the start of the transaction, and the
    // middle position.
    ExpectUndoable([&] { middle->SetTime(&undo, 2000, true); });
    EXPECT_EQ(Describe(stream), "0:cc7=1 480:cc7=3 2000:cc7=2");
}

TEST_F(StreamTest, DeleteRangeKeepsTheLastStateAtTheRangeStart) {
    Cc(100, 7, 80);
    Cc(200, 7, 90);
    Cc(300, 10, 20);
    Note(400, 500);
    Cc(1200, 7, 50);
    // Controller 7 is set to 80 and then 90 inside the range, so only 90 survives, moved to tick
    // 50 together with controller 10's 20. Events after the range thus still find the state they
    // had. The note lies wholly inside and goes, and the controller at 1200 is out of reach.
    ExpectUndoable([&] { stream.DeleteRange(&undo, 50, 1000, false, true); });
    EXPECT_EQ(Describe(stream), "50:cc7=90 50:cc10=20 1200:cc7=50");
}

TEST_F(StreamTest, DeleteRangeStartingAtANoteOffKeepsIt) {
    CEventNoteOn* first = Note(0, 480);
    Note(480, 960, 62);
    // Tick 480 holds both the end of the first note and the start of the second. The note-off
    // belongs to a note begun before the range and stays; the second note goes with its note-off
    // at 960.
    ExpectUndoable([&] { stream.DeleteRange(&undo, 480, 2000, false, false); });
    EXPECT_EQ(Describe(stream), "0:on60 480:off");
    // Describe would show the same text for an unpaired note-off, so the link is checked here.
    EXPECT_NE(first->GetNoteOff(), nullptr);
}

TEST_F(StreamTest, DeleteRangeGivesZeroLengthNotesFifteenTicks) {
    CEventNoteOn* n = Note(100, 100);
    // The range holds no events at all, yet the note at 100 is still lengthened, to 100 + 15 =
    // 115: the repair is not limited to the range.
    stream.DeleteRange(nullptr, 5000, 6000, false, false);
    EXPECT_EQ(n->GetEndTime(), 115);
    ExpectConsistent(stream);
}

TEST_F(StreamTest, OverlappingNotesOfOnePitchAreSeparated) {
    CEventNoteOn* a = Note(0, 960);
    CEventNoteOn* b = Note(480, 720);
    // The earlier note is cut one tick before the next one starts, 480 - 1 = 479. The later note
    // takes over the longer end, 960 instead of 720, so the pitch sounds as long as before.
    ExpectUndoable([&] { stream.RemoveNoteOverlaps(&undo); });
    EXPECT_EQ(a->GetEndTime(), 479);
    EXPECT_EQ(b->GetEndTime(), 960);
}

TEST_F(StreamTest, PedalPressesAreReleasedBeforeTheNextPressAndRepeatedReleasesDropped) {
    Cc(0, 64, 127);
    Cc(100, 64, 127);  // pressed again while down: gets a release just before it
    Cc(200, 64, 0);    // still one press open after it: dropped
    Cc(300, 64, 0);
    ExpectUndoable([&] { stream.MergePedalControllers(&undo); });
    // One event is added at 100 - 1 = 99 and the one at 200 is dropped, so each press is followed
    // by exactly one release.
    EXPECT_EQ(Describe(stream), "0:cc64=127 99:cc64=0 100:cc64=127 300:cc64=0");
}

TEST_F(StreamTest, MergeDropsEqualEventsOfOneTickAndRepairsPairs) {
    CEventStream a(nullptr, nullptr), b(nullptr, nullptr);
    // The stream is a parameter because the notes go into the two sources, not into the fixture's
    // stream.
    auto note = [](CEventStream& s, int on, int off, int pitch) {
        auto* n = new CEventNoteOn(nullptr, &s, nullptr, nullptr, pitch, on, 100, true);
        new CEventNoteOff(nullptr, n, &s, off, true, 64);
    };
    note(a, 0, 480, 60);
    note(b, 0, 480, 60);  // the same note: merged into one
    note(b, 240, 720, 64);
    // Made after the notes of its source, the controller still has to come out ahead of the note
    // at tick 0 in the merged order.
    new CEventControlChange(nullptr, &a, 0, 7, 100, true);
    new CEventControlChange(nullptr, &b, 0, 7, 100, true);
    ExpectUndoable([&] { stream.MergeStreams(&undo, {&a, &b}); });
    EXPECT_EQ(Describe(stream), "0:cc7=100 0:on60 240:on64 480:off 720:off");
    // Of the two equal notes only one on and one off remain, and these could stem from different
    // sources. The walk makes sure that every note-on points to a note-off in the target stream
    // and that this one points back.
    for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext())
        if (p->IsNoteOn()) {
            auto* on = static_cast<CEventNoteOn*>(p);
            ASSERT_NE(on->GetNoteOff(), nullptr);
            EXPECT_EQ(on->GetNoteOff()->GetStream(), &stream);
            EXPECT_EQ(on->GetNoteOff()->GetNoteOn(), on);
        }
}

TEST_F(StreamTest, ShortNoteFilterFollowsThePercentageRule) {
    // 1 short note of 4 is 25 %: deleted only while the limit is above 25.
    Note(0, 10);
    Note(100, 600, 61);
    Note(700, 1200, 62);
    Note(1300, 1800, 63);
    SEventCleanupFilter filter;
    filter.removeShortNotes = true;
    // The 10-tick note falls below this limit, while the others, 500 ticks each, do not.
    filter.minLengthWhole = 30;
    filter.percentLimit = 25;
    stream.ApplyEventFilter(nullptr, &filter, true, 0, 0);
    // Eight events are four notes with both halves, so nothing was deleted at exactly 25 %.
    EXPECT_EQ(stream.CountEvents(), 8);
    filter.percentLimit = 26;
    ExpectUndoable([&] { stream.ApplyEventFilter(&undo, &filter, true, 0, 0); });
    // The short note went with its note-off, 8 - 2 = 6, and the note at 100 is now the head.
    EXPECT_EQ(stream.CountEvents(), 6);
    EXPECT_EQ(stream.GetHead()->GetTick(), 100);
}

TEST_F(StreamTest, CopyRangeShiftsAndPairsNotesAndSkipsOnesCrossingTheBorders) {
    CEventStream source(nullptr, nullptr);
    auto note = [&](int on, int off, int pitch) {
        auto* n = new CEventNoteOn(nullptr, &source, nullptr, nullptr, pitch, on, 100, true);
        new CEventNoteOff(nullptr, n, &source, off, true, 64);
    };
    note(0, 480, 60);     // starts before the range
    note(480, 960, 62);   // inside
    note(900, 2000, 64);  // ends after it
    // The tempo lies inside the range, so only the filter keeps it out of the copy.
    new CEventTempo(nullptr, &source, 600, 400000, true);
    SEventCopyFilter noTempo;
    noTempo.copyTempo = false;
    CEventCopyMap map;
    // Events move by 4800 - 480 = 4320 ticks, so the note-off at 960 lands on 5280. The note
    // ending at 480 has its note-off right on the range start, and that must not be copied alone.
    ExpectUndoable([&] { stream.CopyRange(&undo, &noTempo, &source, false, 480, 1920, 4800, &map); });
    EXPECT_EQ(Describe(stream), "4800:on62 5280:off");
    auto* on = static_cast<CEventNoteOn*>(stream.GetHead());
    // The copied note-on must be joined to the copied note-off, not to the one in the source.
    EXPECT_EQ(on->GetNoteOff(), stream.GetTail());
}

TEST_F(StreamTest, ShiftMovesEventsFromATickAndKeepsNotesWhenAsked) {
    Cc(0, 7, 1);
    Note(480, 960);
    Cc(480, 10, 2);
    // With the last argument true only the controller moves, 480 + 1920 = 2400, although the note
    // starts at the same tick.
    ExpectUndoable([&] { stream.ShiftEvents(&undo, 480, 1920, true); });
    EXPECT_EQ(Describe(stream), "0:cc7=1 480:on60 960:off 2400:cc10=2");
    // With false the notes move too. The start tick of 100 leaves the controller at 0 alone, which
    // a shift of -100 would take below zero.
    stream.ShiftEvents(nullptr, 100, -100, false);
    EXPECT_EQ(Describe(stream), "0:cc7=1 380:on60 860:off 2300:cc10=2");
}

TEST_F(StreamTest, DeletedEventsComeBackByUndo) {
    CEventNoteOn* n = Note(0, 480);
    Cc(10, 7, 3);
    ExpectUndoable([&] { n->Delete(&undo); });
    EXPECT_EQ(Describe(stream), "10:cc7=3");
    // The helper ended with a redo, so the note is deleted again and needs a second undo. `n` is
    // used afterwards, so undo has to bring back the same object and its pairing.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(n->GetNoteOff()->GetNoteOn(), n);
}

TEST_F(StreamTest, FindersRespectClassAndKey) {
    Cc(0, 7, 1);
    Cc(100, 10, 2);
    Cc(200, 7, 3);
    // Made last, the tempo still belongs between the controllers at 100 and 200, by its tick.
    auto* tempo = new CEventTempo(nullptr, &stream, 150, 400000, true);
    EXPECT_EQ(stream.FindOfClassAt(RUNTIME_CLASS(CEventTempo), 150, stream.GetTail()), tempo);
    // The tick must match exactly: the tempo one tick later does not count.
    EXPECT_EQ(stream.FindOfClassAt(RUNTIME_CLASS(CEventTempo), 149, nullptr), nullptr);
    // Going back from 199, the event at 200 is too late and the one at 100 has another controller
    // number, which leaves the one at 0.
    auto* last = stream.FindLastOfClassAndKeyBefore(RUNTIME_CLASS(CEventControlChange), 7, 199);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetTick(), 0);
}

}  // namespace event_stream_test
