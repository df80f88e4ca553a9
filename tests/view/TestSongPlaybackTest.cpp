// The built-in device test song: made in memory, read back through the song
// file reader, pointed at a device and played over the loopback port, with
// the notes shown to the live-note window and the window that asked told
// when it ends.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "app/document/QVDoc.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/QVApp.h"
#include "app/view/DeviceTestSong.h"
#include "platform/core/ManualClock.h"
#include "platform/core/MessageReceiver.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace device_test_song {

// The loopback output, the device set-up and the search through the sent bytes must all use this
// same name.
const char kPort[] = "Test Synth Port";

// Returns null both when there are no bytes and when the reader fails, so callers assert on the
// result before using it.
std::unique_ptr<KE::CSong> ReadTestSong() {
    const QByteArray bytes = CDeviceTestSong::BuiltInSong(QString::fromLatin1(CQVDoc::kDeviceTestPath));
    std::unique_ptr<KE::CSong> song;
    if (bytes.isEmpty()) return song;
    KE::CSongLoadOptions options;
    options.quiet = true;
    if (!KE::CSong::LoadFromMemory(bytes.constData(), size_t(bytes.size()), options, song)) song.reset();
    return song;
}

KE::CTrack* FirstTrack(KE::CSong& song) {
    KE::POSITION pos = nullptr;
    return song.GetFirstTrack(pos, 1);
}

TEST(DeviceTestSong, ReadsBackAsARisingScaleOfQuarters) {
    // The layers the transcribed song's objects belong to, as the program has them.
    ASSERT_TRUE(test::OpenView(test::WriteLongSong(2), QSize(300, 200), false));
    std::unique_ptr<KE::CSong> song = ReadTestSong();
    ASSERT_TRUE(song);
    KE::CTrack* track = FirstTrack(*song);
    ASSERT_NE(track, nullptr);
    std::vector<std::pair<long, int>> notes;
    // The stream holds other events too; the cast keeps the note-ons alone.
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.emplace_back(on->GetTick(), on->GetPitch());
    ASSERT_EQ(notes.size(), 13u);
    // From tick 0 and pitch 60, each note comes 480 ticks later and a semitone higher, so the last
    // one is pitch 72 at tick 5760.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(notes[size_t(i)], std::make_pair(long(i) * 480, 60 + i));
    EXPECT_EQ(song->GetConductor()->GetMeter(0).GetMeasureTicks(), 1920);
    // Only the test song is built in.
    EXPECT_TRUE(CDeviceTestSong::BuiltInSong(QString::fromLatin1(CQVDoc::kNextPlayListPath)).isEmpty());
}

