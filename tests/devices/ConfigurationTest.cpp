// Configurations as data: connecting devices to ports, moving connections,
// binding the devices' output connections, the default output device, the
// metronome and play-along sounds, copies, and ports that go away.
#include <gtest/gtest.h>

#include "SetupFixture.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"

namespace KE {
namespace {

// The tests change one configuration through its list of connections and read the result back from
// both the port's side and the device's side, so the two views have to agree. The inherited
// fixture supplies the manager, the configuration, two connected devices and a fake port system
// that records what is sent; it is built anew for each test.
class Configurations : public test::SetupFixture {
protected:
    CListMidiDeviceConnection* Connections() { return config->GetConnections(); }
};

TEST_F(Configurations, ConnectingReplacesTheSameSideAndTheUnassignedEntry) {
    CWindowsMidiPort* input = test::AddPort(*manager, "Keys In", true, false);
    CWindowsMidiPort* outC = test::AddPort(*manager, "Port C", false, true);
    CMidiDevice* keys = AddDevice("Keys");
    // Connecting to no port creates the unassigned entry, which the first real connection then has
    // to remove.
    Connections()->Connect(nullptr, keys);
    Connections()->Connect(input, keys);
    // The input-only port and Port A serve different sides of the device, so this second
    // connection must leave the first in place.
    Connections()->Connect(portA, keys);
    EXPECT_FALSE(Connections()->FindConnectionOfPort(input, true, true) == nullptr);
    EXPECT_EQ(keys->GetOutputConnection(), Connections()->FindOutputConnectionOfDevice(keys));

    CMidiDeviceConnection* made = Connections()->Connect(outC, keys);
    // The whole list is walked because an outdated entry would not show through the device's own
    // output connection. What may remain is "Keys In" for input and "Port C" for output, hence 2.
    int ofKeys = 0;
    for (CMidiDeviceConnection* c : *Connections())
        if (c->GetDevice() == keys) {
            ++ofKeys;
            EXPECT_FALSE(c->HasNoPort()) << "the unassigned entry goes";
            EXPECT_NE(c->GetPort(), portA) << "the other output port goes";
        }
    EXPECT_EQ(ofKeys, 2) << "the input-only port stays";
    EXPECT_EQ(keys->GetOutputConnection(), made);
    EXPECT_EQ(config->FindOutputPortOfDevice(keys), outC);
    EXPECT_EQ(config->FindInputPortOfDevice(keys), input);
    EXPECT_EQ(config->FindDeviceByOutputPortName("Port C"), keys);
    EXPECT_TRUE(Connections()->AreDeviceSidesConnected(keys));
}

TEST_F(Configurations, ConnectionsMoveAmongThoseOfTheirPort) {
    // A: Synth on Port A; B: Other on Port B; C: Third on Port A.
    CMidiDevice* third = AddDevice("Third");
    CMidiDeviceConnection* c = Connections()->Connect(portA, third);
    CMidiDeviceConnection* a = Connections()->GetAt(0);
    CMidiDeviceConnection* b = Connections()->GetAt(1);
    // The list starts as a, b, c. Only connections of the same port trade places, so b has no
    // partner, a is already the first on Port A and c already the last there.
    EXPECT_FALSE(Connections()->MoveConnection(b, true)) << "the only connection of its port";
    EXPECT_FALSE(Connections()->MoveConnection(a, true));
    EXPECT_FALSE(Connections()->MoveConnection(c, false));
    // c goes directly before a, the previous connection on Port A, and so passes b of Port B on
    // the way: a, b, c becomes c, a, b.
    EXPECT_TRUE(Connections()->MoveConnection(c, true));
    EXPECT_EQ(Connections()->Elements(), (std::vector<CMidiDeviceConnection*>{c, a, b}));
    // Down: just after the next connection of its port, before the others.
    EXPECT_TRUE(Connections()->MoveConnection(c, false));
    EXPECT_EQ(Connections()->Elements(), (std::vector<CMidiDeviceConnection*>{a, c, b}));
    // A connection without a port has no group to move within, so it is refused as well.
    CMidiDeviceConnection* loose = Connections()->Connect(nullptr, AddDevice("Loose"));
    EXPECT_FALSE(Connections()->MoveConnection(loose, true));
}

TEST_F(Configurations, BindingKeepsTheOutputPortsConnection) {
    CWindowsMidiPort* input = test::AddPort(*manager, "Keys In", true, false);
    // Fetched before the input connection is added, so the later check shows that binding kept
    // this very connection and did not switch to the newer one.
    CMidiDeviceConnection* out = Connections()->FindOutputConnectionOfDevice(synth);
    Connections()->Connect(input, synth);
    // Channel 4 gets leftovers of an earlier run: an owner state and bank 7 as the last one sent.
    // Binding must wipe both; the -1 afterwards equals no bank value, so no later bank can be
    // mistaken for one already sent.
    synth->SetChannelOwner(nullptr, 4, kChannelPlayAlong);
    synth->SetLastBankSent(7, 4);
    config->BindDevices();
    EXPECT_EQ(synth->GetOutputConnection(), out);
    EXPECT_EQ(synth->GetChannelState(4), kChannelFree);
    EXPECT_EQ(synth->GetLastBankSent(4), -1);
}

TEST_F(Configurations, TheSoftwareSynthesizerWinsTheDefault) {
    CWindowsMidiPort* fluid = test::AddPort(*manager, "FLUID Synth", false, true, false);
    ports = test::FakePortSystem({"Port A", "Port B", "FLUID Synth"});
    CMidiDevice* gm = AddDevice("FluidSynth");
    // Being not external is what lets this device win, although it was connected after the two
    // others.
    gm->SetExternal(false);
    Connections()->Connect(fluid, gm);
    config->OpenPorts(false, &ports);
    EXPECT_EQ(config->GetDefaultOutputDevice(), gm);
    EXPECT_EQ(config->GetMetronomeDevice(), gm);
    EXPECT_EQ(config->GetMetronomeChannel(), 9);
    // The argument names a device to leave out, so the choice falls to the next candidate even
    // though gm is still connected.
    EXPECT_EQ(config->ChooseDefaultOutputDevice(gm), synth) << "the first external device otherwise";
    // A port that does not open is passed by.
    ports.busy = "FLUID Synth";
    // OpenPorts has opened this port already; it must be closed so that the choice has to open it
    // again and meets the busy port.
    fluid->Close();
    EXPECT_EQ(config->ChooseDefaultOutputDevice(nullptr), synth);
}

TEST_F(Configurations, ANewDefaultTakesTheMetronomeOnlyFromTheOldDefault) {
    config->SetDefaultOutputDevice(synth);
    EXPECT_EQ(config->GetMetronomeDevice(), synth) << "unset: it follows";
    // ... with the metronome's own channel and pitches, not cleared ones.
    EXPECT_EQ(config->GetMetronomeChannel(), 9);
    config->SetDefaultOutputDevice(other);
    EXPECT_EQ(config->GetMetronomeDevice(), other) << "on the old default: it follows";
    EXPECT_EQ(synth->GetReassignPolicy(), 2);
    // The metronome now sits on synth while the default is other. Making synth the default leaves
    // it there, and because it is then on the default once more, the next change to other takes it
    // along.
    config->SetMetronomeDefaults(synth);
    config->SetDefaultOutputDevice(synth);
    EXPECT_EQ(config->GetMetronomeDevice(), synth);
    config->SetDefaultOutputDevice(other);
    EXPECT_EQ(config->GetMetronomeDevice(), other);
    // Set on synth while other is the default, the metronome is independent of the default, so the
    // change from other to third must not move it.
    config->SetMetronome(synth, 3, 1, 2, 3, 4, 5, 6, 7);
    CMidiDevice* third = AddDevice("Third");
    config->SetDefaultOutputDevice(third);
    EXPECT_EQ(config->GetMetronomeDevice(), synth) << "elsewhere: it stays";
}

TEST_F(Configurations, CopyAsDropsUndetectedPortsAndEnablesEveryChannel) {
    CWindowsMidiPort* gone = test::AddPort(*manager, "Gone", false, true);
    gone->SetDetected(false);
    CMidiDevice* lost = AddDevice("Lost");
    Connections()->Connect(gone, lost);
    CMidiDevice* loose = AddDevice("Loose");
    Connections()->Connect(nullptr, loose);
    Connections()->GetAt(0)->SetChannelEnabled(5, false);
    // This also puts the still unset metronome on synth. With default, metronome and play-along
    // all set in the source, the null pointers in the copy show that they were left out and not
    // merely never set.
    config->SetDefaultOutputDevice(synth);
    config->SetPlayAlong(other, 2, 0, 0, false);

    CMidiDeviceConfig* copy = config->CopyAs("Copy");
    EXPECT_EQ(copy->GetParent(), manager->GetConfigs());
    // Of the four connections, those of synth, other and Loose are copied and the one on the
    // undetected port is not. Loose stays because having no port is different from having one that
    // is gone.
    ASSERT_EQ(copy->GetConnections()->GetCount(), 3);
    EXPECT_EQ(copy->FindDevice("Lost"), nullptr);
    EXPECT_NE(copy->FindDevice("Loose"), nullptr);
    EXPECT_TRUE(copy->GetConnections()->GetAt(0)->IsChannelEnabled(5));
    EXPECT_EQ(copy->GetStoredDefaultOutputDevice(), nullptr);
    EXPECT_EQ(copy->GetPlayAlongDevice(), nullptr);
    EXPECT_EQ(copy->GetMetronomeDevice(), nullptr);
}

TEST_F(Configurations, PlayAlongOnAnAutomaticDrumChannelTakesTheFirstEvenWhenBusy) {
    // The text counts channels from 1, so these are the indexes 9 and 10. Index 9 is then disabled
    // on the connection and index 10 marked as taken, which leaves 10 as the only enabled drum
    // channel, and a busy one.
    synth->ParseDrumChannels("10,11");
    CMidiDeviceConnection* c = Connections()->FindOutputConnectionOfDevice(synth);
    c->SetChannelEnabled(9, false);
    synth->SetChannelOwner(nullptr, 10, kChannelFixed);
    config->OpenOutputPort(*synth);
    // Channel 16 lies beyond the indexes 0 to 15 and asks for an automatic choice; the last
    // argument makes it a drum channel.
    config->SetPlayAlong(synth, 16, 0, 12, true);
    ports.sent["Port A"].clear();
    EXPECT_TRUE(config->PreparePlayAlong(false));
    EXPECT_EQ(synth->GetChannelState(10), kChannelPlayAlong);
    // 0xBA is a controller message on channel index 10 and 0xCA a program change there: bank 0
    // goes out as controllers 0 and 32, followed by program 12.
    EXPECT_EQ(ports.sent["Port A"], (std::vector<test::Message>{{0xBA, 0, 0}, {0xBA, 32, 0}, {0xCA, 12}}));
    // The run points live input at the channel it found.
    EXPECT_EQ(config->GetPreparedPlayAlongPort(), config->GetOutputPortOfDevice(*synth));
    EXPECT_EQ(config->GetPreparedPlayAlongChannel(), 10);
    // With true the call still succeeds but leaves no prepared port behind, so live input has
    // nowhere to go.
    EXPECT_TRUE(config->PreparePlayAlong(true));
    EXPECT_EQ(config->GetPreparedPlayAlongPort(), nullptr);
    config->ClearPlayAlong();
    EXPECT_EQ(config->GetPlayAlongDevice(), nullptr);
}

TEST_F(Configurations, PortsAndDevicesThatGoLeaveNothingBehind) {
    // A detected port that is removed keeps its connection, unused.
    config->RemovePort(portB);
    CMidiDeviceConnection* b = Connections()->FindConnectionOfPort(portB, true, true);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->GetUseInput() || b->GetUseOutput());
    // The same removal is repeated with the port no longer detected, and this time the connection
    // itself disappears.
    portB->SetDetected(false);
    config->RemovePort(portB);
    EXPECT_EQ(Connections()->FindConnectionOfPort(portB, true, true), nullptr);

