// Recording as the assembled program runs it, over loopback ports: the
// record command starts a take whose clock runs, the keys played become the
// take's notes, and a take that gets no input says why nothing was kept.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <vector>

#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MainToolBar.h"
#include "app/view/CantrixView.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {
namespace {

const char kKeys[] = "Keyboard In";

class RecordInProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // A MIDI keyboard the set-up finds at start.
        ports.AddInput(kKeys);
    }
    KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }
    // A key as the keyboard sends it: through its port when the program
    // listens on it, else handed in as the input's thread hands it over.
    void Key(std::vector<unsigned char> message) {
        if (ports.Feed(kKeys, message) == 0)
            program->App().GetMidiProcedures()->OnMidiIn(1, message.data(), message.size());
    }
    std::set<int> PitchesOfSong() {
        std::set<int> pitches;
        std::vector<KE::CTrack*> tracks;
        ActiveView()->GetSong()->GetTrackList()->CollectTracks(tracks, false);
        for (KE::CTrack* track : tracks)
            for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
                if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) pitches.insert(on->GetPitch());
        return pitches;
    }
    bool Recording() {
        auto* view = dynamic_cast<CCantrixView*>(ActiveView());
        return view && view->IsRecording();
    }
    QString StatusText() { return program->Frame()->GetStatusBar()->BarText(); }
    QString Clock() { return program->Frame()->MainToolBar()->SongTimeText(); }
    bool Record() {
        program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
        return Recording();
    }
    void Stop() {
        program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
        Settle();
    }
    // Keys played in the count-in are no part of a take from the song's start.
    bool CountInOver() {
        return WaitFor([this] { return Engine().GetContext() && Engine().GetContext()->GetCurrentSongTick() > 0; });
    }
};

TEST_F(RecordInProgramTest, TheClockRunsAndTheKeysPlayedBecomeTheTake) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    // Pitches the song does not hold, so the take's notes are told apart.
    const std::set<int> before = PitchesOfSong();
    ASSERT_EQ(before.count(97), 0u);
    ASSERT_EQ(before.count(99), 0u);
    const QString clockBefore = Clock();

    ASSERT_TRUE(Record()) << StatusText().toStdString();
    // The run is fed and its clock starts, count-in and all.
    ASSERT_TRUE(WaitFor([this] { return Engine().IsTimerRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return Clock() != clockBefore && Clock() != QLatin1String("0:00"); }))
        << Clock().toStdString();
    ASSERT_TRUE(CountInOver());
    for (int pitch : {97, 99}) {
        Key({0x90, static_cast<unsigned char>(pitch), 100});
        Settle(400);
        Key({0x80, static_cast<unsigned char>(pitch), 0});
        Settle(100);
    }
    Stop();
    EXPECT_FALSE(Recording());
    // The score is laid out again with the take in it.
    SettleLayout();
    EXPECT_GT(ActiveView()->GetScore()->GetPageCount(), 0);
    const std::set<int> after = PitchesOfSong();
    EXPECT_EQ(after.count(97), 1u) << StatusText().toStdString();
    EXPECT_EQ(after.count(99), 1u);
}

TEST_F(RecordInProgramTest, TheStopButtonEndsTheTakeAsTheRecordButtonDoes) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    ASSERT_EQ(PitchesOfSong().count(98), 0u);
    ASSERT_TRUE(Record()) << StatusText().toStdString();
    ASSERT_TRUE(WaitFor([this] { return Engine().IsTimerRunning(); }));
    ASSERT_TRUE(CountInOver());
    Key({0x90, 98, 100});
    Settle(400);
    Key({0x80, 98, 0});
    Settle(100);
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
    Settle();
    EXPECT_FALSE(Recording()) << "the take is still open after Stop";
    SettleLayout();
    EXPECT_EQ(PitchesOfSong().count(98), 1u) << StatusText().toStdString();
}

TEST_F(RecordInProgramTest, ATakeWithNoInputSaysWhyNothingWasRecorded) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    ASSERT_TRUE(Record());
    ASSERT_TRUE(WaitFor([this] { return Engine().IsTimerRunning(); }));
    Stop();
    EXPECT_FALSE(Recording());
    EXPECT_EQ(StatusText(), QString::fromLatin1(KE::CRecordingEngine::kNoInputMessage));
    // The staff the take added is gone, and the score is laid out without it.
    SettleLayout();
    EXPECT_GT(ActiveView()->GetScore()->GetPageCount(), 0);
}

}  // namespace
}  // namespace CX
