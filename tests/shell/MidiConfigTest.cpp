// The MIDI configuration at start, the play-along sound and the device test,
// over the loopback ports.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/shell/AppFolders.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

using Message = KE::CLoopbackMidiPortSystem::Message;

// The service under test finds its configurations through the program-wide port manager, so a test
// first adds its ports, then calls Start, and only then asks the service to choose.
class MidiConfigTest : public ::testing::Test {
protected:
    // The port manager was given the address of the ports member, so it has to go while the
    // fixture still exists. Deleting it also keeps the next test from starting with this one's
    // configurations. One test deletes it earlier itself, so a second deletion must do no harm.
    void TearDown() override { KE::CMidiPortManager::DeleteMidiPortManager(); }

    // The program's MIDI system over a set-up that the test may fill first.
    KE::CMidiDeviceConfigManager& Start(std::unique_ptr<KE::CMidiDeviceConfigManager> setup = {}) {
        // Without a prepared set-up the test starts with no stored configurations, as on a first
        // run.
        if (!setup) setup = KE::CMidiDeviceConfigManager::CreateEmpty();
        setup->SetPortSystem(&ports);
        // The set-up is moved into the port manager, so tests go on through the returned
        // reference, and only until the port manager is deleted.
        return KE::CMidiPortManager::CreateMidiPortManager(std::move(setup), &ports)->GetConfigManager();
    }
    // A stored configuration made of the ports the computer had then.
    static void Store(KE::CMidiDeviceConfigManager& setup, const std::string& name) {
        // Only ports present at this moment get in, so the order of AddOutput, Remove and Store
        // decides what each configuration contains.
        setup.CreateFromDetectedPorts(name, true, false);
    }
    // Null when there is no current configuration or it has no device on that port; callers assert
    // on the result before using it.
    KE::CMidiDevice* Synth() const {
        KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
        return config ? config->FindDeviceByOutputPortName("Synth A") : nullptr;
    }

    // Declared first and so destroyed last, after the service and the prompt.
    KE::CLoopbackMidiPortSystem ports;
    CScriptedPrompt prompt;
    CMidiConfigService service;
    // Counts the calls of the ask callback. Each test gets a fresh fixture and so starts at 0, but
    // a test that chooses more than once must reset it.
    int asked = 0;
};

TEST_F(MidiConfigTest, TheFirstStartMakesTheDefaultConfigurationSilently) {
    ports.AddOutput("Synth A");
    KE::CMidiDeviceConfigManager& setup = Start();
    // The callback would answer like Cancel; the count staying at 0 shows that it was never
    // reached.
    service.SetAskProc([this](KE::CMidiDeviceConfigManager&) {
        ++asked;
        return nullptr;
    });
    KE::CMidiDeviceConfig* chosen = service.ChooseMidiConfigAtStart();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), "Default Configuration");
    EXPECT_EQ(setup.GetCurrentConfig(), chosen);
    EXPECT_EQ(setup.GetConfigCount(), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(prompt.Prompts().empty());
    // Its ports are open for playing.
    EXPECT_EQ(ports.GetOpenNow("Synth A"), 1);
}

TEST_F(MidiConfigTest, TwoConfigurationsThatFitEquallyAsk) {
    auto stored = KE::CMidiDeviceConfigManager::CreateEmpty();
    stored->SetPortSystem(&ports);
    ports.AddOutput("Keys One");
    // Both are made from the same single port, so neither can fit better than the other.
    Store(*stored, "One");
    Store(*stored, "Two");
    // The current one was made with a synthesizer that is gone today; the other two fit exactly.
    ports.AddOutput("Old Synth", KE::EMidiPortKind::softwareSynth);
    // Made while both outputs exist, so once Old Synth is removed this one matches today's ports
    // only in part.
    Store(*stored, "Old");
    ports.Remove("Old Synth");
    KE::CMidiDeviceConfigManager& setup = Start(std::move(stored));

    struct Row {
        const char* pick;  // null: Cancel
        const char* expected;
    };
    for (const Row& row : {Row{"Two", "Two"}, Row{nullptr, "Old"}}) {
        // The first round leaves "Two" current. Without going back to "Old", the second round
        // would start from a configuration that fits, and Cancel would have nothing different to
        // keep.
        setup.SetCurrentConfig(setup.FindConfig("Old"));
        asked = 0;
        service.SetAskProc([&](KE::CMidiDeviceConfigManager& manager) -> KE::CMidiDeviceConfig* {
            ++asked;
            return row.pick ? manager.FindConfig(row.pick) : nullptr;
        });
        KE::CMidiDeviceConfig* chosen = service.ChooseMidiConfigAtStart();
        EXPECT_EQ(asked, 1);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetName(), row.expected);
        // The temporary configuration is gone again, and no new one was made.
        EXPECT_EQ(setup.FindConfig("Temporary Configuration"), nullptr);
        // One, Two and Old, whichever way the question was answered.
        EXPECT_EQ(setup.GetConfigCount(), 3);
    }
}

TEST_F(MidiConfigTest, AStoredConfigurationThatFitsIsTakenWithoutAsking) {
    auto stored = KE::CMidiDeviceConfigManager::CreateEmpty();
    stored->SetPortSystem(&ports);
    ports.AddOutput("Synth A");
    // The one stored configuration has exactly the port that is present at the start, so there is
    // no tie to ask about.
    Store(*stored, "Studio");
    Start(std::move(stored));
    service.SetAskProc([this](KE::CMidiDeviceConfigManager&) {
        ++asked;
        return nullptr;
    });
    KE::CMidiDeviceConfig* chosen = service.ChooseMidiConfigAtStart();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), "Studio");
    EXPECT_EQ(asked, 0);
}

