// Stream edits used by the continuous-event tool, the staff setup and
// recording: pasting a controller curve, setting a value over a range, the
// clean-up filter's modes, moving state events, and the engine's event hook.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace stream_edit_test {
// Owns a fresh song for each test. Undo is declared after the song, so it is destroyed first,
// while the events its steps refer to still have their stream.
class SongStreamTest : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;
    CEventStream* stream = nullptr;
    CUndoManager undo;

    void SetUp() override {
        song.GetConductor()->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 10,
                                         FinalBarline::MovesToEnd);  // ends at 19200
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        stream = track->GetEventStream();
        // Emptied so that the expected texts list just what a test puts in, whatever a new track
        // starts with.
        stream->Clear(nullptr, false);
    }
    // The constructor itself links the event into the stream. No undo is passed, so this setup is
    // not recorded and a test's Undo goes back to it, not past it.
    CEventControlChange* Cc(CEventStream* s, std::int32_t tick, int controller, int value) {
        return new CEventControlChange(nullptr, s, tick, controller, value, true);
    }
};

// Globals because the hook is a plain function that can't carry a fixture pointer. They outlive a
// test, so each test that counts zeroes them first.
int g_created = 0;
int g_deleted = 0;
// Code 1 counts as a creation, any other code as a deletion.
int CountingHook(int code, CMidiEvent*, std::intptr_t) {
    (code == 1 ? g_created : g_deleted)++;
    return 0;
}

TEST_F(SongStreamTest, SetControllerValueInRangeRestoresTheOldValueAfterIt) {
    Cc(stream, 0, 7, 90);
    Cc(stream, 1000, 7, 80);
    Cc(stream, 1900, 7, 70);  // inside the margin of the range end: goes
    Cc(stream, 5000, 7, 60);
    undo.BeginTransaction("Set");
    // The events at 1000 and 1900 fall in the range and go. The later one's 70 would have been in
    // force from 1920 on, so it is written there and what follows the range sounds as before.
    stream->SetControllerValueInRange(&undo, 7, 120, 960, 1920, 10);
    undo.EndTransaction();
    EXPECT_EQ(Describe(*stream), "0:cc7=90 960:cc7=120 1920:cc7=70 5000:cc7=60");
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(Describe(*stream), "0:cc7=90 1000:cc7=80 1900:cc7=70 5000:cc7=60");
}

TEST_F(SongStreamTest, PastingAControllerCurveStretchesAndScalesIt) {
    CEventStream source(nullptr, nullptr);
    Cc(&source, 0, 1, 1000);
    Cc(&source, 480, 1, 2000);
    Cc(&source, 960, 1, 4000);
    Cc(&source, 2000, 1, 9000);  // beyond the range
    // Into 3840..: twice as slow (+100 %), values raised by half their distance from the default 0.
    stream->CopyContinuousEvents(nullptr, RUNTIME_CLASS(CEventControlChange), 1, &source, 480, 1440, 3840, 6000, 100,
                                 50, 0, true, true);
    // The last event stands at the destination end passed in, 6000, and takes the controller back
    // to 0.
    EXPECT_EQ(Describe(*stream), "3840:cc1=3000 4800:cc1=6000 6000:cc1=0");
}

TEST_F(SongStreamTest, PastingVolumeMakesSureTheTrackStartsWithOne) {
    CEventStream source(nullptr, nullptr);
    Cc(&source, 100, 7, 50);
    // No stretching or scaling here: 100 moves by 960 to 1060 and keeps its 50. The track had no
    // volume at its start, so one of 96 is added at 0.
    stream->CopyContinuousEvents(nullptr, RUNTIME_CLASS(CEventControlChange), 7, &source, 0, 480, 960, 0, 0, 0, 0,
                                 false, false);
    EXPECT_EQ(Describe(*stream), "0:cc7=96 1060:cc7=50");
}

