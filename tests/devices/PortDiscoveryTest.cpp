// Finding the computer's MIDI ports at start and choosing the configuration
// that fits them, over the loopback port system.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {
namespace {

// AddOutput without a kind gives a port that Discover classes as external, so the tests pass this
// one wherever they need a software synthesizer.
constexpr EMidiPortKind kSynth = EMidiPortKind::softwareSynth;

// The tests plug ports in and out of the loopback system and watch what the manager makes of them.
// Start() replaces the manager, so ports, devices and configurations fetched before it belong to a
// manager that is gone; a test must look them up again afterwards.
class Discovery : public ::testing::Test {
protected:
    Discovery() { manager->SetPortSystem(&ports); }

    // Starts as the program does, as if from a set-up saved and read again.
    CMidiDeviceConfig* Start(bool* tie = nullptr) {
        std::vector<std::uint8_t> bytes;
        manager->Write(bytes);
        // The assignment destroys the old manager, so what the start works with comes from the
        // saved bytes alone.
        manager = CMidiDeviceConfigManager::Read(bytes.data(), bytes.size());
        // The manager just read is a new object and has to be given the port system before it can
        // choose.
        manager->SetPortSystem(&ports);
        return manager->ChooseAtStart(tie);
    }
    // The names come in list order, so a comparison with the result checks the order and the
    // number of configurations too.
    std::vector<std::string> ConfigNames() const {
        std::vector<std::string> names;
        for (CMidiDeviceConfig* config : *manager->GetConfigs()) names.push_back(config->GetName());
        return names;
    }

    // Declared before the manager and so destroyed after it: the manager holds this object's
    // address for as long as it lives.
    CLoopbackMidiPortSystem ports;
    std::unique_ptr<CMidiDeviceConfigManager> manager = CMidiDeviceConfigManager::CreateEmpty();
};

TEST_F(Discovery, ClassifiesNewPortsOnceAndSkipsShortNames) {
    // Four characters are too few for a port name here: Discover makes no port of it, and FindPort
    // answers null below.
    ports.AddOutput("MIDI");
    // An output and an input of the same name become one port that has both.
    ports.AddOutput("USB Keys");
    ports.AddInput("USB Keys");
    ports.AddOutput("Soft Synth", kSynth);
    // Made before the discovery, so that the connection found in it later can only have been added
    // by Discover.
    CMidiDeviceConfig* stored = CMidiDeviceConfig::Create(manager->GetConfigs(), "Stored", false);
    manager->Discover(true);

    EXPECT_EQ(manager->FindPort("MIDI"), nullptr);
    CWindowsMidiPort* keys = manager->FindPort("USB Keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->IsDetected() && keys->IsExternal() && keys->HasInput() && keys->HasOutput());
    EXPECT_FALSE(keys->IsNew());
    // An external port is connected to a device of its name in every configuration.
    EXPECT_NE(stored->FindDeviceByOutputPortName("USB Keys"), nullptr);

    CWindowsMidiPort* soft = manager->FindPort("Soft Synth");
    ASSERT_NE(soft, nullptr);
    EXPECT_FALSE(soft->IsExternal());
    EXPECT_TRUE(soft->HasInternalDevice());
    CMidiDevice* device = soft->GetInternalDevice(*manager);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsExternal());
    ASSERT_NE(device->FindBankByNamePrefix("General MIDI"), nullptr);
    // Channels count from 0 here, so 9 is the one users know as channel 10.
    EXPECT_TRUE(device->IsDrumChannel(9));
    // Not connected until a configuration is built from the detected ports.
    EXPECT_EQ(stored->FindDeviceByOutputPortName("Soft Synth"), nullptr);

    // Once classified, a port keeps its kind; a port that went stays, undetected.
    ports.Remove("USB Keys");
    ports.AddOutput("Soft Synth", EMidiPortKind::external);
    manager->Discover(true);
    EXPECT_FALSE(manager->FindPort("USB Keys")->IsDetected());
    EXPECT_FALSE(manager->FindPort("Soft Synth")->IsExternal());
}

TEST_F(Discovery, APortSystemThatCannotListDetectsNothingAndDeletesNothing) {
    ports.AddOutput("Soft Synth", kSynth);
    manager->Discover(true);
    ports.FailListing(true);
    // The first discovery marked the port as detected, so the false below shows that a failed
    // listing clears the mark instead of leaving the earlier answer.
    manager->Discover(true);
    ASSERT_NE(manager->FindPort("Soft Synth"), nullptr);
    EXPECT_FALSE(manager->FindPort("Soft Synth")->IsDetected());
}

TEST_F(Discovery, TheFirstStartMakesTheDefaultConfigurationWithTheSynthAsDefault) {
    ports.AddOutput("USB Keys");
    ports.AddOutput("FLUID Synth:Synth input port", kSynth);
    CMidiDeviceConfig* config = Start();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetName(), "Default Configuration");
    EXPECT_EQ(manager->GetCurrentConfig(), config);
    // The external device is listed first; the software synthesizer still wins.
    EXPECT_EQ(config->GetConnections()->GetAt(0)->GetDevice()->GetName(), "USB Keys");
    CMidiDevice* synth = config->GetDefaultOutputDevice();
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->GetName(), "FLUID Synth:Synth input port");
    // The start leaves the synthesizer's port open, and open once: a second opening without a
    // close would count 2.
    EXPECT_EQ(ports.GetOpenNow("FLUID Synth:Synth input port"), 1);
    // Devices made for detected output ports get the General MIDI bank and drum channel 10.
    CMidiDevice* keys = manager->FindDevice("USB Keys");
    ASSERT_NE(keys->FindBankByNamePrefix("General MIDI"), nullptr);
    EXPECT_TRUE(keys->IsDrumChannel(9));
}

