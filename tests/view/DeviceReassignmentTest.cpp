// A song opened with staves on a device that used to be the default output
// device: policy 1 moves them at once in one undo step, policy 2 asks once
// per device, the others stay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/DeviceReassignment.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {
namespace device_reassignment_test {

// Names come in the song's own track order, so a list taken before a change and one taken after it
// compare track by track.
std::vector<std::string> DevicesOfTracks(KE::CSong& song) {
    std::vector<std::string> names;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        names.push_back(track->GetOutputDeviceName());
    return names;
}

TEST(DeviceReassignment, PolicyOneMovesAtOncePolicyTwoAsksOnceTheOthersStay) {
    // The setup's default output device is "Synth", checked below. It is the target that moved
    // tracks must end on.
    auto setup = KE::test::OneSynthSetup("Synth Port", true);
    KE::CMidiDeviceConfig* config = setup->GetCurrentConfig();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->GetDefaultOutputDevice()->GetName(), "Synth");
    // One former default device for each policy under test, 0 to 3. Only policies 1 and 2 may show
    // an effect.
    const std::vector<std::pair<std::string, int>> former = {{"Moves", 1}, {"Asks", 2}, {"Stays", 3}, {"Never", 0}};
    for (const auto& [name, policy] : former) {
        KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, name + " Port");
        port->SetHasOutput(true);
        setup->GetPorts()->Add(port);
        KE::CMidiDevice* device = KE::CMidiDevice::Create(setup->GetDevices(), name, false);
        device->SetExternal(true);
        device->SetHasOutput(true);
        device->SetReassignPolicy(policy);
        // Each former device is connected to an output port of its own, so it is a working device
        // in this configuration and only its policy sets it apart from the others.
        config->GetConnections()->Connect(port, device);
    }
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    // "Moves" stands first and last, so one undo step has to cover two separate tracks. "Asks"
    // stands twice in a row, so a device returned once per track would give two entries instead of
    // one.
    for (const char* device : {"Moves", "Asks", "Asks", "Stays", "Never", "Synth", "Moves"}) {
        KE::CTrack* track = song.GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, device);
    }
    // Taken before the assignment, as the state that a single undo must bring back.
    const std::vector<std::string> before = DevicesOfTracks(song);

    // Tracks under policy 1 are changed inside this call. Devices under policy 2 are only
    // returned, and their tracks keep their device.
    const std::vector<KE::CMidiDevice*> ask = CDeviceReassignment::AutoAssign(song, *config);
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0]->GetName(), "Asks");
    // Tracks 1 and 7 went from "Moves" to "Synth". Track 6 was there already, and the other four
    // are untouched.
    EXPECT_EQ(DevicesOfTracks(song),
              (std::vector<std::string>{"Synth", "Asks", "Asks", "Stays", "Never", "Synth", "Synth"}));
    const KE::CUndoTransaction* step = song.GetUndoManager()->GetLastCompletedTransaction();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetNameText(), CDeviceReassignment::kAutoAssignStep);
    // A single undo must put both moved tracks back. Had each move been its own step, one of them
    // would still be on "Synth" in the comparison below.
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(DevicesOfTracks(song), before);

    // Nothing to move: no step at all.
    KE::CSong plain(nullptr, nullptr, nullptr, 1);
    plain.GetConductor()
        ->CreateTrack(nullptr, true, KE::Placement::After, nullptr)
        ->SetOutputDeviceName(nullptr, "Synth");
    // The only track is already on the default device, so there is no device to ask about, and the
    // undo history must stay empty rather than gain a step without changes.
    EXPECT_TRUE(CDeviceReassignment::AutoAssign(plain, *config).empty());
    EXPECT_EQ(plain.GetUndoManager()->GetLastCompletedTransaction(), nullptr);
}

}  // namespace device_reassignment_test
}  // namespace CX
