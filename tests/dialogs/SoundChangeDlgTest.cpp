/*
 * Exercises two dialogs that let the user hear a sound while choosing it: the sound change dialog
 * and the play-along sound dialog. Small synthesizers with known banks and programs feed them, and
 * recorder objects replace the static hooks through which the dialogs send sounds. The tests move
 * the patch, bank, channel and device controls and compare the last recorded sound with the
 * choice. The final test uses settings files to check how defaults are restored and stored.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/PlayAlongSoundDlg.h"
#include "app/dialogs/SoundChangeDlg.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "tests/dialogs/RegionDialogsSong.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX::sounddialogstest {
namespace {

// A synthesizer with a General MIDI bank (0) and a second bank (5).
struct SSoundSynth {
    // Owns the device; the two bank pointers below only refer to banks that were added to it, so
    // they must not outlive it.
    std::unique_ptr<KE::CMidiDevice> device;
    KE::CMidiBank* gm = nullptr;
    KE::CMidiBank* strings = nullptr;
    explicit SSoundSynth(const char* name, bool banks = true) : device(KE::CMidiDevice::Create(nullptr, name, false)) {
        device->SetHasOutput(true);
        // Without banks both pointers stay null, which gives the tests a device that has an output
        // but nothing to choose from.
        if (!banks) return;
        gm = device->AddBank(0, "GM");
        KE::CMidiProgram::Create(gm->GetPrograms(), 0, "Piano");
        KE::CMidiProgram::Create(gm->GetPrograms(), 6, "Harpsichord");
        strings = device->AddBank(5, "Strings");
        KE::CMidiProgram::Create(strings->GetPrograms(), 40, "Violin");
    }
};

// Records what the sound-change dialog would send.
struct SSoundChangeRecorder {
    std::vector<SSoundAudition> sent;
    int ended = 0;
    SSoundChangeRecorder() {
        // The hooks are static and shared by all dialogs of this class, so only one recorder
        // should be alive at a time and it has to exist before the dialog is constructed.
        CInstrumentSoundChangeDlg::Audition() = [this](const SSoundAudition& s) { sent.push_back(s); };
        CInstrumentSoundChangeDlg::AuditionEnd() = [this] { ++ended; };
    }
    ~SSoundChangeRecorder() {
        // The hooks capture this object, so they are cleared before it goes away; otherwise a
        // later dialog would call into a destroyed recorder.
        CInstrumentSoundChangeDlg::Audition() = nullptr;
        CInstrumentSoundChangeDlg::AuditionEnd() = nullptr;
    }
};

TEST(SoundChangeDlg, AutomaticChannelAuditionsOnTheFirstAndPatchesAreHeard) {
    SSoundSynth synth("Synth");
    std::vector<KE::CTrack*> tracks;
    auto song = regiondialogstest::MakeSong(KE::CMeterDef(4, 4), 2, {0}, &tracks);
    // The automatic channel is no real channel to play on, so the dialog must audition on channel
    // 0 instead.
    tracks[0]->SetMidiChannel(nullptr, KE::kAutoMidiChannel);
    SSoundChangeRecorder recorder;
    {
        CInstrumentSoundChangeDlg dialog(0, 6, "Solo", song.get(), tracks[0], synth.device.get(), nullptr);
        // Merely opening the dialog already sends the current sound.
        ASSERT_FALSE(recorder.sent.empty());
        EXPECT_EQ(recorder.sent.back().channel, 0);
        EXPECT_EQ(recorder.sent.back().program, 6);
        EXPECT_EQ(dialog.PatchName()->text(), "Harpsichord");
        // Programs count from 0 internally and from 1 on screen, so program 6 is shown as 7.
        EXPECT_EQ(dialog.PatchNumber()->text(), "7");
        dialog.Patches()->ScrollToPatch(0);
        EXPECT_EQ(recorder.sent.back().program, 0);
        EXPECT_EQ(dialog.PatchName()->text(), "Piano");

        // Another bank from the list: its patches, its value, heard at once.
        QComboBox* banks = dialog.BankEditor().Combo();
        const int strings = banks->findText(CMIMidiBankValueEditor::BankLabel(*synth.strings));
        ASSERT_GE(strings, 0);
        banks->setCurrentIndex(strings);
        // Changing the index in code does not raise the combo box's activated signal, which Qt
        // keeps for user action, so the handler is called directly.
        dialog.ChooseBank(strings);
        EXPECT_EQ(dialog.BankValue(), 5);
        EXPECT_EQ(recorder.sent.back().bank, 5);
        dialog.Patches()->ScrollToPatch(40);
        EXPECT_EQ(dialog.PatchName()->text(), "Violin");
        dialog.TextEdit()->setText("Violin");
        dialog.resize(dialog.sizeHint());
        ASSERT_TRUE(dialog.grab().toImage().save(test::OutputPath("sound_change.png")));
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Program(), 40);
        EXPECT_EQ(dialog.DisplayText(), "Violin");
    }
    // Checked outside the block because the end hook is expected once the dialog has been both
    // accepted and destroyed.
    EXPECT_EQ(recorder.ended, 1) << "live notes stop with the dialog";
}

TEST(SoundChangeDlg, UnknownBankShowsNoNamesAndStillReturnsItsValue) {
    SSoundSynth synth("Synth");
    SSoundChangeRecorder recorder;
    // The synthesizer has banks 0 and 5 only, so 77 matches none. Song and track are null here,
    // which the dialog has to accept as well.
    CInstrumentSoundChangeDlg dialog(77, 3, QString(), nullptr, nullptr, synth.device.get(), nullptr);
    EXPECT_EQ(dialog.Bank(), nullptr);
    EXPECT_TRUE(dialog.PatchName()->text().isEmpty());
    EXPECT_TRUE(dialog.Patches()->GetPatchName(0).isEmpty());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The number passed in must survive even though no bank object stands behind it.
    EXPECT_EQ(dialog.BankValue(), 77);
    EXPECT_EQ(dialog.Program(), 3);
}

// Records the play-along sounds the dialog applies.
struct SPlayAlongRecorder {
    std::vector<CPlayAlongSoundDlg::SSound> applied;
    SPlayAlongRecorder() {
        // This hook is static too, so the destructor resets it before the captured object
        // disappears.
        CPlayAlongSoundDlg::Apply() = [this](const CPlayAlongSoundDlg::SSound& s) { applied.push_back(s); };
    }
    ~SPlayAlongRecorder() { CPlayAlongSoundDlg::Apply() = nullptr; }
};

TEST(PlayAlongSoundDlg, EveryChangeIsHeardAndCancelPutsTheFirstSoundBack) {
    SSoundSynth synth("Synth"), other("Other");
    SSoundSynth bare("Bare", false);
    SPlayAlongRecorder recorder;
    // The values are device, bank, channel, program and drum flag. Channel 2 counts from 0 and
    // therefore reads "3" in the list.
    const CPlayAlongSoundDlg::SSound first{synth.device.get(), 0, 2, 6, false};
    CPlayAlongSoundDlg dialog(first, {synth.device.get(), other.device.get(), bare.device.get()}, nullptr, nullptr);
    EXPECT_EQ(dialog.DeviceList()->count(), 3);
    EXPECT_EQ(dialog.DeviceList()->currentText(), "Synth");
    EXPECT_EQ(dialog.BankList()->currentText(), "GM");
    EXPECT_EQ(dialog.ChannelList()->currentText(), "3");
    EXPECT_TRUE(recorder.applied.empty()) << "opening sends nothing";

    dialog.Patches()->ScrollToPatch(0);
    ASSERT_EQ(recorder.applied.size(), 1u);
    EXPECT_EQ(recorder.applied.back().program, 0);
    dialog.ChannelList()->setCurrentIndex(9);
    // The signal is emitted by hand because setCurrentIndex() alone does not report a user's
    // choice.
    emit dialog.ChannelList()->activated(9);
    EXPECT_EQ(recorder.applied.back().channel, 9);
    dialog.BankList()->setCurrentIndex(1);
    emit dialog.BankList()->activated(1);
    EXPECT_EQ(recorder.applied.back().bank, 5);
    dialog.DrumBox()->click();
    EXPECT_TRUE(recorder.applied.back().drum);

    // A device without banks: empty lists, nothing applied.
    const size_t before = recorder.applied.size();
    dialog.DeviceList()->setCurrentIndex(2);
    emit dialog.DeviceList()->activated(2);
    EXPECT_EQ(dialog.BankList()->count(), 0);
    EXPECT_EQ(recorder.applied.size(), before);

    dialog.reject();
    // Cancel applies the opening sound once more, undoing the patch, channel, bank and drum
    // changes made above.
    EXPECT_EQ(recorder.applied.back(), first);
}

TEST(PlayAlongSoundDlg, AutomaticChannelSelectsNoneAndOkAppliesTheChoice) {
    SSoundSynth synth("Synth");
    SPlayAlongRecorder recorder;
    // Channel 16 lies past the sixteen real channels, 0 to 15, and stands for the automatic one,
    // so no list entry is selected.
    CPlayAlongSoundDlg dialog({synth.device.get(), 5, 16, 40, false}, {synth.device.get()}, nullptr, nullptr);
    EXPECT_EQ(dialog.ChannelList()->currentIndex(), -1);
    EXPECT_EQ(dialog.BankList()->currentText(), "Strings");
    dialog.accept();
    ASSERT_EQ(recorder.applied.size(), 1u);
    // With no channel selected, OK applies channel 0 and keeps the bank, program and drum flag as
    // they were.
    EXPECT_EQ(recorder.applied[0], (CPlayAlongSoundDlg::SSound{synth.device.get(), 5, 0, 40, false}));
}

TEST(PlayAlongSoundDlg, DefaultsAreStoredByNameAndNothingStoredGivesTheDefaultDevice) {
    auto setup = KE::test::OneSynthSetup("Synth Port", true);
    KE::CMidiDeviceConfig* config = setup->GetCurrentConfig();
    KE::CMidiDevice* synth = setup->FindDevice("Synth");
    ASSERT_TRUE(config && synth);
    KE::CMidiProgram::Create(synth->AddBank(2, "Main")->GetPrograms(), 3, "Organ");
    // The dialog takes a plain vector of device pointers, so the list is copied; the devices still
    // belong to the setup.
    std::vector<KE::CMidiDevice*> devices(setup->GetDevices()->begin(), setup->GetDevices()->end());
    SettingsFiles files;
    SettingsRun run(files);
    SPlayAlongRecorder recorder;

    // The dialog opens on channel 4, program 3 with drums on, so that each of these differs from
    // the default expected next.
    CPlayAlongSoundDlg dialog({synth, synth->GetFirstBankValue(), 4, 3, true}, devices, &run.settings, config);
    dialog.RestoreDefault();
    ASSERT_EQ(recorder.applied.size(), 1u);
    // With nothing stored, the default is the synthesizer's first bank with channel 0, program 0
    // and drums off.
    EXPECT_EQ(recorder.applied[0], (CPlayAlongSoundDlg::SSound{synth, synth->GetFirstBankValue(), 0, 0, false}));
    EXPECT_EQ(dialog.ChannelList()->currentText(), "1");
    EXPECT_FALSE(dialog.DrumBox()->isChecked());

    dialog.ChannelList()->setCurrentIndex(5);
    dialog.Patches()->ScrollToPatch(3);
    dialog.SaveAsDefault();
    EXPECT_EQ(files.profileValue("PlayAlongSound/MidiDevice").toString(), "Synth");
    // The channel is stored as the index counted from 0, not as the number shown in the list, so
    // entry 5 is saved as 5 although it reads one higher.
    EXPECT_EQ(files.profileValue("PlayAlongSound/Channel").toInt(), 5);
    EXPECT_EQ(files.profileValue("PlayAlongSound/MidiProgram").toInt(), 3);
}

}  // namespace
}  // namespace CX::sounddialogstest