TEST_F(SongStreamTest, PastingVolumeReportsEachNewEventOnce) {
    CEventStream source(nullptr, nullptr);
    Cc(&source, 100, 7, 50);
    // Installed after the source is filled, so that its event is not counted.
    SetEngineEventCallback(&CountingHook);
    g_created = g_deleted = 0;
    stream->CopyContinuousEvents(nullptr, RUNTIME_CLASS(CEventControlChange), 7, &source, 0, 480, 960, 0, 0, 0, 0,
                                 false, false);
    SetEngineEventCallback(nullptr);
    EXPECT_EQ(g_created, 2);  // the volume at the start and the pasted one
}

TEST_F(SongStreamTest, CleanUpFilterModes) {
    Cc(stream, 0, 7, 1);
    Cc(stream, 10, 10, 2);
    new CEventProgramChange(nullptr, stream, 20, 3, true);
    new CEventLyric(nullptr, stream, 30, "la", true);
    auto* on = new CEventNoteOn(nullptr, stream, nullptr, track, 60, 40, 100, true);
    new CEventNoteOff(nullptr, on, stream, 50, true, 64);
    SEventCleanupFilter removeVolume;
    removeVolume.mode = 1;
    removeVolume.cls = RUNTIME_CLASS(CEventControlChange);
    removeVolume.key = 7;
    // Both class and key must match, so controller 10 survives. The zeros set no limit here: the
    // second call, with the same ones, removes events at 20 and 30.
    stream->ApplyEventFilter(nullptr, &removeVolume, false, 0, 0);
    EXPECT_EQ(Describe(*stream), "10:cc10=2 20:CEventProgramChange 30:CEventLyric 40:on60 50:off");
    stream->ApplyEventFilter(nullptr, nullptr, false, 0, 0);  // everything but notes and value events
    EXPECT_EQ(Describe(*stream), "10:cc10=2 40:on60 50:off");
}

TEST_F(SongStreamTest, StateEventsMoveToAndFromTheStart) {
    Cc(stream, 0, 7, 1);
    new CEventTempo(nullptr, stream, 0, 500000, true);
    auto* on = new CEventNoteOn(nullptr, stream, nullptr, track, 60, 0, 100, true);
    new CEventNoteOff(nullptr, on, stream, 480, true, 64);
    // The controller is moved first and the tempo then goes ahead of it, which turns their order
    // round.
    stream->MoveInitialStateEventsTo(nullptr, 1920);
    // Each moved state event goes ahead of what already stands at its new tick.
    EXPECT_EQ(Describe(*stream), "0:on60 480:off 1920:tempo500000 1920:cc7=1");
    // The way back keeps the order they have at 1920, so the round trip leaves the tempo first.
    // Both go ahead of the note-on at 0.
    stream->MoveStateEventsAtTickToStart(nullptr, 1920);
    EXPECT_EQ(Describe(*stream), "0:tempo500000 0:cc7=1 0:on60 480:off");
    ExpectConsistent(*stream);
}

TEST_F(SongStreamTest, TheEventHookHearsCreationDeletionUndoAndRedo) {
    SetEngineEventCallback(&CountingHook);
    g_created = g_deleted = 0;
    undo.BeginTransaction("Add");
    auto* cc = new CEventControlChange(&undo, stream, 0, 7, 1, true);
    undo.EndTransaction();
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(undo.GetCount(), 1);
    undo.BeginTransaction("Delete");
    // Deleting within a transaction keeps the step undoable, and the hook still hears it at once,
    // not when the undo step is dropped.
    cc->Delete(&undo);
    undo.EndTransaction();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(undo.GetCount(), 2);
    ASSERT_TRUE(undo.Undo());  // the deletion undone: created again
    EXPECT_EQ(g_created, 2);
    ASSERT_TRUE(undo.Undo());  // the creation undone
    EXPECT_EQ(g_deleted, 2);
    // Redoes just the creation. The deletion is still waiting to be redone, so the controller is
    // in the stream at the end.
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(g_created, 3);
    EXPECT_EQ(Describe(*stream), "0:cc7=1");
    // The hook is engine-wide and would otherwise go on counting in later tests.
    SetEngineEventCallback(nullptr);
}

}  // namespace stream_edit_test
