// Note audition of drawn note heads over the loopback ports: each head on
// its own track's channel, sound and key switch, the walk ending at a track
// that cannot sound, and nothing without a configuration.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/sequencer/OneSynthSetup.h"

using namespace KE;

namespace {

using Message = CLoopbackMidiPortSystem::Message;
using Head = CNoteAuditionPlayer::SHeadNote;

// The same name is used for the loopback output, the device setup and the filter in Sent(), so the
// three have to agree for a sent message to be found.
const char kAuditionPort[] = "Audition Port";

// Wires a real port manager to loopback ports, so a test reads the bytes a played head puts on the
// port. The raw pointers config, synth and connection point into the setup that ports takes over,
// so they are good only while ports lives.
class HeadAudition : public ::testing::Test {
protected:
    HeadAudition() {
        loopback.AddOutput(kAuditionPort, EMidiPortKind::softwareSynth);
        auto setup = test::OneSynthSetup(kAuditionPort);
        config = setup->GetCurrentConfig();
        synth = setup->FindDevice("Synth");
        // A device on a port the computer does not have: it cannot sound.
        CWindowsMidiPort* missing = CWindowsMidiPort::Create(nullptr, "Missing Port");
        missing->SetHasOutput(true);
        setup->GetPorts()->Add(missing);
        CMidiDevice* lone = CMidiDevice::Create(setup->GetDevices(), "Lone", false);
        lone->SetHasOutput(true);
        // The connection is made although no loopback output has this port's name. The track on
        // "Lone" thus fails for want of a working port, not for want of a connection.
        config->GetConnections()->Connect(missing, lone);
        connection = config->GetConnections()->FindOutputConnectionOfDevice(synth);
        // Only channels 3 and 5, counted from 0, are enabled. An automatic channel therefore
        // resolves to 3, while a track that names channel 4 still sounds there, as the first test
        // expects.
        for (int c = 0; c < 16; ++c) connection->SetChannelEnabled(c, c == 3 || c == 5);
        clock.Set(1000);
        // The setup is moved away here, so everything needed from it has to be fetched above.
        ports = std::make_unique<CMidiPortManager>(std::move(setup), &loopback, clock);
        ports->OpenPorts();
        // The player reaches the ports only through this callback, which reads the ports member at
        // each call. The manager must therefore exist before a head is played.
        player = std::make_unique<CNoteAuditionPlayer>(
            [this](CMidiOutPort* port, BYTE status, BYTE d1, BYTE d2) { ports->Send(port, status, d1, d2); }, clock,
            false);
    }
    // The player goes first because its callback uses ports. The manager goes next, while the
    // loopback system and the clock it was given still exist.
    ~HeadAudition() override {
        player.reset();
        ports.reset();
    }
    // The channel counts from 0 and lands in the low half of the status byte; kNoDeviceChannel
    // leaves the choice to the device's connection. The program comes out as the data byte of the
    // 0xC0 message.
    CTrack* AddTrack(int channel, int program, const char* device = "Synth") {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, device);
        track->SetMidiChannel(nullptr, channel);
        track->SetInstrumentSound(nullptr, 0, program, false);
        return track;
    }
    // The program changes, note-ons and note-offs that left the port, as sent.
    std::vector<Message> Sent(bool withNoteOffs = false) const {
        std::vector<Message> out;
        for (const Message& m : loopback.GetSent(kAuditionPort)) {
            // The high half of the status byte is the kind and the low half the channel, so 0x94
            // gives 0x90. An empty message gets kind 0 and is left out, without its first byte
            // being read.
            const int kind = m.empty() ? 0 : m[0] & 0xf0;
            if (kind == 0xC0 || kind == 0x90 || (withNoteOffs && kind == 0x80)) out.push_back(m);
        }
        return out;
    }

    CManualClock clock;
    CLoopbackMidiPortSystem loopback;
    std::unique_ptr<CMidiPortManager> ports;
    CMidiDeviceConfig* config = nullptr;
    CMidiDevice* synth = nullptr;
    CMidiDeviceConnection* connection = nullptr;
    CSong song{nullptr, nullptr, nullptr, 0};
    std::unique_ptr<CNoteAuditionPlayer> player;
};

