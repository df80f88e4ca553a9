// A track's device from the set-up: the default device with its first sound
// for a new staff, the program's name as the staff's name, and no cached
// device that the set-up no longer owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SetupFixture.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {
namespace {

// Gives the device Synth two banks and makes it the default output device, while Other stays
// without banks for the cases that need such a device. Tracks come from a song of the fixture's
// own, which is destroyed before the base class's manager, so the devices outlive the tracks that
// point to them.
class TrackDevice : public test::SetupFixture {
protected:
    TrackDevice() {
        // Bank 5 is added first and Violin is its first program, so bank 5 with program 40 is the
        // device's first sound.
        CMidiBank* strings = synth->AddBank(5, "Strings");
        CMidiProgram::Create(strings->GetPrograms(), 40, "Violin");
        CMidiProgram::Create(strings->GetPrograms(), 41, "Viola");
        CMidiBank* brass = synth->AddBank(7, "Brass");
        CMidiProgram::Create(brass->GetPrograms(), 56, "Trumpet");
        config->SetDefaultOutputDevice(synth);
    }
    // The channel counts from 0, as it does throughout these tests.
    CTrack* AddTrack(int channel) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetMidiChannel(nullptr, channel);
        return track;
    }

    CSong song{nullptr, nullptr, nullptr, 0};
};

TEST_F(TrackDevice, ANewStaffTakesTheDefaultDeviceWithItsFirstSound) {
    CTrack* used = AddTrack(0);
    used->SetName(nullptr, "Flute");
    CTrack* track = AddTrack(3);
    track->SetName(nullptr, "");  // as an imported track without a name
    // A bank and program that Synth does not have, and second channels that are not automatic, so
    // that the checks below can only pass if the assignment replaced them.
    track->SetInstrumentSound(nullptr, 9, 99, false);
    track->SetSecondChannels(nullptr, 4, 5);

    // The flag asks for a free channel. The other track holds 0, so this one moves from 3 to 1,
    // the lowest that is free.
    track->AssignDefaultOutputDevice(config, true);
    EXPECT_EQ(track->GetOutputDeviceName(), "Synth");
    EXPECT_EQ(track->GetBank(), 5);
    EXPECT_EQ(track->GetProgram(), 40);
    // The empty name is filled with the program's; a track that already has one keeps it, as the
    // flute shows below.
    EXPECT_EQ(track->GetName(), "Violin");
    EXPECT_EQ(track->GetMidiChannel(), 1) << "channel 0 is the flute's";
    EXPECT_EQ(track->GetSecondChannel(), kAutoMidiChannel);
    EXPECT_EQ(track->GetThirdChannel(), kAutoMidiChannel);

    // A name of its own stays; without the free-channel flag the channel does too.
    used->AssignDefaultOutputDevice(config, false);
    EXPECT_EQ(used->GetName(), "Flute");
    EXPECT_EQ(used->GetMidiChannel(), 0);
    EXPECT_EQ(used->GetProgram(), 40);

    // A device without banks gives its name only; no set-up clears device, bank and program.
    config->SetDefaultOutputDevice(other);
    track->AssignDefaultOutputDevice(config, false);
    EXPECT_EQ(track->GetOutputDeviceName(), "Other");
    EXPECT_EQ(track->GetBank(), 0);
    EXPECT_EQ(track->GetProgram(), 0);
    // The first assignment made these automatic, so they are set again to show that an assignment
    // without a set-up resets them too.
    track->SetSecondChannels(nullptr, 4, 5);
    track->AssignDefaultOutputDevice(nullptr, false);
    EXPECT_EQ(track->GetOutputDeviceName(), "");
    EXPECT_EQ(track->GetSecondChannel(), kAutoMidiChannel);
}

