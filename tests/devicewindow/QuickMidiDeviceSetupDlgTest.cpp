/*
 * Runs the quick MIDI set-up dialog over a configuration with two devices, each connected to its
 * own port. The service callbacks answer in place of the running program: they map an input key to
 * a port, count resends, report a stopped sequencer and rename a device without asking. The tests
 * act through the device list, played notes, OK and Cancel, then read the configuration or the
 * dialog's labels.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <memory>

#include "app/devicewindow/QuickMidiDeviceSetupDlg.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::CQuickMidiDeviceSetupDlg;

// Two output devices and two keyboards, each on a port of its own.
struct SQuickSetUp {
    // Declared first and so destroyed last, after the callbacks in services that hand out its
    // ports.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CWindowsMidiPort* portA = nullptr;
    KE::CWindowsMidiPort* portB = nullptr;
    KE::CMidiDevice* synthA = nullptr;
    KE::CMidiDevice* synthB = nullptr;
    CQuickMidiDeviceSetupDlg::SServices services;
    int resent = 0;

    // The flags are set before the port joins the list. The pointer Add gives back is the one
    // returned, so callers hold the list's own entry.
    KE::CWindowsMidiPort* Port(const char* name, bool in) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name);
        port->SetHasOutput(true);
        port->SetHasInput(in);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(true);
        return manager->GetPorts()->Add(port);
    }
    // Connects through config, so the constructor has to create the configuration, and the port
    // passed in, before calling this.
    KE::CMidiDevice* Device(const char* name, KE::CWindowsMidiPort* port) {
        KE::CMidiDevice* device = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetExternal(true);
        device->SetHasOutput(true);
        device->SetHasInput(true);
        config->GetConnections()->Connect(port, device);
        return device;
    }
    SQuickSetUp() {
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        portA = Port("Port A", true);
        portB = Port("Port B", true);
        synthA = Device("Synth A", portA);
        synthB = Device("Synth B", portB);
        config->SetDefaultOutputDevice(synthA);
        manager->SetCurrentConfig(config);
        // Key 1 stands for port A and key 2 for port B; another key has no port. The callback
        // captures this, so the struct has to stay where it is while a dialog uses it.
        services.inputPortOf = [this](WPARAM key) { return key == 1 ? portA : key == 2 ? portB : nullptr; };
        services.resendPlayAlong = [this] { ++resent; };
        services.isSequencerRunning = [] { return false; };
        services.renameDevice = [](KE::CMidiDevice* device) {
            device->SetName(device->GetName() + " (mine)");
            return true;
        };
    }
};

TEST(QuickMidiDeviceSetupDlg, CancelPutsTheEarlierDefaultDeviceBack) {
    SQuickSetUp s;
    CQuickMidiDeviceSetupDlg dialog(*s.config, s.services);
    ASSERT_EQ(dialog.DeviceCombo()->count(), 2);
    EXPECT_EQ(dialog.SelectedDevice(), s.synthA);
    // Emitting the signal acts as a user's pick without moving the list's own index. The pick goes
    // into the configuration at once, which is why Cancel has something to put back.
    dialog.DeviceCombo()->activated(1);
    EXPECT_EQ(s.config->GetStoredDefaultOutputDevice(), s.synthB);
    dialog.reject();
    EXPECT_EQ(s.config->GetStoredDefaultOutputDevice(), s.synthA);
    // The pick and the Cancel together cause one resend, not two.
    EXPECT_EQ(s.resent, 1);
}

TEST(QuickMidiDeviceSetupDlg, PlayedKeysNameTheRecordingDeviceAndRenamesFollow) {
    SQuickSetUp s;
    CQuickMidiDeviceSetupDlg dialog(*s.config, s.services);
    // 0x90 is a note-on, here for note 60 at velocity 90. Key 1 leads to port A, and the
    // connection from there to Synth A.
    dialog.OnMidiNote(0, 1, 0x90, 0, 60, 90);
    EXPECT_EQ(dialog.RecordingName()->text(), "Synth A");
    EXPECT_TRUE(dialog.RecordingLightOn());
    // 0x80 is the matching note-off, which puts the light out.
    dialog.OnMidiNote(0, 1, 0x80, 0, 60, 0);
    EXPECT_FALSE(dialog.RecordingLightOn());
    dialog.OnMidiNote(0, 2, 0x90, 0, 62, 90);  // a second keyboard takes over
    EXPECT_EQ(dialog.RecordingName()->text(), "Synth B");
    // Synth B is now both the playback choice and the last device played, so one rename has to
    // reach the list entry and the recording label.
    dialog.DeviceCombo()->setCurrentIndex(1);
    dialog.OnRenamePlayback();
    EXPECT_EQ(dialog.DeviceCombo()->itemText(1), "Synth B (mine)");
    EXPECT_EQ(dialog.RecordingName()->text(), "Synth B (mine)");
    // Without a device OK asks for one.
    CX::CScriptedPrompt prompt;
    // Index -1 leaves no device chosen, so OK has to raise exactly one prompt.
    dialog.DeviceCombo()->setCurrentIndex(-1);
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CQuickMidiDeviceSetupDlg::kChooseDevice);
}

}  // namespace
