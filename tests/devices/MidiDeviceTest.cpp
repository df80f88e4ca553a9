// MIDI devices over a fake port system: what resetting and silencing send,
// how tracks resolve and fall back to devices, that a device shared by two
// tracks is silenced once, and that a missing port is a clear error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SetupFixture.h"
#include "scrivel/devices/DeviceDrumKitLookup.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {
namespace {

using test::Message;

// What one channel receives when it is silenced.
std::vector<Message> SilencedChannel(int c, bool keep) {
    std::vector<Message> m = {{0xE0 + c, 0, 64}, {0xB0 + c, 1, 0}};
    if (!keep) m.push_back({0xB0 + c, 7, 127});
    m.push_back({0xB0 + c, 10, 64});
    m.push_back({0xB0 + c, 64, 0});
    if (!keep) m.insert(m.end(), {{0xB0 + c, 66, 0}, {0xB0 + c, 67, 0}});
    m.insert(m.end(), {{0xB0 + c, 121, 0}, {0xB0 + c, 123, 0}});
    return m;
}

class MidiDevices : public test::SetupFixture {
protected:
    CTrack* AddTrack(const std::string& device, int channel) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, device);
        track->SetMidiChannel(nullptr, channel);
        return track;
    }

    CSong song{nullptr, nullptr, nullptr, 0};
};

TEST_F(MidiDevices, ResetAndSilenceSendNoteOffsThenTheChannelMessages) {
    // Nothing without an open port.
    synth->ResetControllers();
    synth->SilenceAllChannels(false);
    EXPECT_TRUE(ports.sent["Port A"].empty());

    ASSERT_NE(config->OpenOutputPort(*synth), nullptr);
    synth->SetNoteSounding(60, 0, true);
    synth->SetNoteSounding(38, 9, true);
    synth->SetNoteSounding(60, 3, true);
    const std::vector<Message> noteOffs = {{0x89, 38, 0}, {0x80, 60, 0}, {0x83, 60, 0}};

    synth->ResetControllers();
    std::vector<Message> expected = noteOffs;
    for (int c = 0; c < 16; ++c) expected.push_back({0xB0 + c, 121, 0});
    EXPECT_EQ(ports.sent["Port A"], expected);

    for (bool keep : {false, true}) {
        ports.sent["Port A"].clear();
        synth->SilenceAllChannels(keep);
        expected = noteOffs;
        for (int c = 0; c < 16; ++c) {
            std::vector<Message> channel = SilencedChannel(c, keep);
            expected.insert(expected.end(), channel.begin(), channel.end());
        }
        EXPECT_EQ(ports.sent["Port A"], expected) << "keep settings " << keep;
    }
}

TEST_F(MidiDevices, ADeviceSharedByTwoTracksIsSilencedOnce) {
    CTrack* a = AddTrack("Synth", 0);
    CTrack* b = AddTrack("Synth", 1);
    CTrack* c = AddTrack("Other", 16);
    song.ResolveTrackOutputDevices(*config, true);
    EXPECT_EQ(a->GetOutputDevice(), synth);
    EXPECT_EQ(b->GetOutputDevice(), synth);
    EXPECT_EQ(c->GetOutputDevice(), other);
    EXPECT_EQ(ports.opened["Port A"], 1) << "one port for both tracks";
    // The fixed channels are claimed, the second track's claim keeping the
    // first one's; the automatic one is left alone.
    EXPECT_EQ(synth->GetChannelOwner(0), a);
    EXPECT_EQ(synth->GetChannelOwner(1), b);
    EXPECT_EQ(b->GetCurrentChannel(), 1);
    EXPECT_EQ(other->GetChannelOwner(0), nullptr);

    std::vector<COutputDevice*> devices;
    song.CollectOutputDevices(devices);
    EXPECT_EQ(devices, (std::vector<COutputDevice*>{synth, other}));

    song.SilenceOutputDevices(false);
    EXPECT_EQ(ports.sent["Port A"].size(), 16u * 9u);
    EXPECT_EQ(ports.sent["Port B"].size(), 16u * 9u);
    for (auto& [name, log] : ports.sent) log.clear();
    song.ResetOutputDeviceControllers();
    EXPECT_EQ(ports.sent["Port A"].size(), 16u);
}

TEST_F(MidiDevices, AMissingPortIsAClearErrorAndResolvingReportsIt) {
    CMidiDevice* lost = AddDevice("Lost");
    config->GetConnections()->Connect(test::AddPort(*manager, "Nowhere", false, true), lost);
    try {
        config->OpenOutputPort(*lost);
        ADD_FAILURE() << "no error";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kMidiPortError);
        EXPECT_NE(e.GetMessage().find("Nowhere"), std::string::npos) << e.GetMessage();
    }
    CTrack* track = AddTrack("Lost", 0);
    EXPECT_EQ(track->ResolveOutputDevice(*config, false), 1);
    EXPECT_EQ(track->ResolveOutputDevice(*config, true), 0);
    EXPECT_EQ(track->HasOutputPort(), 0);
    // Silencing a device without a port sends nothing and does not fail.
    song.SilenceOutputDevices(false);
    EXPECT_TRUE(ports.sent["Nowhere"].empty());
}

TEST_F(MidiDevices, TracksFallBackToTheDefaultDeviceAndItsDrumChannel) {
    config->SetDefaultOutputDevice(synth);
    synth->SetDrumChannel(9, true);

    CTrack* unknown = AddTrack("Gone", 3);
    song.FallBackToDefaultDevices(nullptr, *config);
    EXPECT_EQ(unknown->GetOutputDeviceName(), "Synth");

    // A device unknown to the configuration resolves to the default.
    CTrack* drums = AddTrack("Missing", 3);
    drums->UseDrumChannelOfDevice(nullptr, *config);
    EXPECT_EQ(drums->GetOutputDevice(), synth);
    EXPECT_EQ(drums->GetOutputDeviceName(), "Synth");
    EXPECT_EQ(drums->GetMidiChannel(), 9);
    // A device without drum channels keeps the channel.
    CTrack* plain = AddTrack("Other", 3);
    plain->UseDrumChannelOfDevice(nullptr, *config);
    EXPECT_EQ(plain->GetMidiChannel(), 3);

    // Type 1 plays on the default device; type 2 marks the track.
    other->SetReassignPolicy(1);
    EXPECT_EQ(plain->ResolveOutputDevice(*config, false), 1);
    EXPECT_EQ(plain->GetOutputDevice(), synth);
    CMidiDevice* second = AddDevice("Second");
    config->GetConnections()->Connect(portB, second);
    second->SetReassignPolicy(2);
    CTrack* marked = AddTrack("Second", 0);
    marked->ResolveOutputDevice(*config, false);
    EXPECT_EQ(marked->GetOutputDevice(), second);
    EXPECT_EQ(marked->GetSecondDeviceKind(), 1);

    // The drum-track split resolves through the configuration.
    CDeviceDrumKitLookup kits(*config);
    EXPECT_TRUE(kits.ResolveOutputDevice(drums));
    std::string name;
    EXPECT_TRUE(kits.FindDrumNoteName(drums, 38, name));
    EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace KE