    // The unset metronome follows to synth, so the default, the metronome and the play-along sound
    // all point to the device about to be deleted; each pointer has to be cleared or it would
    // dangle.
    config->SetDefaultOutputDevice(synth);
    config->SetPlayAlong(synth, 1, 0, 0, false);
    synth->Delete();
    EXPECT_EQ(manager->FindDevice("Synth"), nullptr);
    EXPECT_EQ(config->GetStoredDefaultOutputDevice(), nullptr);
    EXPECT_EQ(config->GetPlayAlongDevice(), nullptr);
    EXPECT_EQ(config->GetMetronomeDevice(), nullptr);
    // Port B's connection went with its port above, and synth's goes with the device, so none is
    // left.
    EXPECT_EQ(Connections()->GetCount(), 0);

    // Opening the ports drops the unassigned entries.
    Connections()->Connect(nullptr, other);
    config->OpenPorts(false, &ports);
    EXPECT_EQ(Connections()->GetCount(), 0);

    // Deleting the current configuration makes the first one current.
    CMidiDeviceConfig* second = CMidiDeviceConfig::Create(manager->GetConfigs(), "Second", false);
    // The configuration to be deleted has to be the current one, or the fallback to the first
    // would not be exercised.
    manager->SetCurrentConfig(second);
    second->Delete();
    EXPECT_EQ(manager->GetCurrentConfig(), config);
    EXPECT_EQ(manager->FindConfig("Second"), nullptr);
}

TEST_F(Configurations, AnInternalPortBringsItsDeviceWithAGeneralMidiBank) {
    CWindowsMidiPort* fluid = test::AddPort(*manager, "FLUID Synth", false, true);
    // Turning the port internal is what creates the device; the test never adds one itself.
    fluid->SetExternal(false);
    CMidiDevice* device = manager->FindDeviceOfPort(fluid);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsExternal());
    EXPECT_EQ(fluid->GetInternalDeviceName(), device->GetName());
    ASSERT_NE(device->FindBankByNamePrefix("General MIDI"), nullptr);
    EXPECT_EQ(device->FormatDrumChannels(), "10");
    EXPECT_TRUE(fluid->IsUsedIn(*config));
    // Adding the port again keeps the user's edits of the bank.
    device->FindProgram(0, 0)->SetName("My Piano");
    // No second connection is made: the existing one is returned. The changed program name serves
    // as a marker, since filling the bank again would bring the old name back.
    EXPECT_EQ(config->AddPort(fluid, true), Connections()->FindOutputConnectionOfDevice(device));
    EXPECT_EQ(device->FindProgram(0, 0)->GetName(), "My Piano");
    // Made external, its internal device goes, and an external one without banks plays it.
    fluid->SetExternal(true);
    // `device` must not be used after the port became external, because that deleted it; the
    // replacement is therefore looked up by the port's name.
    CMidiDevice* now = manager->FindDevice("FLUID Synth");
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->IsExternal());
    EXPECT_EQ(now->GetFirstBank(), nullptr);
    EXPECT_EQ(manager->FindDeviceOfPort(fluid), now);
}

}  // namespace
}  // namespace KE