TEST_F(Discovery, AStartThatFindsTheSamePortsKeepsTheConfigurationAndTheUsersEdits) {
    ports.AddOutput("Soft Synth", kSynth);
    ports.AddOutput("GPO Player", kSynth);
    Start();
    CMidiDevice* synth = manager->FindDevice("Soft Synth");
    // The new name still begins with "General MIDI", so a search by that prefix goes on finding
    // the user's bank.
    synth->FindBankByNamePrefix("General MIDI")->SetName("General MIDI (mine)");
    synth->GetBanks()->GetFirst()->GetPrograms()->GetFirst()->SetName("My Piano");
    synth->SetDrumChannel(9, false);
    // This is the exception to the General MIDI bank given to devices of detected output ports.
    // The name decides it, as both ports here are software synthesizers.
    EXPECT_EQ(manager->FindDevice("GPO Player")->GetBanks()->GetCount(), 0) << "a GPO port gets no bank";

    CMidiDeviceConfig* config = Start();
    EXPECT_EQ(config->GetName(), "Default Configuration");
    EXPECT_EQ(ConfigNames(), std::vector<std::string>{"Default Configuration"}) << "the temporary one went";
    // Looked up anew, because the earlier pointer went with the manager that Start replaced.
    synth = manager->FindDevice("Soft Synth");
    EXPECT_EQ(synth->GetBanks()->GetFirst()->GetPrograms()->GetFirst()->GetName(), "My Piano");
    EXPECT_FALSE(synth->IsDrumChannel(9));
}

