/*
 * Drives the device properties dialog through its widgets and public slots and checks both what it
 * shows and what reaches the device model. Except for the full reassign form, the tests start from
 * SDevicePropsSetUp, whose current configuration connects three devices to their ports. Name,
 * delay, channel and method edits reach the device in accept(), while bank edits and the echo box
 * act on it at once. Nested dialogs are replaced by run callbacks that play the user and return
 * whether the dialog was accepted. Questions and messages are collected by a CScriptedPrompt,
 * which is declared before the first step expected to prompt.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <vector>

#include "app/devicewindow/BankPropertiesDlg.h"
#include "app/devicewindow/DevicePropertiesDlg.h"
#include "app/devicewindow/PatchNamesDlg.h"
#include "app/devicewindow/PatchesCtl.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace {

using CX::CDevicePropertiesDlg;
using CX::EPromptAnswer;

// The default device is an external module; two software synthesizers
// follow it, the first without an open output.
struct SDevicePropsSetUp {
    // Declared before the manager, so it is destroyed after it and outlives the port list whose
    // ports were opened on it.
    KE::CLoopbackMidiPortSystem loopback;
    // The raw pointers below refer to objects created in this manager's lists, so they are valid
    // only as long as it lives and the test has not deleted them.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDevice* module = nullptr;
    KE::CMidiDevice* closed = nullptr;
    KE::CMidiDevice* fluid = nullptr;

    // Creates a port that counts as known and present, and adds it to the manager. The port is
    // returned so that the constructor can connect it to a device.
    KE::CWindowsMidiPort* Port(const char* name, bool external, bool open) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name);
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(external);
        manager->GetPorts()->Add(port);
        if (open) {
            // The loopback output has to exist under the port's own name before Open() looks for
            // it. A port created with open false skips both steps and stays without an output.
            loopback.AddOutput(name);
            bool showErrors = false;
            port->Open(loopback, false, true, false, showErrors);
        }
        return port;
    }
    KE::CMidiDevice* Device(const char* name, bool external) {
        KE::CMidiDevice* device = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetExternal(external);
        device->SetHasOutput(true);
        return device;
    }
    // Devices come first because the connections need them, and the configuration becomes current
    // last, when it is complete. Closed Synth is created and connected before Fluid GM, so code
    // that simply took the first software synthesizer would pick the wrong one and be noticed.
    SDevicePropsSetUp() {
        module = Device("Module", true);
        closed = Device("Closed Synth", false);
        fluid = Device("Fluid GM", false);
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        config->GetConnections()->Connect(Port("USB MIDI", true, true), module);
        config->GetConnections()->Connect(Port("Closed", false, false), closed);
        config->GetConnections()->Connect(Port("FluidSynth", false, true), fluid);
        config->SetDefaultOutputDevice(module);
        manager->SetCurrentConfig(config);
    }
};

// Makes a row both current and selected. Row -1 leaves no current row; the list has no item for
// it, hence the guard before item(row). A caller that wants no selection at all must also call
// clearSelection().
void selectDeviceBank(CDevicePropertiesDlg& dialog, int row) {
    dialog.BankList()->setCurrentRow(row);
    if (row >= 0) dialog.BankList()->item(row)->setSelected(true);
}

TEST(DevicePropertiesDlg, GeneralMidiAddsChannelTenToTheDrumChannels) {
    SDevicePropsSetUp s;
    // Channels are written from 1 in text and counted from 0 in the device, so "16" sets channel
    // index 15 and the "10" added below is index 9.
    s.module->ParseDrumChannels("16");
    CDevicePropertiesDlg dialog(s.config, *s.module);
    EXPECT_EQ(dialog.DrumChannelsEdit()->text(), "16");
    // Without a selected bank a "General MIDI" bank is made.
    dialog.SetGeneralMidi();
    // The new channel is appended after the existing one; the list is not sorted.
    EXPECT_EQ(dialog.DrumChannelsEdit()->text(), "16,10");
    ASSERT_EQ(dialog.BankList()->count(), 1);
    EXPECT_EQ(dialog.BankList()->item(0)->text(), "(000,000d)* General MIDI");
    // The bank just made is also left selected, which is why the next SetGeneralMidi() calls take
    // the path that asks first.
    EXPECT_EQ(dialog.SelectedBank(), s.module->GetFirstBank());
    EXPECT_EQ(s.module->GetFirstBank()->FindProgram(0)->GetName(), "Acoustic Grand Piano");
    // The device's drum channels change only with OK.
    EXPECT_TRUE(s.module->IsDrumChannel(15));
    EXPECT_FALSE(s.module->IsDrumChannel(9));
    // With the bank selected the user is asked; "10" is there already.
    CX::CScriptedPrompt prompt;
    // Only the first of the two calls has a queued answer; the second gets the prompt's default.
    // Two recorded questions show that each call asked.
    prompt.Queue(EPromptAnswer::No);
    dialog.SetGeneralMidi();
    dialog.SetGeneralMidi();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text,
              QString::fromLatin1(CDevicePropertiesDlg::kGeneralMidiQuestion).arg("General MIDI"));
    EXPECT_EQ(dialog.DrumChannelsEdit()->text(), "16,10");
    // Text after the number is dropped when the list is rebuilt: 16 is read from "16 and more",
    // then 10 is appended.
    dialog.DrumChannelsEdit()->setText("16 and more");
    s.module->GetFirstBank()->SetName("Mine");
    dialog.SetGeneralMidi();
    EXPECT_EQ(dialog.DrumChannelsEdit()->text(), "16,10");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // accept() parses "16,10" into indexes 15 and 9. Index 0 is checked as one that was never
    // listed.
    EXPECT_TRUE(s.module->IsDrumChannel(9));
    EXPECT_TRUE(s.module->IsDrumChannel(15));
    EXPECT_FALSE(s.module->IsDrumChannel(0));
}

TEST(DevicePropertiesDlg, UncheckingTheDefaultPicksAnOpenSynthAndNamesIt) {
    SDevicePropsSetUp s;
    CX::CScriptedPrompt prompt;
    CDevicePropertiesDlg dialog(s.config, *s.module);
    ASSERT_TRUE(dialog.DefaultBox()->isChecked());
    // The configuration does not stay without a default: accept() looks for a replacement. Closed
    // Synth is passed over because its port has no open output, so Fluid GM is taken and the user
    // is told.
    dialog.DefaultBox()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.config->GetDefaultOutputDevice(), s.fluid);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, QString::fromLatin1(CDevicePropertiesDlg::kOtherDefault).arg("Fluid GM"));
    // Checks the finished text as well as the template, since the device name must stand on an
    // indented line of its own.
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("\n   Fluid GM\n"));
    // Checking it again on another device moves the default back.
    CDevicePropertiesDlg again(s.config, *s.module);
    // A new dialog is needed because the first has finished. Its box has to be checked by hand, as
    // the module lost the default above.
    again.DefaultBox()->setChecked(true);
    again.accept();
    EXPECT_EQ(s.config->GetDefaultOutputDevice(), s.module);
}

TEST(DevicePropertiesDlg, RefusedValuesChangeNothing) {
    SDevicePropsSetUp s;
    // 40 differs from every delay typed below, so a value stored by a refused accept() would show.
    s.module->SetHardwareDelay(40);
    CX::CScriptedPrompt prompt;
    struct SCase {
        const char* name;
        const char* delay;
        const char* drums;
        QString message;
    };
    // Each row has one bad field and valid others, so the message names the check that refused it.
    // The last row matters most for order: its name and delay pass, yet the delay of 10 must not
    // be stored when the channels then fail.
    const SCase cases[] = {
        {"Module", "2500", "10", "Please enter an integer between 0 and 2000."},
        {"Module", "", "10", "Please enter an integer."},
        {"Module, left", "10", "10", CDevicePropertiesDlg::kCommaInName},
        {"Fluid GM", "10", "10", CDevicePropertiesDlg::kNameTaken},
        {"Module", "10", "1,-2", CDevicePropertiesDlg::kBadDrumChannels},
    };
    for (const SCase& c : cases) {
        // A new dialog for each case starts again from the device's values, so nothing typed for
        // one case carries over to the next.
        CDevicePropertiesDlg dialog(s.config, *s.module);
        dialog.NameEdit()->setText(c.name);
        dialog.DelayEdit()->setText(c.delay);
        dialog.DrumChannelsEdit()->setText(c.drums);
        // A valid change made beside the bad one. The device must still have its output
        // afterwards, which shows that nothing is applied until every field has passed.
        dialog.OutputBox()->setChecked(false);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name << " " << c.delay;
        ASSERT_FALSE(prompt.Prompts().empty());
        // One prompt object collects the messages of all cases, so the current case's message is
        // the last one.
        EXPECT_EQ(prompt.Prompts().back().text, c.message);
        EXPECT_EQ(s.module->GetName(), "Module");
        EXPECT_EQ(s.module->GetHardwareDelay(), 40);
        EXPECT_TRUE(s.module->HasOutput());
    }
    // Its own name is no clash; the settings arrive on OK.
    CDevicePropertiesDlg dialog(s.config, *s.module);
    dialog.DelayEdit()->setText("120");
    // The combo index is itself the method number that is stored, as the check for 3 below shows.
    dialog.MethodCombo()->setCurrentIndex(3);
    dialog.InputBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.module->GetHardwareDelay(), 120);
    EXPECT_EQ(s.module->GetBankSelectMethod(), 3);
    EXPECT_TRUE(s.module->HasInput());
}

TEST(DevicePropertiesDlg, BanksAreAddedEditedAndDeletedAtOnce) {
    SDevicePropsSetUp s;
    // 130 is 1 * 128 + 2, which the two-part label shows as 001,002.
    s.module->AddBank(130, "First");
    CX::CScriptedPrompt prompt;
    CDevicePropertiesDlg dialog(s.config, *s.module);
    EXPECT_EQ(dialog.BankList()->item(0)->text(), "(001,002)* First");
    // Method 4 shows the bank as one number, so the label becomes 130. The list follows the combo
    // at once, but the device keeps method 0 because only accept() stores the choice.
    dialog.MethodCombo()->setCurrentIndex(4);
    EXPECT_EQ(dialog.BankList()->item(0)->text(), "(130)* First");
    EXPECT_EQ(s.module->GetBankSelectMethod(), 0);
    // Back to the two-part form, which the labels checked further down rely on.
    dialog.MethodCombo()->setCurrentIndex(0);

    // Cancel takes the new bank away again; OK names it and may make it the default.
    dialog.runBankDialog = [](CX::CBankPropertiesDlg&) { return false; };
    dialog.AddBank();
    EXPECT_EQ(s.module->GetBanks()->GetCount(), 1);
    // Plays a user who fills in the bank dialog and presses OK. The returned bool tells AddBank()
    // whether to keep the bank.
    dialog.runBankDialog = [](CX::CBankPropertiesDlg& bank) {
        EXPECT_EQ(bank.Name(), "New MIDI Bank");
        bank.NameEdit()->setText("Drums");
        // Controller 0 counts in steps of 128, so 3 with nothing for controller 32 gives 384,
        // shown as 003,000.
        bank.Controller0Edit()->setText("3");
        bank.DefaultBox()->setChecked(true);
        bank.accept();
        return bank.result() == QDialog::Accepted;
    };
    dialog.AddBank();
    ASSERT_EQ(s.module->GetBanks()->GetCount(), 2);
    // Making the bank the default also moved it to the front: it was added second but is now the
    // first bank, and First has gone down to row 1.
    EXPECT_EQ(s.module->GetFirstBank()->GetName(), "Drums");
    EXPECT_EQ(s.module->GetFirstBank()->GetValue(), 3 * 128);
    EXPECT_EQ(dialog.BankList()->item(0)->text(), "(003,000)* Drums");
    EXPECT_EQ(dialog.SelectedBank(), s.module->GetFirstBank());

    // Without a selection each bank button says what to select.
    selectDeviceBank(dialog, -1);
    // Dropping the current row is not relied on to drop the selection, so it is cleared as well.
    // Otherwise the four calls below could act on the Drums bank.
    dialog.BankList()->clearSelection();
    dialog.EditBank();
    dialog.DeleteBank();
    dialog.EditPatchNames();
    dialog.EditDrumNotes();
    // The prompts are in the order of the four calls. An exact count also shows that no call went
    // on to open a dialog or ask to delete.
    ASSERT_EQ(prompt.Prompts().size(), 4u);
    EXPECT_EQ(prompt.Prompts()[0].text, CDevicePropertiesDlg::kSelectBankToEdit);
    EXPECT_EQ(prompt.Prompts()[1].text, CDevicePropertiesDlg::kSelectBankToDelete);
    EXPECT_EQ(prompt.Prompts()[2].text, CDevicePropertiesDlg::kSelectBankForNames);
    EXPECT_EQ(prompt.Prompts()[3].text, CDevicePropertiesDlg::kSelectBankForDrums);

    // Row 1 is First, as Drums took row 0 when it became the default.
    selectDeviceBank(dialog, 1);
    prompt.Queue(EPromptAnswer::Cancel);
    dialog.DeleteBank();
    EXPECT_EQ(prompt.Prompts().back().text, CDevicePropertiesDlg::kDeleteBankQuestion);
    EXPECT_EQ(prompt.Prompts().back().buttons, CX::EPromptButtons::OkCancel);
    EXPECT_EQ(s.module->GetBanks()->GetCount(), 2);
    // No answer is queued this time, and the prompt's default lets the deletion go ahead. First
    // goes and Drums remains.
    dialog.DeleteBank();
    ASSERT_EQ(s.module->GetBanks()->GetCount(), 1);
    EXPECT_EQ(dialog.BankList()->count(), 1);
    // Bank edits stay even when the device dialog is cancelled.
    dialog.reject();
    EXPECT_EQ(s.module->GetFirstBank()->GetName(), "Drums");
}

TEST(DevicePropertiesDlg, PatchNamesAuditionThroughTheDevicesSender) {
    SDevicePropsSetUp s;
    s.module->AddBank(0, "Main");
    // Declared before the dialog because the send callback keeps a reference to it.
    std::vector<DWORD> sent;
    CDevicePropertiesDlg dialog(s.config, *s.module);
    // Has to be set before EditPatchNames(), since the names dialog auditions through the sender
    // of this dialog. The callback also checks that the device passed on is the one being edited.
    dialog.SetSendProc([&](KE::CMidiDevice& device, DWORD message) {
        EXPECT_EQ(&device, s.module);
        sent.push_back(message);
    });
    // Without a selected bank EditPatchNames() would only show its message and the callback below
    // would never run.
    selectDeviceBank(dialog, 0);
    dialog.runPatchNamesDialog = [](CX::CPatchNamesDlg& names) {
        // A real key press moves the current row, and that move is what plays the patch.
        QTest::keyClick(names.Grid(), Qt::Key_Down);
        names.Grid()->SetPatchName(1, "Bright");
        names.accept();
        return true;
    };
    dialog.EditPatchNames();
    // The count covers the whole run of the names dialog: the key press, the rename and the accept
    // together.
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(s.module->GetFirstBank()->FindProgram(1)->GetName(), "Bright");
}

TEST(DevicePropertiesDlg, FormsEchoAndTheReassignOption) {
    SDevicePropsSetUp s;
    // The third argument switches the form to creating a device, which changes the title and the
    // text of the OK button.
    CDevicePropertiesDlg created(s.config, *s.closed, true);
    EXPECT_EQ(created.windowTitle(), "Create New Device");
    EXPECT_EQ(created.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(), "Create");
    EXPECT_EQ(created.KindLabel()->text(), "Internal Software Synth");
    EXPECT_FALSE(created.OutputBox()->isEnabled());
    EXPECT_FALSE(created.EchoBox()->isEnabled());

    CDevicePropertiesDlg dialog(s.config, *s.module);
    EXPECT_EQ(dialog.KindLabel()->text(), "External MIDI Device");
    // A real click emits clicked() as well as toggled(), whereas setChecked() emits only
    // toggled(). Echo becomes available once the device has an input.
    QTest::mouseClick(dialog.InputBox(), Qt::LeftButton);
    EXPECT_TRUE(dialog.EchoBox()->isEnabled());
    // The starting value is read first because the test asks only that the click flips it.
    const bool echo = s.module->GetEcho();
    QTest::mouseClick(dialog.EchoBox(), Qt::LeftButton);
    EXPECT_NE(s.module->GetEcho(), echo);  // at once, before OK
    int tapped = 0;
    // The comparison is made before the addition, so the counter grows by 1 only when the module
    // itself is passed.
    dialog.onTapInDelay = [&](KE::CMidiDevice& device) { tapped += &device == s.module; };
    dialog.Button(CDevicePropertiesDlg::kTapInDelay)->click();
    EXPECT_EQ(tapped, 1);
    s.module->SetHardwareDelay(77);
    // The delay was changed behind the dialog's back; this call reads it from the device again and
    // refreshes the edit.
    dialog.OnDeviceDelayChanged();
    EXPECT_EQ(dialog.DelayEdit()->text(), "77");

    using CX::CReassignTracksToNewDefaultDeviceDlg;
    EXPECT_EQ(CReassignTracksToNewDefaultDeviceDlg::ChoiceOfPolicy(0), 3);
    EXPECT_EQ(CReassignTracksToNewDefaultDeviceDlg::ChoiceOfPolicy(2), 1);
    // A policy without a matching choice gives -1, and the form then opens with no button checked.
    EXPECT_EQ(CReassignTracksToNewDefaultDeviceDlg::ChoiceOfPolicy(7), -1);
    CX::CScriptedPrompt prompt;
    // 9 is such an unknown policy, so the user is forced to choose.
    s.module->SetReassignPolicy(9);
    dialog.runReassignDialog = [](CReassignTracksToNewDefaultDeviceDlg& reassign) {
        EXPECT_EQ(reassign.Choice(), -1);
        // Accepting without a choice only brings up the message and leaves the form open for a
        // second try.
        reassign.accept();
        EXPECT_NE(reassign.result(), QDialog::Accepted);
        reassign.ChoiceButton(2)->setChecked(true);
        reassign.accept();
        return reassign.result() == QDialog::Accepted;
    };
    dialog.PreviousDefaultBox()->setChecked(true);
    dialog.ReassignOption();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CReassignTracksToNewDefaultDeviceDlg::kChooseOne);
    // Choice 2 leaves policy 3 in this short form, while the full form in the next test leaves
    // policy 2 for the same choice. The mapping depends on which form is shown.
    EXPECT_EQ(s.module->GetReassignPolicy(), 3);
    EXPECT_TRUE(dialog.PreviousDefaultBox()->isChecked());
}

TEST(DevicePropertiesDlg, TheFullReassignFormListsTheStavesAndMovesThemAsItsWordsSay) {
    using CX::CReassignTracksToNewDefaultDeviceDlg;
    auto setup = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDevice* old = KE::CMidiDevice::Create(setup->GetDevices(), "Old Synth", false);
    KE::CMidiDevice* fresh = KE::CMidiDevice::Create(setup->GetDevices(), "New Synth", false);
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    // Bass plays on a third device name. It must neither be listed in the form nor be moved.
    const std::vector<std::pair<const char*, const char*>> staves = {
        {"Flute", "Old Synth"}, {"Bass", "Other"}, {"Piano", "Old Synth"}};
    for (const auto& staff : staves) {
        KE::CTrack* track = song.GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);
        track->SetName(nullptr, staff.first, false);
        track->SetOutputDeviceName(nullptr, staff.second);
    }
    // Reads the device names from the song afresh on each call, in staff order, so the same lambda
    // serves before and after the undo.
    auto devices = [&song] {
        std::vector<std::string> names;
        KE::POSITION pos = nullptr;
        for (KE::CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos))
            names.push_back(t->GetOutputDeviceName());
        return names;
    };
    // The choice, the policy it leaves and whether the staves move.
    struct SChoice {
        int choice, policy;
        bool moves;
    };
    // Choices 0 and 2 both end with policy 2, and only the staves tell them apart: 0 moves them
    // and 2 does not.
    for (const SChoice& row : {SChoice{0, 2, true}, SChoice{1, 1, true}, SChoice{2, 2, false}, SChoice{3, 3, false}}) {
        // The round before may have left another policy, and every round expects the form to open
        // on the choice for policy 2.
        old->SetReassignPolicy(2);
        CReassignTracksToNewDefaultDeviceDlg dialog(song, *old, *fresh);
        EXPECT_EQ(dialog.StaffNames(), (QStringList{"Flute", "Piano"}));
        EXPECT_EQ(dialog.Choice(), 1) << "policy 2 shows its choice first";
        // Saves a picture of the form beside the test program in the first round only. Its result
        // is not checked.
        if (row.choice == 0) dialog.grab().save(QCoreApplication::applicationDirPath() + "/reassign_full.png");
        dialog.ChoiceButton(row.choice)->setChecked(true);
        // Taken just before accept(), so a different transaction afterwards can only come from the
        // reassignment.
        const KE::CUndoTransaction* before = song.GetUndoManager()->GetLastCompletedTransaction();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(old->GetReassignPolicy(), row.policy) << row.choice;
        const KE::CUndoTransaction* step = song.GetUndoManager()->GetLastCompletedTransaction();
        if (row.moves) {
            EXPECT_EQ(devices(), (std::vector<std::string>{"New Synth", "Other", "New Synth"}));
            // Fatal, because without a new transaction the step may be null and its name could not
            // be read.
            ASSERT_NE(step, before);
            EXPECT_EQ(step->GetNameText(), CReassignTracksToNewDefaultDeviceDlg::kReassignStep);
            // Puts the staves back on Old Synth for the next round, and shows that the whole move
            // is a single undo step.
            ASSERT_TRUE(song.GetUndoManager()->Undo());
        } else {
            EXPECT_EQ(step, before) << "keeping the old device is no edit";
        }
        EXPECT_EQ(devices(), (std::vector<std::string>{"Old Synth", "Other", "Old Synth"}));
    }
}

TEST(DevicePropertiesDlg, ClosesInsteadOfActingOnARemovedDevice) {
    SDevicePropsSetUp s;
    {
        // The viewed configuration went: the current one takes the default.
        KE::CMidiDeviceConfig* stage = KE::CMidiDeviceConfig::Create(s.manager->GetConfigs(), "Stage", false);
        // The dialog views Stage although Studio is the current configuration, so the two can be
        // told apart once Stage is gone.
        CDevicePropertiesDlg dialog(stage, *s.fluid);
        // The dialog still holds the deleted configuration here. accept() has to notice that and
        // must not write the default through it.
        stage->Delete();
        dialog.DefaultBox()->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(s.config->GetDefaultOutputDevice(), s.fluid);
    }
    CDevicePropertiesDlg dialog(s.config, *s.closed);
    // The dialog must be shown, or the isVisible() check below would hold without it ever having
    // closed.
    dialog.show();
    s.closed->Delete();
    dialog.NameEdit()->setText("Renamed");
    dialog.accept();
    // This is the telling check: a dialog that has not finished also reports Rejected, so the
    // result alone would not show that it closed.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