TEST_F(TrackDevice, TheDisplayNameFallsBackToTheProgramsName) {
    CTrack* track = AddTrack(0);
    track->SetOutputDeviceName(nullptr, "Synth");
    track->SetInstrumentSound(nullptr, 7, 56, false);
    // The order of choice is the name, then the short name, then the name of the program, each
    // used when those before it are empty.
    struct SCase {
        const char* name;
        const char* shortName;
        const char* shown;
    } cases[] = {{"Lead", "Ld", "Lead"}, {"", "Tpt", "Tpt"}, {"", "", "Trumpet"}};
    for (const SCase& c : cases) {
        track->SetName(nullptr, c.name);
        track->SetShortName(nullptr, c.shortName);
        EXPECT_EQ(track->GetDisplayName(*config), c.shown);
    }
    EXPECT_EQ(track->GetProgramName(*config), "Trumpet");
    // Another bank, another program or an unknown device has no name.
    track->SetInstrumentSound(nullptr, 5, 56, false);
    EXPECT_EQ(track->GetProgramName(*config), "");
    track->SetInstrumentSound(nullptr, 7, 57, false);
    EXPECT_EQ(track->GetProgramName(*config), "");
    // The sound is put right again, so that the unknown device is the only reason left for an
    // empty name.
    track->SetInstrumentSound(nullptr, 7, 56, false);
    track->SetOutputDeviceName(nullptr, "Nowhere");
    EXPECT_EQ(track->GetProgramName(*config), "");
}

TEST_F(TrackDevice, ATrackForgetsADeviceThatNoLongerResolves) {
    CTrack* track = AddTrack(0);
    track->SetOutputDeviceName(nullptr, "Other");
    // Synth is the default device, so getting Other shows that the track's own device name was
    // followed and not the default.
    ASSERT_EQ(track->ResolveOutputDevice(*config, false), 1);
    EXPECT_EQ(track->GetOutputDevice(), other);
    // A set-up without the device and without a default leaves the track none.
    auto empty = CMidiDeviceConfigManager::CreateEmpty();
    CMidiDeviceConfig* bare = CMidiDeviceConfig::Create(empty->GetConfigs(), "Bare", false);
    // The track still holds the pointer from the first set-up. A failed lookup must clear it, or
    // the track would go on using a device that this set-up does not own.
    EXPECT_EQ(track->ResolveOutputDevice(*bare, false), 0);
    EXPECT_EQ(track->GetOutputDevice(), nullptr);
    EXPECT_EQ(track->HasOutputPort(), 0);
}

TEST_F(TrackDevice, PreparingForPlaybackResetsTheStateAndOpensThePort) {
    CTrack* track = AddTrack(2);
    track->SetOutputDeviceName(nullptr, "Synth");
    track->SetInstrumentSound(nullptr, 7, 56, false);
    CTrackPlaybackState state(track);
    // Values left over as if from an earlier playback: program 3, a note-off at 480 and two
    // sounding notes. Preparing must replace the program with the track's 56 and clear the other
    // two.
    state.currentProgram = 3;
    state.lastNoteOff[60] = 480;
    state.soundingCount = 2;
    EXPECT_EQ(track->PrepareForPlayback(*config, state), 1);
    EXPECT_EQ(track->GetOutputDevice(), synth);
    EXPECT_EQ(state.currentProgram, 56);
    EXPECT_EQ(state.currentBank, 7);
    EXPECT_EQ(state.lastNoteOff[60], CTrackPlaybackState::kNoNoteOff);
    EXPECT_EQ(state.soundingCount, 0);

    std::vector<DWORD> sent;
    track->SendChannelState(state, 2, [&](DWORD message) { sent.push_back(message); });
    ASSERT_FALSE(sent.empty());
    // A program change has the status 0xC0 with the channel in its low four bits, and the program
    // in the next byte: channel 2 and program 56 give 0x38C2. The shift binds tighter than the or,
    // so no brackets are needed.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](DWORD m) { return m == (0xC2u | 56u << 8); }))
        << "the program change on channel 3";
    // Emptied so that what is checked next comes from the automatic channel's call alone.
    sent.clear();
    track->SendChannelState(state, kAutoMidiChannel, [&](DWORD message) { sent.push_back(message); });
    EXPECT_TRUE(sent.empty()) << "an automatic channel sends nothing";

    // No device anywhere: the track cannot sound.
    auto empty = CMidiDeviceConfigManager::CreateEmpty();
    CMidiDeviceConfig* bare = CMidiDeviceConfig::Create(empty->GetConfigs(), "Bare", false);
    // The same state and track as above, so the device resolved by the earlier call must be
    // dropped here as well.
    EXPECT_EQ(track->PrepareForPlayback(*bare, state), 0);
    EXPECT_EQ(track->GetOutputDevice(), nullptr);
}

}  // namespace
}  // namespace KE