TEST_F(Discovery, AnUnpluggedPortGivesANewlyDetectedConfiguration) {
    ports.AddOutput("USB Keys");
    ports.AddOutput("Soft Synth", kSynth);
    Start();
    ports.Remove("USB Keys");
    CMidiDeviceConfig* config = Start();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetName(), "Newly Detected Configuration");
    EXPECT_EQ(manager->GetCurrentConfig(), config);
    EXPECT_EQ(config->FindDeviceByOutputPortName("USB Keys"), nullptr);
    EXPECT_NE(config->FindDeviceByOutputPortName("Soft Synth"), nullptr);

    int undetected, missingInOther, missingHere, fourth;
    // Traced: the default configuration holds USB Keys and Soft Synth, the new one Soft Synth
    // alone. USB Keys therefore counts twice, once as undetected and once as missing in the other,
    // and nothing of the new one is missing here.
    manager->FindConfig("Default Configuration")->CompareWith(*config, undetected, missingInOther, missingHere, fourth);
    EXPECT_EQ(undetected, 1);
    EXPECT_EQ(missingInOther, 1);
    EXPECT_EQ(missingHere, 0);
    EXPECT_EQ(fourth, 0);

    // A later start without a perfect match replaces it, not adds another.
    ports.Remove("Soft Synth");
    // Now neither stored configuration fits, since both want Soft Synth and neither knows Other
    // Synth.
    ports.AddOutput("Other Synth", kSynth);
    Start();
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"Default Configuration", "Newly Detected Configuration"}));
    EXPECT_NE(manager->GetCurrentConfig()->FindDeviceByOutputPortName("Other Synth"), nullptr);
}

TEST_F(Discovery, WithAutoSelectOffTheCurrentConfigurationStays) {
    ports.AddOutput("USB Keys");
    Start();
    // Start writes and reads the set-up, so this setting has to survive the saving to have its
    // effect.
    manager->SetAutoSelect(false);
    ports.Remove("USB Keys");
    EXPECT_EQ(Start()->GetName(), "Default Configuration");
    EXPECT_EQ(manager->GetConfigCount(), 1);
}

TEST_F(Discovery, TwoPerfectMatchesGiveNoneAndTheStartKeepsTheCurrentOne) {
    ports.AddOutput("Soft Synth", kSynth);
    // The copy has the same connections, so both configurations fit the one detected port exactly.
    Start()->CopyAs("Twin");
    // The current configuration is taken first when it fits: this one does not.
    manager->SetCurrentConfig(CMidiDeviceConfig::Create(manager->GetConfigs(), "Empty", false));

    CMidiDeviceConfig* temporary = manager->CreateFromDetectedPorts("Temporary Configuration", true, false);
    // Even with creation allowed the answer is null: a new configuration is made when nothing
    // fits, not when two fit equally well.
    EXPECT_EQ(manager->ChooseConfiguration(temporary, manager->GetCurrentConfig(), true), nullptr);
    // Deleted before Start writes the set-up, since the names checked at the end are those of the
    // three stored configurations only.
    temporary->Delete();

    bool tie = false;
    // Start passes no function that picks, so the tie leaves the configuration that was current
    // when the set-up was saved.
    EXPECT_EQ(Start(&tie)->GetName(), "Empty");
    EXPECT_TRUE(tie);
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"Default Configuration", "Twin", "Empty"}));
}

TEST_F(Discovery, WithoutCreateTheBestMatchWinsAndATieGivesNone) {
    ports.AddOutput("Port One", kSynth);
    ports.AddOutput("Port Two", kSynth);
    // No Discover call goes before this: building from the detected ports also brings in the ports
    // and devices that are looked up below.
    CMidiDeviceConfig* temporary = manager->CreateFromDetectedPorts("Temporary Configuration", true, false);
    CMidiDeviceConfig* a = CMidiDeviceConfig::Create(manager->GetConfigs(), "A", false);
    a->GetConnections()->Connect(manager->FindPort("Port One"), manager->FindDevice("Port One"));
    CMidiDeviceConfig* b = CMidiDeviceConfig::Create(manager->GetConfigs(), "B", false);
    b->GetConnections()->Connect(manager->FindPort("Port Two"), manager->FindDevice("Port Two"));
    EXPECT_EQ(manager->ChooseConfiguration(temporary, nullptr, false), nullptr) << "A and B each miss one port";

    CWindowsMidiPort* gone = CWindowsMidiPort::Create(manager->GetPorts(), "Gone Port");
    gone->SetHasOutput(true);
    a->GetConnections()->Connect(gone, CMidiDevice::Create(manager->GetDevices(), "Gone Device", false));
    // A now misses Port Two and also has a port that was never detected, while B only misses Port
    // One. With fewer differences B wins, and the tie is gone.
    EXPECT_EQ(manager->ChooseConfiguration(temporary, nullptr, false), b);
    EXPECT_EQ(manager->ChooseConfiguration(temporary, a, false), b) << "the preferred one does not fit";
    // With creation on, the best match is not enough. Neither A nor B fits in full, so a new
    // configuration is made where the call above gave B.
    EXPECT_EQ(manager->ChooseConfiguration(temporary, a, true)->GetName(), "Newly Detected Configuration");
}

