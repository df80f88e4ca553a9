/*
 * Tests the dialogs that name and choose configurations, select and describe ports, connect
 * devices to ports, and clone or rename devices. Each test builds a fresh manager with three
 * ports, two devices and a "Studio" configuration in which one device is already connected. It
 * then sets widgets, calls accept() or reject() directly, and checks both the dialog result and
 * the model behind it. Questions and refusals go to a scripted prompt, whose answers are queued
 * before the accept that needs them and whose messages pile up over the whole test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "app/devicewindow/CloneDeviceDlg.h"
#include "app/devicewindow/ConnectDeviceToPortDlg.h"
#include "app/devicewindow/PortListBox.h"
#include "app/devicewindow/PortPropertiesDlg.h"
#include "app/devicewindow/RenameConfigDlg.h"
#include "app/devicewindow/RenameMIDIDevice.h"
#include "app/devicewindow/SelectMidiConfigDlg.h"
#include "app/devicewindow/SelectPortDlg.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::EPromptAnswer;

// Two external ports (one in and out, one out only), a synthesizer port, and
// two external instruments.
struct SConfigDialogsSetUp {
    // Owns the model; the raw pointers below are handles used by the tests and are not deleted
    // here.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CWindowsMidiPort* usb = nullptr;
    KE::CWindowsMidiPort* outOnly = nullptr;
    KE::CWindowsMidiPort* synth = nullptr;
    KE::CMidiDevice* module = nullptr;
    KE::CMidiDevice* keyboard = nullptr;

    // Builds a port that counts as detected and no longer new, so tests differ only in direction
    // and in external or internal. The pointer handed on is the one Add returns.
    KE::CWindowsMidiPort* Port(const char* name, bool in, bool out, bool external) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name);
        port->SetHasInput(in);
        port->SetHasOutput(out);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(external);
        return manager->GetPorts()->Add(port);
    }
    // Every device made here is external and has output; only its input varies.
    KE::CMidiDevice* Device(const char* name, bool in) {
        KE::CMidiDevice* device = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetExternal(true);
        device->SetHasInput(in);
        device->SetHasOutput(true);
        return device;
    }
    SConfigDialogsSetUp() {
        usb = Port("USB MIDI", true, true, true);
        outOnly = Port("Out Only", false, true, true);
        synth = Port("FluidSynth", false, true, false);
        module = Device("Module", false);
        keyboard = Device("Keyboard", true);
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        // The one connection at the start. Tests rely on it: the module is taken, while the
        // keyboard and the other two ports are free.
        config->GetConnections()->Connect(usb, module);
        manager->SetCurrentConfig(config);
    }
};

TEST(RenameConfigDlg, ModesAndRefusedNames) {
    SConfigDialogsSetUp s;
    struct SMode {
        bool newMode, cloneMode;
        QString title, ok;
    };
    // The clone flag wins over the new flag: true/true gives the same title and button as
    // false/true. Only false/false is a plain rename.
    for (const SMode& m :
         {SMode{true, false, "New Device Configuration", "Create Config"},
          SMode{false, true, "Save Configration As", "Save As"}, SMode{true, true, "Save Configration As", "Save As"},
          SMode{false, false, "Rename Device Configuration", "OK"}}) {
        CX::CRenameConfigDlg dialog("New Config", *s.manager, m.newMode, m.cloneMode);
        EXPECT_EQ(dialog.windowTitle(), m.title);
        // Qt marks a button's shortcut letter with '&', so it is removed before the texts are
        // compared.
        EXPECT_EQ(dialog.OkButton()->text().remove('&'), m.ok);
    }
    CX::CScriptedPrompt prompt;
    // Both refusals below happen on one dialog, in order: first the taken name, then the comma.
    // The prompt list therefore holds them at index 0 and 1.
    CX::CRenameConfigDlg dialog("Studio", *s.manager, false, false);
    dialog.accept();  // its own name is taken too
    dialog.NameEdit()->setText("Stage, left");
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, CX::CRenameConfigDlg::kTakenMessage);
    EXPECT_EQ(prompt.Prompts()[1].text, CX::CRenameConfigDlg::kCommaMessage);
    // A QDialog's result starts out as Rejected, so this shows that neither refused accept got
    // through, not that the dialog was closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.NameEdit()->setText("Stage");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), "Stage");
}

TEST(SelectMidiConfigDlg, ListsTheCurrentConfigurationFirstAndOnce) {
    SConfigDialogsSetUp s;
    KE::CMidiDeviceConfig* home = KE::CMidiDeviceConfig::Create(s.manager->GetConfigs(), "Home", false);
    // Home was created after Studio, so its place at index 0 comes from being current and not from
    // creation order. A count of 2 shows that it is not listed a second time.
    s.manager->SetCurrentConfig(home);
    CX::CSelectMidiConfigDlg dialog(*s.manager);
    ASSERT_EQ(dialog.Combo()->count(), 2);
    EXPECT_EQ(dialog.Combo()->itemText(0), "Home");
    EXPECT_EQ(dialog.Combo()->itemText(1), "Studio");
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    dialog.Combo()->setCurrentIndex(1);
    dialog.accept();
    // Index 1 leads back to the Studio object itself, so the choice follows the reordered list and
    // not the order of creation.
    EXPECT_EQ(dialog.Chosen(), s.config);
}

TEST(SelectPortDlg, SortsByBytesAndChangesOnlyConnectedPorts) {
    // A prefix sorts before the longer name. Upper case sorts before lower case by byte value: 'Z'
    // is 0x5A and 'a' is 0x61, so "Zed" precedes "apple", while 'b' (0x62) does not precede 'B'
    // (0x42).
    EXPECT_TRUE(CX::CPortListBox::Before("Port", "Port 2"));
    EXPECT_TRUE(CX::CPortListBox::Before("Zed", "apple"));
    EXPECT_FALSE(CX::CPortListBox::Before("b", "B"));
    SConfigDialogsSetUp s;
    CX::CSelectPortDlg dialog(*s.config);
    CX::CPortListBox* outputs = dialog.OutputList();
    // All three ports have output, but only the USB port has input, hence three rows here and one
    // in the input list.
    ASSERT_EQ(outputs->count(), 3);
    EXPECT_EQ(outputs->item(0)->text(), "FluidSynth");
    EXPECT_EQ(outputs->item(1)->text(), "Out Only");
    EXPECT_EQ(outputs->item(2)->text(), "USB MIDI");
    // The check marks start from the connections: USB plays the module, Out Only has none.
    EXPECT_TRUE(outputs->IsChecked(2));
    EXPECT_FALSE(outputs->IsChecked(1));
    ASSERT_EQ(dialog.InputList()->count(), 1);
    outputs->item(1)->setCheckState(Qt::Checked);  // external, no device: nothing to open
    outputs->item(2)->setCheckState(Qt::Unchecked);
    // Taken before accept() to show that the dialog neither adds nor removes a connection.
    const int before = s.config->GetConnections()->GetCount();
    dialog.accept();
    EXPECT_EQ(s.config->GetConnections()->GetCount(), before);
    // Unchecking keeps the connection and turns off its output flag, so the module stays assigned
    // to the port.
    EXPECT_FALSE(s.config->GetConnections()->FindConnectionOfPort(s.usb, false, true)->GetUseOutput());
    EXPECT_EQ(s.config->GetConnections()->FindConnectionOfPort(s.outOnly, false, true), nullptr);
}

TEST(PortPropertiesDlg, AsksBeforeContradictingDetection) {
    SConfigDialogsSetUp s;
    CX::CScriptedPrompt prompt;
    // The port has output only, and the disabled input box keeps that from being changed.
    CX::CPortPropertiesDlg dialog(*s.outOnly, true, true, true, false, true);
    EXPECT_FALSE(dialog.InputBox()->isEnabled());
    EXPECT_TRUE(dialog.ExternalButton()->isChecked());
    dialog.InternalButton()->setChecked(true);
    // The answer must be queued before accept(), which asks while it runs. No leaves the dialog
    // unaccepted, so the same choice can be tried again with Yes.
    prompt.Queue(EPromptAnswer::No);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text,
              "Are you sure that this Windows MIDI port is an internal port, even though Ondrel detected it "
              "differently?");
    prompt.Queue(EPromptAnswer::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.External());
    // A port the system did not find is taken as the user says.
    CX::CPortPropertiesDlg unfound(*s.usb, false, false, false, true, true);
    unfound.ExternalButton()->setChecked(true);
    unfound.accept();
    EXPECT_EQ(unfound.result(), QDialog::Accepted);
    // Both messages belong to the first dialog, one for No and one for Yes; the second dialog
    // asked nothing.
    EXPECT_EQ(prompt.Prompts().size(), 2u);
}

TEST(ConnectDeviceToPortDlg, RefusesMissingChoicesAndSecondConnections) {
    SConfigDialogsSetUp s;
    CX::CScriptedPrompt prompt;
    // The module already plays through the USB port: a second output port is refused.
    KE::CMidiDeviceConnection* moduleRow = s.config->GetConnections()->GetAt(0);
    CX::CConnectDeviceToPortDlg second(*s.config, moduleRow);
    EXPECT_EQ(second.DeviceCombo()->currentText(), "Module");
    // Looked up by text, so the test does not depend on the order of the combo.
    second.PortCombo()->setCurrentIndex(second.PortCombo()->findText("Out Only"));
    second.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "This MIDI device is already connected to the port named: USB MIDI");
    EXPECT_EQ(second.result(), QDialog::Rejected);
    // The keyboard goes to the in-and-out port without a question.
    CX::CConnectDeviceToPortDlg first(*s.config, s.usb);
    EXPECT_EQ(first.PortCombo()->currentText(), "USB MIDI");
    first.DeviceCombo()->setCurrentIndex(first.DeviceCombo()->findText("Keyboard"));
    first.accept();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Prompts().size(), 1u);
    // Stops the test here if no connection was made, since the next line reads through the
    // pointer.
    ASSERT_NE(first.Connection(), nullptr);
    EXPECT_EQ(first.Connection()->GetDevice(), s.keyboard);
    // Without external ports there is nothing to connect to.
    auto bare = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* empty = KE::CMidiDeviceConfig::Create(bare->GetConfigs(), "Bare", false);
    CX::CConnectDeviceToPortDlg none(*empty, nullptr);
    EXPECT_EQ(none.PortCombo()->itemText(0), "No external port found");
    EXPECT_EQ(none.DeviceCombo()->itemText(0), "No unassigned external device found");
    // The combos hold only their placeholder texts, and accept() must not take those as a choice.
    none.accept();
    EXPECT_EQ(prompt.Prompts().back().text, CX::CConnectDeviceToPortDlg::kChooseBoth);
}

TEST(ConnectDeviceToPortDlg, AsksWhenAPortOfOneDirectionMeetsADeviceOfNone) {
    SConfigDialogsSetUp s;
    // This port has only the input flag and the device below only the output flag, so they share
    // no direction. That brings up a question, not a flat refusal: Yes lets the connection
    // through.
    KE::CWindowsMidiPort* inOnly = s.Port("In Only", true, false, true);
    s.Device("Sound Box", false);
    CX::CScriptedPrompt prompt;
    CX::CConnectDeviceToPortDlg dialog(*s.config, inOnly);
    dialog.DeviceCombo()->setCurrentIndex(dialog.DeviceCombo()->findText("Sound Box"));
    prompt.Queue(EPromptAnswer::No);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(prompt.Prompts().back().text, CX::CConnectDeviceToPortDlg::kInOnlyQuestion);
    prompt.Queue(EPromptAnswer::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DeviceDialogs, CloneCopiesBanksWithoutConnectionAndRenameChecksNames) {
    SConfigDialogsSetUp s;
    // Gives the clone exactly one bank to copy. The module is also connected to USB, so the check
    // that the clone is unconnected has something to disprove.
    s.module->AddBank(0, "GM");
    CX::CCloneDeviceDlg clone(*s.module);
    EXPECT_EQ(clone.NameEdit()->text(), "New Device");
    clone.NameEdit()->setText("Module 2");
    clone.accept();
    ASSERT_NE(clone.NewDevice(), nullptr);
    // Accepting also registers the clone with the manager under the typed name.
    EXPECT_EQ(s.manager->FindDevice("Module 2"), clone.NewDevice());
    EXPECT_EQ(clone.NewDevice()->GetBanks()->GetCount(), 1);
    EXPECT_FALSE(s.config->GetConnections()->IsDeviceConnected(clone.NewDevice()));

    CX::CScriptedPrompt prompt;
    int renamed = 0;
    CX::CRenameMIDIDevice rename(*s.manager, *s.keyboard);
    // Counts how often the callback runs. The two refused accepts must not reach it, so the final
    // count is 1.
    rename.onRenamed = [&] { ++renamed; };
    // The new-name edit starts empty even though the device has a name, so accepting at once is
    // refused.
    rename.accept();
    rename.NewNameEdit()->setText("Module");
    rename.accept();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, CX::CRenameMIDIDevice::kEmptyMessage);
    EXPECT_EQ(prompt.Prompts()[1].text, CX::CRenameMIDIDevice::kTakenMessage);
    rename.NewNameEdit()->setText("Piano");
    rename.accept();
    EXPECT_EQ(s.keyboard->GetName(), "Piano");
    EXPECT_EQ(renamed, 1);
}

}  // namespace
