// The application's play-along sound command and the metronome command with
// no score view, through the frame's command chain over a loopback port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/MetronomeSetupDlg.h"
#include "app/dialogs/PlayAlongSoundDlg.h"
#include "app/dialogs/ShellDialogs.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInMetronomeDlg.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace CX::soundcommandstest {
namespace {

using Message = KE::CLoopbackMidiPortSystem::Message;

constexpr int kPlayAlongCommand = 42007;

// Works the play-along dialog once it runs modally.
void whenPlayAlongOpens(std::function<void(CPlayAlongSoundDlg&)> act) {
    // The timer is set before the command runs and fires in the dialog's modal loop; the action
    // must close the dialog or the command never returns.
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<CPlayAlongSoundDlg*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, so the action is skipped instead of running
        // on a null dialog.
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

struct SoundCommandsTest : ::testing::Test {
    SoundCommandsTest() {
        // The port has to exist under this name before the ports are opened, because the setup
        // refers to it by the same name.
        loopback.AddOutput("Synth Port");
        auto setup = KE::test::OneSynthSetup("Synth Port", true);
        // The device is looked up now because the setup is moved into the port manager below; the
        // pointer stays a plain reference without ownership.
        synth = setup->FindDevice("Synth");
        KE::CMidiBank* gm = synth->AddBank(0, "GM");
        KE::CMidiProgram::Create(gm->GetPrograms(), 0, "Piano");
        KE::CMidiProgram::Create(gm->GetPrograms(), 6, "Harpsichord");
        KE::CMidiProgram::Create(gm->GetPrograms(), 40, "Violin");
        setup->SetPortSystem(&loopback);
        ports = KE::CMidiPortManager::CreateMidiPortManager(std::move(setup), &loopback);
        ports->OpenPorts();
        // The frame passes commands on to its application target, so the target is set before the
        // dialogs are installed on both.
        frame.SetTarget(CMainFrame::ETarget::Application, &app);
        InstallShellDialogs(app, frame);
    }
    // The body runs before the members are destroyed, so the manager is gone while the loopback
    // system it points to still exists.
    ~SoundCommandsTest() override { KE::CMidiPortManager::DeleteMidiPortManager(); }

    bool sent(const Message& message) const {
        const std::vector<Message> all = loopback.GetSent("Synth Port");
        return std::find(all.begin(), all.end(), message) != all.end();
    }

    // Declared first and therefore destroyed last, after the frame and the application that may
    // still use the ports.
    KE::CLoopbackMidiPortSystem loopback;
    KE::CMidiPortManager* ports = nullptr;
    KE::CMidiDevice* synth = nullptr;
    CQVApp app;
    CCantrixMainFrame frame;
};

TEST_F(SoundCommandsTest, PlayAlongCommandOpensOnTheSoundAndOkKeepsTheChoice) {
    ASSERT_TRUE(app.SetPlayAlongSound(synth, 0, 2, 6, false));
    // Setting the sound may already have sent messages, so the record is emptied to keep only what
    // the dialog sends.
    loopback.ClearSent();
    whenPlayAlongOpens([this](CPlayAlongSoundDlg& dialog) {
        EXPECT_EQ(dialog.DeviceList()->currentText(), "Synth");
        EXPECT_EQ(dialog.ChannelList()->currentText(), "3");
        EXPECT_EQ(dialog.Patches()->GetCurrentPatch(), 6);
        dialog.Patches()->ScrollToPatch(40);
        // 0xC2 is a program change on channel 2 counted from 0, the same channel the list shows as
        // 3.
        EXPECT_TRUE(sent({0xC2, 40})) << "heard at once";
        dialog.accept();
    });
    EXPECT_TRUE(frame.OnCmdMsg(kPlayAlongCommand));
    // The choice is read back from the configuration service, which shows that OK kept it beyond
    // the life of the dialog.
    const CMidiConfigService::SPlayAlong kept = app.GetMidiConfig().GetPlayAlongSound();
    EXPECT_EQ(kept.device, synth);
    EXPECT_EQ(kept.channel, 2);
    EXPECT_EQ(kept.program, 40);

    // Cancel after trying a patch sends the sound from before again.
    loopback.ClearSent();
    whenPlayAlongOpens([](CPlayAlongSoundDlg& dialog) {
        dialog.Patches()->ScrollToPatch(0);
        dialog.reject();
    });
    EXPECT_TRUE(frame.OnCmdMsg(kPlayAlongCommand));
    const std::vector<Message> all = loopback.GetSent("Synth Port");
    const auto first = std::find(all.begin(), all.end(), Message{0xC2, 0});
    ASSERT_NE(first, all.end());
    // The search starts at the tried patch 0 rather than at the beginning, so program 40 only
    // counts if it was sent again afterwards.
    EXPECT_NE(std::find(first, all.end(), Message{0xC2, 40}), all.end());
    EXPECT_EQ(app.GetMidiConfig().GetPlayAlongSound().program, 40);
}

// Ctrl+M with no song window: the real dialog, once; its audition plays the
// device test song and Cancel puts the configuration's metronome back.
TEST_F(SoundCommandsTest, MetronomeWithoutAViewAuditionsTheDeviceTestSong) {
    std::vector<CMidiConfigService::STestSong> songs;
    bool playing = false;
    int stops = 0;
    app.GetMidiConfig().SetTestSongProc([&](const CMidiConfigService::STestSong& song) {
        songs.push_back(song);
        playing = true;
        return true;
    });
    // The first callback stops the song and the second tells whether it is playing; the dialog
    // learns of both through these alone.
    app.GetMidiConfig().SetTestSongControls(
        [&] {
            ++stops;
            playing = false;
        },
        [&] { return playing; });
    KE::CMidiDeviceConfig* config = ports->GetConfigManager().GetCurrentConfig();
    ASSERT_NE(config, nullptr);
    // Taken before the dialog opens, since the audition writes the trial values into this same
    // configuration.
    const CMetronomeDlg::SSound before = CMetronomeDlg::SSound::Of(*config);

    frame.OnMetronome(true);
    // The dialog does not have to be open when OnMetronome() returns, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([] { return CMetronomeDlg::OpenDialog() != nullptr; }));
    // A QPointer turns null when the dialog is deleted, which the check near the end depends on.
    QPointer<CMetronomeDlg> dialog = CMetronomeDlg::OpenDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(frame.findChildren<CStandInMetronomeDlg*>().isEmpty());
    frame.OnMetronome(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(CMetronomeDlg::OpenDialog(), dialog.data()) << "the open window is only focused";

    dialog->PitchList(0)->setCurrentIndex(60);
    dialog->AuditionButton()->click();
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].device, synth);
    EXPECT_EQ(songs[0].tempo, 500000);
    EXPECT_EQ(songs[0].window, dialog.data());
    // The trial pitch is already in the configuration during the audition, before OK is pressed.
    EXPECT_EQ(config->GetDownBeatPitch(), 60);
    EXPECT_EQ(dialog->AuditionButton()->text(), "Stop Audition");

    // The song ends by itself: the dialog notices.
    playing = false;
    // Only the flag was cleared, without the stop callback, so the dialog must find out by asking
    // whether the song still plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsAuditioning(); }));
    EXPECT_EQ(dialog->AuditionButton()->text(), "Audition");

    // Cancel while it plays only stops it; the next Cancel closes.
    dialog->AuditionButton()->click();
    EXPECT_EQ(songs.size(), 2u);
    dialog->reject();
    // The first song ended by itself and did not count, so this one stop comes from Cancel.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    // Closing only schedules the deletion, so the pending delete events are delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(CMetronomeDlg::SSound::Of(*config), before);
}

}  // namespace
}  // namespace CX::soundcommandstest
