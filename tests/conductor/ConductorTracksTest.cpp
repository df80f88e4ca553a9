// The conductor among the song's tracks: new tracks, the end of the song
// around a recording take, chord transposition in the conductor's events.
#include <gtest/gtest.h>

#include <vector>

#include "ConductorFixture.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/song/ConductorEndState.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

using namespace KE;
using namespace KE::test;

namespace conductor_tracks_test {

// Covers the points where the conductor meets the rest of the song: the tracks it creates, the end
// of the song when a take adds measures, and the events it carries besides tempo. Measures are
// added first, then one conductor operation runs, and its effect is read from the track, the staff
// arrangement, the measures or the event stream. Measure indexes count from 0, and a 4/4 measure
// is 1920 ticks, which ties the event ticks used here to measures.
class ConductorTracks : public ConductorFixture {};

TEST_F(ConductorTracks, NewConductorIsMutedWithAnEmptyConductorArray) {
    EXPECT_EQ(conductor->IsConductor(), 1);
    EXPECT_EQ(conductor->IsMuted(), 1);
    EXPECT_EQ(conductor->GetMeasureCount(), 0);
    // Zero measures still means a real array, and that array points back to its conductor.
    EXPECT_NE(conductor->GetConductorMeasures(), nullptr);
    EXPECT_EQ(conductor->GetConductorMeasures()->GetConductor(), conductor);
    EXPECT_EQ(conductor->GetKeyFromFile(), 0);
}

TEST_F(ConductorTracks, CreateTrackGetsTheMeasuresAndAStaff) {
    Add(3);
    // The new track takes its measure count, 3, from the conductor. With addToPart it also gets a
    // staff in the current arrangement and is not hidden when empty; without it, below, both are
    // the other way round.
    CTrack* track = conductor->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetMeasureCount(), 3);
    EXPECT_NE(song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(track), nullptr);
    EXPECT_EQ(track->GetHideWhenEmpty(), 0);
    CTrack* loose = conductor->CreateTrack(nullptr, /*addToPart=*/false, Placement::After, track);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(loose), nullptr);
    EXPECT_EQ(loose->GetHideWhenEmpty(), 1);
}

TEST_F(ConductorTracks, EndStateMovesTheClosingBarlineAndRepeatEnd) {
    Add(4);
    conductor->SetRepeatStartAt(1, true, /*recompile=*/true);
    conductor->SetRepeatEndAt(3, true, /*recompile=*/true);
    CConductorEndState state;
    // Capture has to run before the take adds measures, because it notes the last index, 3, and
    // the marks found there.
    state.Capture(conductor);
    EXPECT_EQ(state.GetLastIndex(), 3);
    EXPECT_EQ(state.GetRepeatEnd(), 1);
    EXPECT_EQ(state.HasBarline(), 1);
    // The take appends measures without moving the barline.
    conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 6, FinalBarline::Stays);
    state.MoveToLastMeasure(conductor, nullptr);
    // The 6 passed above is the new total, not the number added: two measures join the four, and
    // index 5 becomes the last. The old last measure must lose both the barline and the repeat
    // end.
    EXPECT_EQ(M(3)->GetBarline(), nullptr);
    EXPECT_EQ(M(3)->IsRepeatEnd(), 0);
    ASSERT_NE(M(5)->GetBarline(), nullptr);
    EXPECT_EQ(M(5)->GetBarline()->GetStyle(), kBarlineFinal);
    EXPECT_EQ(M(5)->IsRepeatEnd(), 1);
    CPlayOrderList order;
    conductor->BuildPlayOrder(nullptr, order, /*numberIsVisit=*/false, kActiveChain);
    ASSERT_GE(order.GetCount(), 2);
    // Moving the mark must also reach the compiled repeats. Entry 0 is the intro, measure 0, and
    // entry 1 is the first pass, which now runs from 1 to 5 instead of 1 to 3.
    EXPECT_EQ(order.GetAt(1).last, 5);
}

TEST_F(ConductorTracks, TransposingMovesOnlyTheChordsOfTheRange) {
    Add(3);
    const BYTE chord[] = {0x43, 0x7B, 0x01, 0x31, 0x00, 0x7F, 0x00};  // C major
    // Ticks 1920 and 3840 are the starts of measures 1 and 2, so the two events lie on either side
    // of the range's end.
    auto* inside = new CEventPassThrough(nullptr, conductor->GetEventStream(), 1920, 0x7F, 7, chord, true);
    auto* outside = new CEventPassThrough(nullptr, conductor->GetEventStream(), 3840, 0x7F, 7, chord, true);
    conductor->TransposeMeasures(nullptr, 2, 0, 1);
    // It is enough that byte 3 changes; the new value is not pinned down.
    EXPECT_NE(inside->GetData()[3], 0x31);
    EXPECT_EQ(outside->GetData()[3], 0x31);
}

TEST_F(ConductorTracks, EventWalkSkipsNotes) {
    Add(2);
    conductor->EnsureInitialTempo(nullptr);
    conductor->CreateNoteOnOffEvents(nullptr, 100, 60, 90, 200, 0);
    const BYTE text[] = {'x'};
    new CEventPassThrough(nullptr, conductor->GetEventStream(), 300, 1, 1, text, true);
    std::vector<LONG> ticks;
    // Passing null starts the walk at the first event, and passing an event gives the one after
    // it.
    for (CMidiEvent* e = conductor->GetNextEvent(nullptr); e; e = conductor->GetNextEvent(e))
        ticks.push_back(e->GetTick());
    EXPECT_EQ(ticks, (std::vector<LONG>{0, 300}));
    // The stream holds four events, namely the tempo, the text and the note's on and off pair, yet
    // the walk above returned just two.
    EXPECT_EQ(conductor->GetEventStream()->CountEvents(), 4);
    // Emptying the conductor takes every event and every measure.
    conductor->CreateContents(nullptr, /*newStream=*/false, /*newMeasures=*/false);
    // The stream can still be asked after the emptying; it is its events that are gone.
    EXPECT_EQ(conductor->GetEventStream()->CountEvents(), 0);
    EXPECT_EQ(conductor->GetMeasureCount(), 0);
}

}  // namespace conductor_tracks_test
