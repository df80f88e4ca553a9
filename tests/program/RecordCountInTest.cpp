// A take from the song's start counts in first: keys played and let go in the
// count-in are no part of the take, as the record command runs it in the
// assembled program over loopback ports.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/view/CantrixView.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {
namespace {

// Records one take over a loopback input and checks which keys end up in the song. SetUp registers
// the port under this name and Key feeds it by the same name. The engine's song tick tells the
// phases apart: below zero is the count-in, above zero the take. Three keys go down and up in the
// first phase and a fourth in the second, then the song's notes are searched by pitch.
const char kKeys[] = "Keyboard In";

class RecordCountInTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The base set-up builds the program without starting it, so the port is already there
        // when StartOn starts it.
        ports.AddInput(kKeys);
    }
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }
    void Key(std::vector<unsigned char> message) {
        if (ports.Feed(kKeys, message) == 0)
            program->App().GetMidiProcedures()->OnMidiIn(1, message.data(), message.size());
    }
    // Each note of the song: pitch and tick.
    std::multiset<std::pair<int, long>> NotesOfSong() {
        // A multiset keeps equal pairs apart: a key recorded twice on one tick counts as two and
        // fails the final count.
        std::multiset<std::pair<int, long>> notes;
        std::vector<KE::CTrack*> tracks;
        ActiveView()->GetSong()->GetTrackList()->CollectTracks(tracks, false);
        for (KE::CTrack* track : tracks)
            for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
                if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.insert({on->GetPitch(), long(on->GetTick())});
        return notes;
    }
    // Zero also stands for no context, and it passes neither the checks for a tick below zero nor
    // the wait for one above.
    std::int32_t SongTick() { return Engine().GetContext() ? Engine().GetContext()->GetCurrentSongTick() : 0; }
};

TEST_F(RecordCountInTest, KeysPlayedInTheCountInAreNotSqueezedOntoTheFirstBeat) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    for (int pitch : {94, 95, 96, 97}) ASSERT_EQ(NotesOfSong().count({pitch, 0}), 0u);

    program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
    auto* view = dynamic_cast<CCantrixView*>(ActiveView());
    ASSERT_TRUE(view && view->IsRecording()) << program->Frame()->GetStatusBar()->BarText().toStdString();
    ASSERT_TRUE(WaitFor([] { return Engine().IsTimerRunning(); }));
    // Three short keys while the count-in clicks...
    for (int pitch : {94, 95, 96}) {
        // Three rounds of 80 and 40 ms take at least 360 ms, so a shorter count-in stops the test
        // here or at the check after the loop.
        ASSERT_LT(SongTick(), 0) << "still counting in";
        Key({0x90, static_cast<unsigned char>(pitch), 100});
        Settle(80);
        Key({0x80, static_cast<unsigned char>(pitch), 0});
        Settle(40);
    }
    ASSERT_LT(SongTick(), 0) << "the count-in keys were let go in the count-in";
    // ...and one once the take runs.
    ASSERT_TRUE(WaitFor([this] { return SongTick() > 0; }));
    Key({0x90, 97, 100});
    Settle(300);
    Key({0x80, 97, 0});
    Settle(100);
    // Sent during a take, the record command ends it.
    program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
    Settle();
    ASSERT_FALSE(view->IsRecording());
    SettleLayout();

    int taken = 0;
    for (const auto& [pitch, tick] : NotesOfSong()) {
        EXPECT_TRUE(pitch < 94 || pitch > 96) << "count-in key " << pitch << " at tick " << tick;
        if (pitch == 97) ++taken;
    }
    EXPECT_EQ(taken, 1) << program->Frame()->GetStatusBar()->BarText().toStdString();
}

}  // namespace
}  // namespace CX