TEST_F(MidiConfigTest, TheDeviceTestNeedsAnEnabledChannel) {
    ports.AddOutput("Synth A");
    Start();
    service.ChooseMidiConfigAtStart();
    KE::CMidiDevice* synth = Synth();
    ASSERT_NE(synth, nullptr);
    int played = 0, tempo = 0, top = 0, bottom = 0, channel = -1;
    // The callback takes the place of real playing and copies out what it was handed, so the
    // values can be checked after the call.
    service.SetTestSongProc([&](const CMidiConfigService::STestSong& song) {
        EXPECT_EQ(song.device, synth);
        ++played;
        tempo = song.tempo;
        top = song.meterTop;
        bottom = song.meterBottom;
        channel = song.channel;
        return true;
    });
    KE::CMidiDeviceConnection* connection =
        CMidiConfigService::GetCurrentMidiDeviceConfig()->GetConnections()->FindOutputConnectionOfDevice(synth);
    ASSERT_NE(connection, nullptr);
    // This loop variable hides the outer channel, which stays -1 until the song callback sets it.
    for (int channel = 0; channel < 16; ++channel) connection->SetChannelEnabled(channel, false);
    // Drops whatever choosing the configuration sent, so the empty list checked below speaks for
    // the refused test alone.
    ports.ClearSent();

    EXPECT_FALSE(service.PlayDeviceTestSongOnPort(synth, nullptr));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CMidiConfigService::kNoChannelsText);
    EXPECT_EQ(played, 0);
    EXPECT_TRUE(ports.GetSent("Synth A").empty());

    // The song plays on the first channel the connection enables.
    connection->SetChannelEnabled(9, true);
    // Enabled after 9 on purpose: the expected 5 shows that the lowest channel number wins, not
    // the one enabled first.
    connection->SetChannelEnabled(5, true);
    EXPECT_TRUE(service.PlayDeviceTestSongOnPort(synth, nullptr));
    EXPECT_EQ(played, 1);
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(tempo, 500000);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bottom, 4);
    // Still the one prompt from the refusal; the successful run adds none.
    EXPECT_EQ(prompt.Prompts().size(), 1u);
}

TEST_F(MidiConfigTest, PlayAlongChannelNoneIsSentOnTheFirstChannel) {
    ports.AddOutput("Synth A");
    Start();
    service.ChooseMidiConfigAtStart();
    KE::CMidiDevice* synth = Synth();
    ASSERT_NE(synth, nullptr);
    ports.ClearSent();
    // MIDI channels run from 0 to 15, so 16 is free to mean "none".
    ASSERT_TRUE(service.SetPlayAlongSound(synth, synth->GetFirstBankValue(), 16, 40, false));
    const std::vector<Message> sent = ports.GetSent("Synth A");
    // 0xC0 is a program change on channel 0, and 40 is the program asked for above.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Message{0xC0, 40}), sent.end());
    // The low four bits of a channel message's status byte are its channel: 0xC0 gives 0, while
    // 0xC5 would give 5.
    for (const Message& m : sent) EXPECT_EQ(m[0] & 0x0F, 0) << int(m[0]);
    // Live input sounds there at once.
    KE::CRecPlayEngine& engine = KE::CMidiPortManager::GetMidiPortManager()->GetEngine();
    EXPECT_NE(engine.GetThruPort(), nullptr);
    EXPECT_EQ(engine.GetThruChannel(), 0);
    // The sound keeps its "none" channel and comes back after a switch.
    EXPECT_EQ(service.GetPlayAlongSound().channel, 16);
    EXPECT_EQ(service.GetPlayAlongSound().program, 40);
    // Emptied again, so the program change found below can only come from the restore.
    ports.ClearSent();
    EXPECT_TRUE(service.RestorePlayAlongSound());
    const std::vector<Message> again = ports.GetSent("Synth A");
    EXPECT_NE(std::find(again.begin(), again.end(), Message{0xC0, 40}), again.end());

    // No configuration yet, or no device: nothing to play along on.
    KE::CMidiPortManager::DeleteMidiPortManager();
    // The device pointer and the engine reference were reached through the deleted port manager,
    // so neither is used from here on.
    EXPECT_FALSE(service.SetPlayAlongSound(nullptr, 0, 0, 0, false));
}

TEST(MidiConfigCommandsTest, TheApplicationsOwnCommands) {
    CQVApp app;
    EXPECT_TRUE(app.OnCommand(35022));  // taken, and nothing happens
    EXPECT_TRUE(app.OnCommand(44173));
    // False means the application does not know the command, unlike the two above, which it takes.
    EXPECT_FALSE(app.OnCommand(12345));

    // Stopped: the ignore-repeats switch toggles and checks its item.
    EXPECT_TRUE(app.IsCommandEnabled(42018));
    EXPECT_FALSE(app.IsCommandChecked(42018));
    EXPECT_TRUE(app.OnCommand(42018));
    EXPECT_TRUE(app.IsCommandChecked(42018));
    EXPECT_TRUE(app.GetMidiConfig().GetIgnoreRepeats());

    // Recovery opens the file dialog in the copies' folder, this once.
    QString folder;
    // The folder is set only while the recovery command runs, so the handler has to copy it during
    // the call; afterwards it is empty again.
    app.SetCommandHandler(57601, [&] { folder = CCustomFileDialog::NextFileDialogFolder; });
    EXPECT_TRUE(app.OnCommand(42849));
    EXPECT_EQ(folder, app.GetPath(kPathRecover));
    // Without this check, two empty paths would pass as equal.
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(CCustomFileDialog::NextFileDialogFolder.isEmpty());
}

}  // namespace
}  // namespace CX
