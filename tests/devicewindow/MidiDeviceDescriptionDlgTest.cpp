/*
 * Takes a device through a description file and back: export from a configuration, import onto a
 * port, removal from the file, and the quick import that skips the trees. SDescriptionSetUp offers
 * a device with a filled bank and a second, unused port, and its Export method writes the file
 * that most tests then read. The main dialog works on a pair, one item chosen in the
 * configuration's tree and one in the file's tree, and OnAction either transfers or explains
 * through a prompt why the pair does not fit. Device names must be unique, so the tests rename the
 * original before importing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

#include "app/devicewindow/MidiDeviceDescriptionDlg.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/devicewindow/PortForImportedDeviceDlg.h"
#include "app/devicewindow/QuickImportDeviceDlg.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::CMidiDeviceDescriptionDlg;
using Dlg = CX::CMidiDeviceDescriptionDlg;

// A synthesizer with a General MIDI bank on one port, and a free port.
struct SDescriptionSetUp {
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDevice* synth = nullptr;
    KE::CWindowsMidiPort* freePort = nullptr;
    // The path is built from the folder while the members are initialised, so the folder has to be
    // declared before it. The folder and the file in it vanish with the fixture.
    QTemporaryDir folder;
    QString path = folder.filePath("devices.mdd");

    KE::CWindowsMidiPort* Port(const char* name) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name);
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(true);
        return manager->GetPorts()->Add(port);
    }
    SDescriptionSetUp() {
        KE::CWindowsMidiPort* port = Port("USB MIDI");
        // This port stays unconnected and is the second in the list, which is why the port
        // dialog's row 1 is expected to be this one.
        freePort = Port("Second MIDI");
        synth = KE::CMidiDevice::Create(manager->GetDevices(), "Sound Module", false);
        synth->SetExternal(true);
        synth->SetHasOutput(true);
        // The filled bank gives the export something below the device to carry, and its first name
        // is checked after the round trip.
        synth->AddBank(0, "GM")->FillGeneralMidi();
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        config->GetConnections()->Connect(port, synth);
        manager->SetCurrentConfig(config);
    }
    // Exports the synthesizer under a new manufacturer.
    void Export() {
        // The third argument chooses the direction: false exports from the configuration to the
        // file, true imports from the file.
        Dlg dialog(path, false, false, *config, nullptr);
        // Stands in for the question that the entry for a new manufacturer brings up, so the
        // export runs without a nested dialog.
        dialog.askManufacturer = [] { return QStringLiteral("Acme"); };
        dialog.ConfigTree()->setCurrentItem(dialog.FindItem(dialog.ConfigTree(), Dlg::kDevice, "Sound Module"));
        dialog.FileTree()->setCurrentItem(
            dialog.FindItem(dialog.FileTree(), Dlg::kNewManufacturer, "New Manufacturer"));
        // A failed ASSERT leaves this method but not the calling test, which is why the import
        // test checks for the file itself.
        ASSERT_TRUE(dialog.ActionButton()->isEnabled());
        dialog.OnAction();
    }
};

TEST(MidiDeviceDescriptionDlg, ExportWritesADeviceThatImportBringsBackOntoAPort) {
    SDescriptionSetUp s;
    s.Export();
    ASSERT_TRUE(QFile::exists(s.path));
    CX::CScriptedPrompt prompt;
    Dlg dialog(s.path, false, true, *s.config, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Import MIDI Device Description");
    // Removing entries and saving under another name change the file, so an import hides both
    // buttons.
    EXPECT_TRUE(dialog.RemoveButton()->isHidden());
    EXPECT_TRUE(dialog.SaveAsButton()->isHidden());
    EXPECT_NE(dialog.FindItem(dialog.FileTree(), Dlg::kManufacturer, "Acme"), nullptr);
    QTreeWidgetItem* described = dialog.FindItem(dialog.FileTree(), Dlg::kDeviceDescription, "Sound Module");
    ASSERT_NE(described, nullptr);
    // Its name is taken by the device it came from.
    dialog.ConfigTree()->setCurrentItem(dialog.FindItem(dialog.ConfigTree(), Dlg::kPort, "Second MIDI"));
    dialog.FileTree()->setCurrentItem(described);
    dialog.OnAction();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, Dlg::kNameTaken);
    // Renaming the original frees the name. Both selections are still in place, so the same action
    // can simply be repeated.
    s.synth->SetName("Old Module");
    dialog.OnAction();
    KE::CMidiDevice* imported = s.manager->FindDevice("Sound Module");
    ASSERT_NE(imported, nullptr);
    // The fixture sets no default output device, and after the import the new device holds that
    // place.
    EXPECT_EQ(s.config->GetStoredDefaultOutputDevice(), imported);
    EXPECT_NE(s.config->GetConnections()->FindOutputConnectionOfDevice(imported), nullptr);
    EXPECT_EQ(imported->GetBanks()->GetCount(), 1);
    // The new device is chosen in the rebuilt tree, and a bank shows its names.
    ASSERT_NE(dialog.ConfigTree()->currentItem(), nullptr);
    EXPECT_EQ(dialog.ConfigTree()->currentItem()->text(0), "Sound Module");
    dialog.FileTree()->setCurrentItem(dialog.FindItem(dialog.FileTree(), Dlg::kBankDescription, "GM"));
    EXPECT_EQ(dialog.Patches()->GetPatchName(0), "Acoustic Grand Piano");
}

TEST(MidiDeviceDescriptionDlg, RefusesPairsThatDoNotFitAndRemovesFromTheFile) {
    SDescriptionSetUp s;
    s.Export();
    CX::CScriptedPrompt prompt;
    Dlg dialog(s.path, false, false, *s.config, nullptr);
    dialog.ConfigTree()->setCurrentItem(dialog.FindItem(dialog.ConfigTree(), Dlg::kBank, "GM"));
    dialog.FileTree()->setCurrentItem(dialog.FindItem(dialog.FileTree(), Dlg::kManufacturer, "Acme"));
    EXPECT_FALSE(dialog.ActionButton()->isEnabled());
    // OnAction is called although the button is off. It checks the pair again itself and answers
    // with a message: a bank needs a device to go to, not a manufacturer.
    dialog.OnAction();
    dialog.ConfigTree()->setCurrentItem(dialog.FindItem(dialog.ConfigTree(), Dlg::kPort, "USB MIDI"));
    // The file's side still has the manufacturer selected; only the configuration's side changed
    // to a port, which is nothing that can be exported.
    dialog.OnAction();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, Dlg::kExportBankToWhichDevice);
    EXPECT_EQ(prompt.Prompts()[1].text, Dlg::kExportWhat);
    dialog.FileTree()->setCurrentItem(dialog.FindItem(dialog.FileTree(), Dlg::kDeviceDescription, "Sound Module"));
    ASSERT_TRUE(dialog.RemoveButton()->isEnabled());
    dialog.OnRemove();
    // A second dialog reads the file afresh, which shows that the removal reached the disk without
    // a separate save. The manufacturer stays even though its only device is gone.
    Dlg reread(s.path, false, false, *s.config, nullptr);
    EXPECT_EQ(reread.FindItem(reread.FileTree(), Dlg::kDeviceDescription, "Sound Module"), nullptr);
    EXPECT_NE(reread.FindItem(reread.FileTree(), Dlg::kManufacturer, "Acme"), nullptr);
}

TEST(MidiDeviceDescriptionDlg, ADamagedFileIsRefusedWithItsMessage) {
    SDescriptionSetUp s;
    QFile damaged(s.path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, '\0'));
    damaged.close();
    // The file is read while the dialog is being constructed, so the prompt has to be in place
    // before that.
    CX::CScriptedPrompt prompt;
    Dlg dialog(s.path, false, true, *s.config, nullptr);
    // A failed read still leaves a usable dialog object. IsRead is how a caller learns of it, and
    // the action stays disabled.
    EXPECT_FALSE(dialog.IsRead());
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    // The message, then why the file could not be read.
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith(QString::fromUtf8(Dlg::kReadFailed)))
        << prompt.Prompts()[0].text.toStdString();
    EXPECT_FALSE(dialog.ActionButton()->isEnabled());
}

}  // namespace

namespace {

TEST(PortForImportedDeviceDlg, OffersOutputPortsAndWantsOne) {
    SDescriptionSetUp s;
    CX::CScriptedPrompt prompt;
    CX::CPortForImportedDeviceDlg dialog(*s.config, nullptr);
    // Both ports have an output, and the one already in use is offered as well.
    ASSERT_EQ(dialog.List()->count(), 2);
    // Accepting without a choice brings up the message and keeps waiting for one; the second
    // accept, with a row chosen, delivers the port.
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CX::CPortForImportedDeviceDlg::kChoosePort);
    dialog.List()->setCurrentRow(1);
    dialog.accept();
    EXPECT_EQ(dialog.Port(), s.freePort);
}

}  // namespace

namespace {

TEST(QuickImportDeviceDlg, ImportsTheChosenModelOntoThePortTheUserPicks) {
    SDescriptionSetUp s;
    s.Export();
    CX::CScriptedPrompt prompt;
    CX::CQuickImportDeviceDlg taken(s.path, false, *s.config, s.synth);
    ASSERT_TRUE(taken.IsRead());
    ASSERT_EQ(taken.List()->count(), 1);
    // The list is flat, with manufacturer and model joined into one text, unlike the trees of the
    // full dialog.
    EXPECT_EQ(taken.List()->item(0)->text(), "Acme: Sound Module");
    // The two accepts show the order of the checks: first that a model is chosen, then that its
    // name is free in the configuration.
    taken.accept();
    taken.List()->setCurrentRow(0);
    taken.accept();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, CX::CQuickImportDeviceDlg::kChooseModel);
    EXPECT_EQ(prompt.Prompts()[1].text, CX::CQuickImportDeviceDlg::kNameTaken);
    s.synth->SetName("Old Module");
    CX::CQuickImportDeviceDlg dialog(s.path, false, *s.config, s.synth);
    // Replaces the port dialog and ignores the port it is handed, so the import has to follow the
    // answer. The closing message names Second MIDI and confirms it.
    dialog.askPort = [&](KE::CWindowsMidiPort*) { return s.freePort; };
    dialog.List()->setCurrentRow(0);
    dialog.accept();
    ASSERT_NE(dialog.Imported(), nullptr);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Prompts().back().text,
              "Device 'Sound Module' has been successfully imported and connected to Windows MIDI port 'Second MIDI'");
}

}  // namespace