TEST_F(HeadAudition, EachHeadSoundsOnItsOwnTracksChannelAndSound) {
    CTrack* piano = AddTrack(0, 10);
    CTrack* strings = AddTrack(4, 20);
    // The sound is the one at the first head's place, for every track.
    new CEventInstrumentSoundChange(nullptr, strings->GetEventStream(), 480, CEventInstrumentSoundChange::kBankProgram,
                                    0, 30, nullptr, nullptr);
    player->SetConfiguration(config);
    // The strings head stands at 480, where program 30 begins, yet 20 is expected, because the
    // sound is looked up at 0, the place of the first head. The third head returns to the piano
    // and sends program 10 again.
    ASSERT_TRUE(player->PlayNoteHeads({{piano, 0, 60, 100}, {strings, 480, 64, 100}, {piano, 0, 67, 100}}, 50, 200));
    EXPECT_EQ(Sent(), (std::vector<Message>{
                          {0xC0, 10}, {0x90, 60, 100}, {0xC4, 20}, {0x94, 64, 100}, {0xC0, 10}, {0x90, 67, 100}}));
    EXPECT_EQ(player->GetSoundingCount(), 3);
    // The one-shot time ends them all on their own channels.
    clock.Advance(200);
    // Moving the manual clock sends nothing by itself. The player compares the time in OnTimer and
    // then releases the three notes whose 200 have run out.
    player->OnTimer();
    EXPECT_EQ(player->GetSoundingCount(), 0);
    const std::vector<Message> sent = Sent(true);
    // With note-offs included, the three releases follow the six messages checked above, so they
    // are the last three entries, in the order the heads were played.
    const std::vector<Message> offs(sent.end() - 3, sent.end());
    EXPECT_EQ(offs, (std::vector<Message>{{0x80, 60, 0}, {0x84, 64, 0}, {0x80, 67, 0}}));
}

TEST_F(HeadAudition, AnAutomaticChannelTakesTheFirstEnabledOneAndAKeySwitchGoesOnce) {
    CTrack* track = AddTrack(kNoDeviceChannel, 5);
    new CEventInstrumentSoundChange(nullptr, track->GetEventStream(), 0, CEventInstrumentSoundChange::kKeySwitch, 24, 0,
                                    nullptr, nullptr);
    player->SetConfiguration(config);
    // Both heads resolve to channel 3. The first sends program 5, then key switch 24 on and at
    // once off, then its note. The second repeats the program but not the key switch.
    ASSERT_TRUE(player->PlayNoteHeads({{track, 0, 60, 90}, {track, 0, 64, 90}}, 50, 200));
    EXPECT_EQ(Sent(true), (std::vector<Message>{
                              {0xC3, 5}, {0x93, 24, 64}, {0x83, 24, 64}, {0x93, 60, 90}, {0xC3, 5}, {0x93, 64, 90}}));
}

TEST_F(HeadAudition, ATrackThatCannotSoundEndsTheWalkAndNoConfigurationSoundsNothing) {
    CTrack* piano = AddTrack(0, 10);
    CTrack* lone = AddTrack(kNoDeviceChannel, 10, "Lone");
    // SetConfiguration has not been called yet, so even a track that could sound is refused and
    // nothing is counted as sounding.
    EXPECT_FALSE(player->PlayNoteHeads({{piano, 0, 60, 100}}, 50, 200)) << "no configuration";
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(player->GetSoundingCount(), 0);

    player->SetConfiguration(config);
    // An empty list of heads returns false even with a configuration set.
    EXPECT_FALSE(player->PlayNoteHeads({}, 50, 200));
    // The unplayable head comes first, so the walk ends before the piano is reached and the call
    // reports that nothing sounded.
    EXPECT_FALSE(player->PlayNoteHeads({{lone, 0, 60, 100}, {piano, 0, 64, 100}}, 50, 200));
    EXPECT_TRUE(Sent().empty());
    // One head has sounded before the walk ends at "Lone", which is enough for true. The piano's
    // 64 behind it is never sent, hence one program change, one note-on and a count of 1.
    ASSERT_TRUE(player->PlayNoteHeads({{piano, 0, 60, 100}, {lone, 0, 62, 100}, {piano, 0, 64, 100}}, 50, 200));
    EXPECT_EQ(Sent(), (std::vector<Message>{{0xC0, 10}, {0x90, 60, 100}}));
    EXPECT_EQ(player->GetSoundingCount(), 1);
}

}  // namespace