// Plays in simulated time: the ports run on a manual clock and a loopback output, and Play moves
// both the clock and the engine. A test prepares the song first and then calls ShowView.
class DeviceTestSongPlay : public ::testing::Test {
protected:
    void SetUp() override {
        loopback.AddOutput(kPort, KE::EMidiPortKind::softwareSynth);
        clock.Set(50000);
        ports = std::make_unique<KE::CMidiPortManager>(KE::test::OneSynthSetup(kPort, true), &loopback, clock);
        // A sleep moves the manual clock on instead of waiting, since nothing else would advance
        // it meanwhile.
        ports->SetSleep([this](DWORD ms) { clock.Advance(ms); });
        ports->OpenPorts();
        // Without the thread, the ticks come from Play alone and each run goes the same way.
        ports->GetEngine().SetTimerThread(false);
        config = ports->GetConfigManager().GetCurrentConfig();
        // Opened only for its side effect; the returned view is dropped at once.
        ASSERT_TRUE(test::OpenView(test::WriteLongSong(2), QSize(300, 200), false));
        loaded = std::make_unique<test::CLoadedView>();
        loaded->song = ReadTestSong();
        ASSERT_TRUE(loaded->song);
    }
    // Runs even if SetUp stopped early, hence the null checks. The view goes before the song it
    // points to and before the ports it was given.
    void TearDown() override {
        if (loaded && loaded->view && loaded->view->IsPlaying()) loaded->view->StopPlayback(true, false);
        QCoreApplication::processEvents();
        if (loaded) loaded->view.reset();
        loaded.reset();
        ports.reset();
    }
    void ShowView() {
        loaded->view = std::make_unique<CCantrixView>(nullptr, loaded->song.get());
        loaded->view->SetLayoutNotifyWindow(nullptr);
        loaded->view->resize(600, 300);
        loaded->view->show();
        loaded->view->OnInitialUpdate();
        loaded->WaitForLayout();
        loaded->view->SetPortManager(ports.get());
    }
    // Each pass is one millisecond of song time. Once the engine stops, the clock stands still,
    // but events are still delivered, so late messages arrive.
    void Play(int ms) {
        KE::CRecPlayEngine& engine = ports->GetEngine();
        for (int t = 0; t < ms; ++t) {
            if (engine.IsPlaying()) {
                engine.Pump();
                clock.Advance(1);
                engine.TimerTick();
            }
            if (t % 5 == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    std::vector<std::vector<unsigned char>> NoteOns() const {
        std::vector<std::vector<unsigned char>> ons;
        for (const auto& m : loopback.GetSent(kPort))
            if (m.size() >= 3 && (m[0] & 0xf0) == 0x90 && m[2] != 0) ons.push_back(m);
        return ons;
    }

    CQVApp app;  // its live-note path carries what the run sends
    // The clock and the loopback are declared before the ports that use them, so they are
    // destroyed after them.
    CManualClock clock;
    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    KE::CMidiDeviceConfig* config = nullptr;
    std::unique_ptr<test::CLoadedView> loaded;
};

TEST_F(DeviceTestSongPlay, PlaysOnTheDevicesChannelAtTheTempoShowsItsNotesAndTellsTheWindow) {
    KE::CMidiDevice* synth = config->GetDefaultOutputDevice();
    ASSERT_NE(synth, nullptr);
    CMidiConfigService::STestSong test;
    test.device = synth;
    test.channel = 5;
    // Microseconds per quarter, so 250000 makes 240 quarters a minute.
    test.tempo = 250000;  // twice the usual speed
    CDeviceTestSong::PrepareSong(*loaded->song, *synth, *config, test);
    KE::CTrack* track = FirstTrack(*loaded->song);
    EXPECT_EQ(track->GetOutputDeviceName(), "Synth");
    EXPECT_EQ(loaded->song->GetConductor()->GetTempoAtTick(0, false, nullptr, nullptr), 250000);
    EXPECT_FALSE(loaded->song->GetUndoManager()->GetCount()) << "the set-up is no edit";
    ShowView();

    std::vector<UINT> told;
    int beats = 0;
    // Beats are only counted; everything else is kept in order, so a stray or repeated message
    // would show up in the list.
    CMessageReceiver asker([&](UINT message, WPARAM, LPARAM) {
        if (message == CMidiConfigService::kMsgTestBeat)
            ++beats;
        else
            told.push_back(message);
    });
    std::vector<LPARAM> live;
    CMessageReceiver lights([&](UINT message, WPARAM, LPARAM lParam) {
        // The same test as in NoteOns on the packed message: the status is in the low byte, the
        // velocity from bit 16 up.
        if (message == kMsgLiveNoteOut && (lParam & 0xf0) == 0x90 && (lParam >> 16) != 0) live.push_back(lParam);
    });
    app.GetMidiProcedures()->SetLiveNoteWindow(lights.GetSafeHwnd());

    ASSERT_TRUE(loaded->view->StartPlayback(0, CQVView::kSongEndTick, false, false, false, asker.GetSafeHwnd()));
    Play(1100);
    // Four or five quarters in 1.1 s at 250000 us a quarter; the usual tempo plays three at most.
    EXPECT_GE(NoteOns().size(), 4u);
    EXPECT_TRUE(told.empty());
    // Four measures of 16 quarters at 250 ms last 4000 ms. With the 1100 ms already played, this
    // runs well past the end.
    Play(4000);
    EXPECT_FALSE(loaded->view->IsPlaying());
    const auto ons = NoteOns();
    ASSERT_EQ(ons.size(), 13u);
    for (size_t i = 0; i < ons.size(); ++i) {
        // The note-on status 0x90 with the zero-based channel 5 in its low four bits.
        EXPECT_EQ(ons[i][0], 0x95) << "on the device's channel";
        EXPECT_EQ(ons[i][1], 60 + int(i));
    }
    EXPECT_EQ(live.size(), 13u) << "every note sent lights the listeners";
    EXPECT_EQ(told, std::vector<UINT>{CMidiConfigService::kMsgTestEnded});
    // The beats run on to the end of the fourth measure, though the 13th and last note starts on
    // its first beat.
    EXPECT_EQ(beats, 16) << "each beat of the four measures is told (the delay check beeps on it)";
    // The receiver is local to this test, so its handle must not stay registered.
    app.GetMidiProcedures()->SetLiveNoteWindow(nullptr);
}

}  // namespace device_test_song
}  // namespace CX