TEST_F(Discovery, PortFailuresSayWhatHappened) {
    ports.AddOutput("Busy Synth", kSynth);
    ports.AddOutput("Broken Synth", kSynth);
    ports.AddInput("Broken Synth");
    ports.AddInput("Keys In");
    manager->Discover(true);
    // The last argument marks the failure as a busy port, which gets its own message instead of
    // the reason text given here.
    ports.FailOpen("Busy Synth", "Device or resource busy", true);
    ports.FailOpen("Broken Synth", "cannot connect");
    ports.FailOpen("Keys In", "cannot connect");

    std::string message;
    // The flag works both ways: true lets a failure write its message, and the call that wrote one
    // sets it to false, so that later failures in the same chain stay silent.
    bool show = true;
    EXPECT_FALSE(manager->FindPort("Busy Synth")->Open(ports, false, true, false, show, &message));
    EXPECT_EQ(message, CWindowsMidiPort::BusyMessage("Busy Synth"));
    EXPECT_NE(message.find("in use by another program"), std::string::npos);
    EXPECT_FALSE(show);

    message.clear();
    show = true;
    EXPECT_FALSE(manager->FindPort("Broken Synth")->Open(ports, false, true, false, show, &message));
    EXPECT_EQ(message, "Error opening MIDI output device: Broken Synth: cannot connect");
    // One chain of calls says one thing.
    message.clear();
    // The flag is still false from the Broken Synth failure, so this one leaves the message empty.
    EXPECT_FALSE(manager->FindPort("Keys In")->OpenInput(ports, {}, false, show, &message));
    EXPECT_EQ(message, "");

    // The input of a port with output says nothing more; one without output does.
    show = true;
    EXPECT_FALSE(manager->FindPort("Broken Synth")->OpenInput(ports, {}, false, show, &message));
    EXPECT_EQ(message, "");
    // Set again so that this check does not depend on what the silent failure above did to the
    // flag.
    show = true;
    EXPECT_FALSE(manager->FindPort("Keys In")->OpenInput(ports, {}, false, show, &message));
    EXPECT_EQ(message, "Error opening MIDI input device: Keys In: cannot connect");
}

TEST_F(Discovery, AnOpenInputHandsOnWhatArrives) {
    ports.AddInput("Keys In");
    manager->Discover(true);
    std::vector<std::vector<unsigned char>> received;
    bool show = false;
    CWindowsMidiPort* port = manager->FindPort("Keys In");
    // The bytes are copied into a vector of their own during the call, so the test needs nothing
    // of the sender's buffer afterwards.
    ASSERT_TRUE(port->OpenInput(
        ports, [&](const unsigned char* bytes, std::size_t count) { received.emplace_back(bytes, bytes + count); },
        false, show));
    // Feed answers how many open inputs took the message: one here, and none after the close.
    EXPECT_EQ(ports.Feed("Keys In", {0x90, 60, 100}), 1);
    // The handler refers to a local vector that ends with this test body, before the fixture's
    // manager does, so the port must not stay open with it.
    port->Close();
    EXPECT_EQ(ports.Feed("Keys In", {0x80, 60, 0}), 0);
    EXPECT_EQ(received, (std::vector<std::vector<unsigned char>>{{0x90, 60, 100}}));
    EXPECT_EQ(ports.GetOpenNow("Keys In"), 0);
}

}  // namespace
}  // namespace KE
