/*
 * Tests the metronome setup dialog, which edits the sound held in a MIDI device configuration.
 * Playback, the two metronome switches and the song's state are reached through a set of
 * callbacks. An audition writes the controls' values into the configuration and starts playback,
 * so stopping it has to restore both the sound and the playback switch, while OK keeps what was
 * entered. Two cases fake the callbacks and count the calls; the last drives a real view over a
 * loopback MIDI port and a hand-set clock.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialogs/MetronomeSetupDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/view/DisplayCommands.h"
#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::metronomedlgtest {
namespace {

// What the dialog asked of the program.
struct SMetronomeProgram {
    bool playing = false;
    bool songPlaying = false;
    bool playbackFlag = false;
    // -1 means the dialog has not set the switch; after that it is 0 or 1, so a deliberate off
    // differs from no call.
    int recordingFlag = -1;
    int starts = 0, stops = 0;

    // Each callback captures this, so the object must stay in place and outlive any dialog that
    // was given its services.
    CMetronomeDlg::SServices Services() {
        CMetronomeDlg::SServices s;
        s.songPlaying = [this] { return songPlaying; };
        s.startAudition = [this] {
            ++starts;
            return playing = true;
        };
        s.stopAudition = [this] {
            ++stops;
            playing = false;
        };
        s.auditionPlaying = [this] { return playing; };
        s.playbackMetronome = [this] { return playbackFlag; };
        s.setPlaybackMetronome = [this](bool on) { playbackFlag = on; };
        s.setRecordingMetronome = [this](bool on) { recordingFlag = on; };
        return s;
    }
};

// Writes a known sound with the beep off, varying just the channel. Channels count from 0, so 9 is
// shown as "10" in the dialog; the first pitch, 76, is the down beat's.
void SetSound(KE::CMidiDeviceConfig& config, int channel) {
    config.SetMetronomeUsesBeep(false);
    config.SetMetronome(nullptr, channel, 76, 37, 44, 108, 76, 70, 10);
}

TEST(MetronomeSetupDlg, PitchListsNameGeneralMidiDrumsAndTheRangeElsewhere) {
    EXPECT_EQ(CMetronomeDlg::PitchText(36), "(36) " + QString::fromStdString(KE::GetGMDrumName(36)));
    EXPECT_EQ(CMetronomeDlg::PitchText(20), "(20) real pitch if not 35 to 81");
    KE::CMidiDeviceConfig config;
    SetSound(config, 9);
    CMetronomeDlg dialog(config, nullptr, {});
    EXPECT_EQ(dialog.PitchList(0)->count(), 128);
    EXPECT_EQ(dialog.PitchList(0)->currentIndex(), 76);
    EXPECT_EQ(dialog.PitchList(2)->itemText(36), CMetronomeDlg::PitchText(36));
    EXPECT_EQ(dialog.ChannelList()->currentText(), "10");
    EXPECT_FALSE(dialog.PlaybackBox()->isChecked());
    EXPECT_TRUE(dialog.RecordingBox()->isChecked());
    dialog.resize(dialog.sizeHint());
    ASSERT_TRUE(dialog.grab().toImage().save(test::OutputPath("metronome_setup.png")));
}

TEST(MetronomeSetupDlg, ChannelOutsideRangeShowsOneAndNonNumbersAreRefused) {
    CScriptedPrompt prompt;
    KE::CMidiDeviceConfig config;
    SetSound(config, 40);
    CMetronomeDlg dialog(config, nullptr, {});
    EXPECT_EQ(dialog.ChannelList()->currentText(), "1");
    // With no channel selected, reading the controls gives channel 0 and not -1.
    dialog.ChannelList()->setCurrentIndex(-1);
    regiondialogstest::Type(dialog.LoudnessEdit(1), "-300");
    CMetronomeDlg::SSound read;
    ASSERT_TRUE(dialog.ReadControls(read)) << "any whole number";
    EXPECT_EQ(read.channel, 0);
    EXPECT_EQ(read.primaryLoudness, -300);
    // The entry is refused before anything is written, so the configuration still holds 40 even
    // though the list showed channel 1.
    regiondialogstest::Type(dialog.LengthEdit(), "abc");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer.");
    EXPECT_EQ(config.GetMetronomeChannel(), 40) << "nothing applied";
}

TEST(MetronomeSetupDlg, CancelAfterAnAuditionRestoresSoundAndFlag) {
    KE::CMidiDeviceConfig config;
    SetSound(config, 9);
    const CMetronomeDlg::SSound before = CMetronomeDlg::SSound::Of(config);
    SMetronomeProgram program;
    CMetronomeDlg dialog(config, nullptr, program.Services());
    dialog.show();
    dialog.PitchList(0)->setCurrentIndex(60);
    dialog.BeepButton()->setChecked(true);
    // Starting the audition applies the edited pitch and the beep to the shared configuration; the
    // copy taken at the top is what a restore is measured against.
    dialog.AuditionButton()->click();
    EXPECT_EQ(program.starts, 1);
    EXPECT_TRUE(program.playbackFlag) << "the audition hears the metronome";
    EXPECT_EQ(dialog.AuditionButton()->text(), "Stop Audition");
    EXPECT_EQ(config.GetDownBeatPitch(), 60);
    EXPECT_TRUE(config.GetMetronomeUsesBeep());

    // The first Cancel only ends the audition.
    dialog.reject();
    EXPECT_EQ(program.stops, 1);
    EXPECT_FALSE(program.playbackFlag);
    EXPECT_EQ(dialog.AuditionButton()->text(), "Audition");
    EXPECT_EQ(CMetronomeDlg::SSound::Of(config), before);
    EXPECT_TRUE(dialog.isVisible());

    // An audition that ends by itself puts the flag back too.
    dialog.AuditionButton()->click();
    // The fake program stops playing without stopAudition being called, and OnAuditionStopped then
    // brings the news to the dialog.
    program.playing = false;
    dialog.OnAuditionStopped();
    EXPECT_FALSE(program.playbackFlag);
    EXPECT_FALSE(dialog.IsAuditioning());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(CMetronomeDlg::SSound::Of(config), before);

    // With the song playing the dialog refuses before it reaches startAudition, so the count stays
    // at the two earlier auditions.
    program.songPlaying = true;
    CMetronomeDlg refused(config, nullptr, program.Services());
    refused.AuditionButton()->click();
    EXPECT_EQ(program.starts, 2) << "no audition while the song plays";
}

TEST(MetronomeSetupDlg, OkAppliesSoundAndSwitchesAndOnlyOneIsOpen) {
    EXPECT_FALSE(CMetronomeDlg::FocusIfOpen());
    KE::CMidiDeviceConfig config;
    SetSound(config, 9);
    SMetronomeProgram program;
    // WA_DeleteOnClose makes the dialog delete itself after closing, so it lives on the heap and
    // is not deleted here.
    auto* dialog = new CMetronomeDlg(config, nullptr, program.Services());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_TRUE(CMetronomeDlg::FocusIfOpen());
    EXPECT_EQ(CMetronomeDlg::OpenDialog(), dialog);
    dialog->AuditionButton()->click();
    dialog->PlaybackBox()->setChecked(true);
    dialog->RecordingBox()->setChecked(false);
    regiondialogstest::Type(dialog->LoudnessEdit(2), "99");
    dialog->accept();
    // OK ends the running audition as well. The playback switch finishes with the box's value; had
    // the value from before the audition been put back last, it would read false.
    EXPECT_EQ(program.stops, 1);
    EXPECT_TRUE(program.playbackFlag);
    EXPECT_EQ(program.recordingFlag, 0);
    EXPECT_EQ(config.GetSecondaryBeatLoudness(), 99);
    // The deletion is queued as a deferred delete event. No event loop runs here, so it is
    // delivered by hand before checking that no dialog is open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CMetronomeDlg::FocusIfOpen());
}

// The view's metronome command over a loopback port: one window however often
// it is asked for; its audition plays the view and Stop puts the sound back.
TEST(MetronomeSetupDlg, ViewCommandOpensOneWindowWhoseAuditionPlaysTheView) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CCantrixView& view = *loaded->view;
    KE::CLoopbackMidiPortSystem loopback;
    loopback.AddOutput("Synth Port", KE::EMidiPortKind::softwareSynth);
    CManualClock clock;
    clock.Set(50000);
    KE::CMidiPortManager ports(KE::test::OneSynthSetup("Synth Port", true), &loopback, clock);
    // Sleeps in the port manager move the manual clock forward instead of waiting in real time.
    ports.SetSleep([&clock](DWORD ms) { clock.Advance(ms); });
    ports.OpenPorts();
    ports.GetEngine().SetTimerThread(false);
    view.SetPortManager(&ports);
    KE::CMidiDeviceConfig* config = ports.GetConfigManager().GetCurrentConfig();
    ASSERT_NE(config, nullptr);
    const CMetronomeDlg::SSound before = CMetronomeDlg::SSound::Of(*config);

    FillSoundDialogs(view.CommandDialogs());
    ASSERT_TRUE(CDisplayCommands::MetronomeSetup(view));
    // The guarded pointer turns null when the dialog is destroyed, which the check near the end
    // relies on.
    QPointer<CMetronomeDlg> dialog = CMetronomeDlg::OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_GT(dialog->DeviceList()->count(), 0) << "the configuration's output device";
    ASSERT_TRUE(CDisplayCommands::MetronomeSetup(view));
    EXPECT_EQ(CMetronomeDlg::OpenDialog(), dialog.data()) << "the open window is only focused";

    dialog->PitchList(1)->setCurrentIndex(50);
    dialog->AuditionButton()->click();
    EXPECT_TRUE(view.IsPlaying());
    EXPECT_EQ(config->GetPrimaryBeatPitch(), 50);
    dialog->AuditionButton()->click();
    EXPECT_FALSE(view.IsPlaying());
    EXPECT_EQ(CMetronomeDlg::SSound::Of(*config), before);
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    // ports is declared after loaded and is destroyed before it, so the view must let go of it
    // here or it would be left with a dangling pointer.
    view.SetPortManager(nullptr);
}

}  // namespace
}  // namespace CX::metronomedlgtest
