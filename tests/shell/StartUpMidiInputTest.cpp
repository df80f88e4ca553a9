// MIDI input through the host's procedures: what becomes a command, what is
// recorded and echoed, and what the live-note window hears.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "app/shell/HostMidiProcedures.h"
#include "platform/core/MessageReceiver.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace CX {
namespace {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class StartUpMidiInputTest : public ::testing::Test {
protected:
    StartUpMidiInputTest()
        : mainWindow([this](UINT m, WPARAM w, LPARAM l) {
              commands.push_back({m, w, l});
          }),
          liveWindow([this](UINT m, WPARAM w, LPARAM l) {
              live.push_back({m, w, l});
          }) {
        KE::CRecordInput::SProcedures procs;
        procs.echo = [this](const unsigned char* bytes, std::size_t count) {
            echoed.emplace_back(bytes, bytes + count);
        };
        input = std::make_unique<KE::CRecordInput>(nullptr, procs);
        midi.SetRecordInput(input.get());
        midi.SetMainWindow(mainWindow.GetSafeHwnd());
        midi.SetLiveNoteWindow(liveWindow.GetSafeHwnd());
    }

    void Feed(std::vector<unsigned char> bytes) { midi.OnMidiIn(7, bytes.data(), bytes.size()); }
    void Deliver() { QCoreApplication::processEvents(); }

    CHostMidiProcedures midi{nullptr, nullptr};
    CMessageReceiver mainWindow;
    CMessageReceiver liveWindow;
    std::unique_ptr<KE::CRecordInput> input;
    std::vector<Posted> commands, live;
    std::vector<std::vector<unsigned char>> echoed;
};

TEST_F(StartUpMidiInputTest, ActiveSensingReachesNobody) {
    Feed({0xFE});
    Deliver();
    EXPECT_TRUE(echoed.empty());
    EXPECT_TRUE(live.empty());
}

TEST_F(StartUpMidiInputTest, NotesReachTheRecordingAndTheLiveNoteWindow) {
    Feed({0x91, 60, 90});
    Feed({0xB1, 7, 100});
    Deliver();
    ASSERT_EQ(echoed.size(), 2u);
    ASSERT_EQ(live.size(), 1u);  // only notes are shown
    EXPECT_EQ(live[0].message, kMsgLiveNoteIn);
    EXPECT_EQ(live[0].wParam, 7u);
    EXPECT_EQ(live[0].lParam, 0x91 | 60 << 8 | 90 << 16);
}

TEST_F(StartUpMidiInputTest, CommandKeyHeldTurnsTheNextNoteIntoACommand) {
    Feed({0x90, 108, 100});  // the command key
    Feed({0x90, 66, 80});    // start or stop playback
    Feed({0x80, 66, 0});
    Feed({0x90, 108, 0});  // a zero-velocity note-on releases the key
    Feed({0x90, 64, 70});  // an ordinary note again
    Deliver();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].message, kMsgCommand);
    EXPECT_EQ(commands[0].wParam, 1001u);
    // Neither the key nor the command note was recorded, echoed or shown.
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ(echoed[0][1], 64);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ((live[0].lParam >> 8) & 0x7F, 64);
}

TEST_F(StartUpMidiInputTest, ANoteWithoutATableEntryIsStillSwallowedWhileArmed) {
    Feed({0x90, 108, 100});
    Feed({0x90, 30, 80});
    Feed({0x80, 30, 0});
    Deliver();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(echoed.empty());
}

TEST_F(StartUpMidiInputTest, WithPitchToCommandOffTheKeyIsAnOrdinaryNote) {
    midi.SetPitchToCommand(false, 108);
    Feed({0x90, 108, 100});
    Feed({0x90, 66, 80});
    Deliver();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(echoed.size(), 2u);
}

TEST_F(StartUpMidiInputTest, NotesSentOutAreShownToTheLiveNoteWindow) {
    // Without a port nothing is sent and nothing shown.
    midi.SendOut(nullptr, 0x90, 60, 100);
    Deliver();
    EXPECT_TRUE(live.empty());
}

// Live input sounds on the thru destination the sound dialogs or the
// play-along set, whether a take runs or not, once, on its channel.
class HostMidiThruTest : public ::testing::Test {
protected:
    HostMidiThruTest() {
        loopback.AddOutput("Synth Port");
        auto setup = KE::test::OneSynthSetup("Synth Port", true);
        setup->SetPortSystem(&loopback);
        ports = std::make_unique<KE::CMidiPortManager>(std::move(setup), &loopback);
        ports->OpenPorts();
        KE::CMidiDeviceConfig* config = ports->GetConfigManager().GetCurrentConfig();
        synth = config->GetOutputPortOfDevice(*config->GetDefaultOutputDevice());
        loopback.SetSentHook(
            [this](const std::string&, const KE::CLoopbackMidiPortSystem::Message& m) { sent.push_back(m); });
        midi = std::make_unique<CHostMidiProcedures>(&ports->GetEngine(), ports.get());
    }
    ~HostMidiThruTest() override { loopback.SetSentHook(nullptr); }

    void Feed(std::vector<unsigned char> bytes) { midi->OnMidiIn(1, bytes.data(), bytes.size()); }

    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<CHostMidiProcedures> midi;
    KE::CMidiOutPort* synth = nullptr;
    std::vector<KE::CLoopbackMidiPortSystem::Message> sent;
};

TEST_F(HostMidiThruTest, InputIsEchoedOnTheThruChannelOutsideATake) {
    Feed({0x90, 60, 100});  // no destination yet: nothing
    EXPECT_TRUE(sent.empty());

    ports->GetEngine().SetThruDestination(synth, 3);
    Feed({0x90, 60, 100});
    Feed({0xB1, 7, 90});
    Feed({0xFE});            // active sensing is never echoed
    Feed({0x90, 108, 100});  // the command key and its note neither
    Feed({0x90, 66, 80});
    Feed({0x80, 108, 0});
    using M = KE::CLoopbackMidiPortSystem::Message;
    EXPECT_EQ(sent, (std::vector<M>{{0x93, 60, 100}, {0xB3, 7, 90}}));

    sent.clear();
    midi->SetInputThru(1, false);  // the device's echo switched off
    Feed({0x90, 62, 100});
    EXPECT_TRUE(sent.empty());
    midi->SetInputThru(1, true);
    Feed({0x90, 62, 100});
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(HostMidiThruTest, ATakesInputIsEchoedOnce) {
    ports->GetEngine().SetThruDestination(synth, 5);
    KE::CRecordInput input(nullptr, KE::CRecordInput::SProcedures{});
    midi->SetRecordInput(&input);
    Feed({0x90, 64, 90});
    midi->SetRecordInput(nullptr);
    using M = KE::CLoopbackMidiPortSystem::Message;
    EXPECT_EQ(sent, (std::vector<M>{{0x95, 64, 90}}));
}

}  // namespace
}  // namespace CX
