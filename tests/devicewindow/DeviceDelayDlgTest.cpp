/*
 * Tests how a device's hardware delay is measured from taps and how the dialog stores it. The
 * first test feeds send times and tap times straight to the calculation. The others drive a whole
 * dialog through injected services for clock, test start, sequencer state and beep, so no real
 * time passes and no sound is needed. While the dialog is open the chosen device's delay is set to
 * 0, and it gets a value again through a verify run, a switch to another device or a cancel.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "app/devicewindow/DeviceDelayDlg.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace {

using CX::CDeviceDelayDlg;
using Times = std::array<qint64, CDeviceDelayDlg::kKeyCount>;

// Notes sent every `gap` ms from 1000 on.
Times SentEvery(qint64 gap) {
    // With a gap of 700, note 0 is at 1000, note 10 at 8000 and note 12 at 9400.
    Times sent{};
    for (int i = 0; i < CDeviceDelayDlg::kKeyCount; ++i) sent[size_t(i)] = 1000 + gap * i;
    return sent;
}

TEST(DeviceDelayDlg, DelayComesFromTheLastThreeTapsNearTheirNotes) {
    struct SCase {
        const char* what;
        Times sent;
        std::vector<qint64> taps;
        bool found;
        int delay;
        bool noDelay;
    };
    const Times sent = SentEvery(700);
    // Taps for the given note indexes, each shifted by the same offset; a negative offset puts the
    // tap before its note.
    auto tapsAt = [&](std::initializer_list<int> keys, qint64 offset) {
        std::vector<qint64> taps;
        for (int k : keys) taps.push_back(sent[size_t(k)] + offset);
        return taps;
    };
    // Four early taps at 300 and three last ones at 100. The expected 100 shows that the early
    // ones are left out; an average over all seven would be about 214.
    std::vector<qint64> mixed = tapsAt({0, 1, 2, 3}, 300);
    for (qint64 t : tapsAt({10, 11, 12}, 100)) mixed.push_back(t);
    // Notes 400 ms apart: a tap 520 ms after one is 120 ms after the next.
    const Times close = SentEvery(400);
    // Note 11 is at 5400, so the tap is at 5920. Note 12 is at 5800, which is nearer, and the
    // delay is 120 and not 520.
    std::vector<qint64> late = {close[11] + 520};
    const SCase cases[] = {
        {"every note 120 late", sent, tapsAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 120), true, 120, false},
        {"only the last three tapped", sent, tapsAt({10, 11, 12}, 120), true, 120, false},
        {"earlier taps do not count", sent, mixed, true, 100, false},
        {"taps before the notes", sent, tapsAt({10, 11, 12}, -50), true, 0, true},
        {"a late tap answers the next note", close, late, true, 120, false},
        {"no tap near any note", sent, {}, false, 77, false},
    };
    for (const SCase& c : cases) {
        // 77 is a marker: when no tap fits, the function returns false and must leave the delay as
        // it was.
        int delay = 77;
        bool noDelay = false;
        EXPECT_EQ(CDeviceDelayDlg::ComputeDelay(c.sent, c.taps, delay, noDelay), c.found) << c.what;
        EXPECT_EQ(delay, c.delay) << c.what;
        EXPECT_EQ(noDelay, c.noDelay) << c.what;
    }
}

// Two synthesizers on detected output ports, and a device on a port that is gone.
struct SDelaySetUp {
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    KE::CMidiDeviceConfig* config = nullptr;
    KE::CMidiDevice* first = nullptr;
    KE::CMidiDevice* second = nullptr;
    qint64 time = 0;
    int started = 0;
    int beeps = 0;
    // The lambdas stored here capture this fixture, so it must stay in place and outlive any
    // dialog that uses them.
    CDeviceDelayDlg::SServices services;

    // Needs config to be set already, since it connects the new port and device there.
    KE::CMidiDevice* Connected(const char* port, const char* name, bool detected) {
        KE::CWindowsMidiPort* p = KE::CWindowsMidiPort::Create(nullptr, port);
        p->SetHasOutput(true);
        p->SetDetected(detected);
        p->SetNew(false);
        p->SetExternal(true);
        manager->GetPorts()->Add(p);
        KE::CMidiDevice* d = KE::CMidiDevice::Create(manager->GetDevices(), name, false);
        d->SetExternal(true);
        d->SetHasOutput(true);
        config->GetConnections()->Connect(p, d);
        return d;
    }
    SDelaySetUp() {
        config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        first = Connected("Port A", "Synth A", true);
        second = Connected("Port B", "Synth B", true);
        Connected("Port C", "Gone", false);
        // Two different delays, so a mix-up between the devices would show.
        first->SetHardwareDelay(40);
        second->SetHardwareDelay(70);
        config->SetDefaultOutputDevice(first);
        manager->SetCurrentConfig(config);
        services.clock = [this] { return time; };
        // Counts the runs and reports success, as the raised count is above 0.
        services.startTest = [this](KE::CMidiDevice*) { return ++started > 0; };
        services.isSequencerRunning = [] { return false; };
        services.beep = [this] { ++beeps; };
    }
};

TEST(DeviceDelayDlg, TapRunOnAScriptedClockProposesTheDelay) {
    SDelaySetUp s;
    // With no device given, the dialog opens on the default output device. The device on the
    // undetected port is not offered, so the combo has two entries.
    CDeviceDelayDlg dialog(*s.config, nullptr, s.services);
    ASSERT_EQ(dialog.DeviceCombo()->count(), 2);
    EXPECT_EQ(dialog.Device(), s.first);
    EXPECT_EQ(dialog.DelayEdit()->text(), "40");
    EXPECT_EQ(s.first->GetHardwareDelay(), 0);  // measured from nothing
    dialog.OnTap();
    ASSERT_TRUE(dialog.IsTesting());
    // Thirteen notes 700 ms apart. The clock is moved before each call, so each tap lands 120 ms
    // after its note.
    for (int key = 60; key <= 72; ++key) {
        s.time = 1000 + (key - 60) * 700;
        dialog.OnMidiNote(1, 0, 0x90, 0, key, 100);
        s.time += 120;
        EXPECT_TRUE(dialog.OnTestKey(Qt::Key_Insert));
    }
    EXPECT_FALSE(dialog.OnTestKey(Qt::Key_Space));
    dialog.OnBeat();  // a tap run is heard, not beeped
    EXPECT_EQ(s.beeps, 0);
    // The taps are turned into a proposed delay when the run ends.
    dialog.OnTestEnded();
    EXPECT_EQ(dialog.Delay(), 120);
    EXPECT_EQ(dialog.DelayEdit()->text(), "120");
    EXPECT_TRUE(dialog.NoDelayLabel()->isHidden());
    // A value past the range is refused before a verify run.
    CX::CScriptedPrompt prompt;
    dialog.DelayEdit()->setText("600");
    dialog.OnVerify();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer between 0 and 500.");
    // The count stays at 1, so the refused value started no run.
    EXPECT_EQ(s.started, 1);
    // The verify run plays with the delay and beeps on each beat.
    dialog.DelayEdit()->setText("110");
    // Verifying writes the edited delay to the device first, so the run is heard with it.
    dialog.OnVerify();
    EXPECT_EQ(s.started, 2);
    EXPECT_EQ(s.first->GetHardwareDelay(), 110);
    dialog.OnBeat();
    dialog.OnBeat();
    EXPECT_EQ(s.beeps, 2);
    dialog.OnTestEnded();
    dialog.OnAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.first->GetHardwareDelay(), 110);
}

TEST(DeviceDelayDlg, CancelAndSwitchingKeepEveryDevicesEarlierDelay) {
    SDelaySetUp s;
    {
        CDeviceDelayDlg dialog(*s.config, s.first, s.services);
        dialog.DeviceCombo()->setCurrentIndex(1);
        // In Qt, setCurrentIndex does not emit activated, which stands for a choice by the user,
        // so the test emits it by hand.
        dialog.DeviceCombo()->activated(1);
        // Switching gives the first device its 40 back and sets the second to 0 for measuring,
        // while the edit still shows the second's earlier 70.
        EXPECT_EQ(s.first->GetHardwareDelay(), 40);
        EXPECT_EQ(s.second->GetHardwareDelay(), 0);
        EXPECT_EQ(s.config->GetStoredDefaultOutputDevice(), s.second);
        EXPECT_EQ(dialog.DelayEdit()->text(), "70");
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(s.second->GetHardwareDelay(), 70);
        // Switching had also changed the stored default output device; cancelling puts that back
        // too.
        EXPECT_EQ(s.config->GetStoredDefaultOutputDevice(), s.first);
    }
    // Checked again after the dialog is destroyed, so its destructor must not disturb the restored
    // values.
    EXPECT_EQ(s.first->GetHardwareDelay(), 40);
    EXPECT_EQ(s.second->GetHardwareDelay(), 70);
}

}  // namespace
