// What a device holds and hands out: drum channels typed as text, bank
// labels and bank-select texts, programs and drum maps, the General MIDI
// bank, and the channels given to tracks that play on automatic channels.
#include <gtest/gtest.h>

#include "SetupFixture.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {
namespace {

using test::Message;

// Channels are typed as 1 to 16 and held as indexes 0 to 15. Devices created with a null list,
// here and in the next three tests, belong to nobody and are deleted by the test itself.
TEST(DeviceText, DrumChannelsParseAndFormat) {
    struct SCase {
        const char* text;
        bool ok;
        const char* formatted;
    };
    // Words and numbers outside 1 to 16 are passed over, but a number below -1 refuses the whole
    // text. In "1, -2, 3" the 1 comes first and is still not taken, so nothing is stored until the
    // whole text has been accepted.
    const SCase cases[] = {
        {"10, 11", true, "10,11"},
        {"", true, ""},
        {"0", true, ""},
        {"-2", false, "10"},
        {"17", true, ""},
        {"abc", true, ""},
        {" 3 ,x, 16", true, "3,16"},
        {"1, -2, 3", false, "10"},
        {"-1", true, ""},
    };
    for (const SCase& c : cases) {
        CMidiDevice* device = CMidiDevice::Create(nullptr, "D", false);
        // Index 9 is the channel written as 10. With it preset, a refused text shows "10", the old
        // state, while an accepted text without usable numbers shows an empty list.
        device->SetDrumChannel(9, true);
        EXPECT_EQ(device->ParseDrumChannels(c.text), c.ok) << c.text;
        EXPECT_EQ(device->FormatDrumChannels(), c.formatted) << c.text;
        delete device;
    }
    CMidiDevice* device = CMidiDevice::Create(nullptr, "D", false);
    ASSERT_TRUE(device->ParseDrumChannels("10, 11"));
    EXPECT_TRUE(device->IsDrumChannel(9) && device->IsDrumChannel(10) && !device->IsDrumChannel(11));
    // Channel 3 is not for drums, so the first drum channel, 9, is given instead; asked the other
    // way round, 9 leads to the first channel without drums, 0. Once there are no drum channels,
    // the channel asked for comes back unchanged.
    EXPECT_EQ(device->GetDrumChannel(3), 9);
    EXPECT_EQ(device->GetNonDrumChannel(9), 0);
    device->ParseDrumChannels("");
    EXPECT_EQ(device->GetDrumChannel(3), 3);
    delete device;
}

TEST(DeviceText, BankLabelsAndBankSelectTexts) {
    CMidiDevice* device = CMidiDevice::Create(nullptr, "D", false);
    // A bank value combines two 7-bit numbers: 130 = 1 * 128 + 2 is labelled 001,002 and 256 = 2 *
    // 128 + 0 is labelled 002,000. The short label leaves out a low part of zero, so 256 becomes
    // "2".
    CMidiBank* gs = device->AddBank(130, "GS");
    CMidiBank* plain = device->AddBank(256, "Plain");
    // One drum note in any program is enough for the bank's label to get its "d" and "*"; the note
    // needs no name or pitch.
    CMidiProgram::Create(gs->GetPrograms(), 3, "Kit")->GetDrumNotes()->InsertBefore(nullptr);
    EXPECT_EQ(gs->GetLabel(false, true, true), "(001,002d)* GS");
    EXPECT_EQ(plain->GetLabel(false, true, true), "(002,000)  Plain");
    EXPECT_EQ(plain->GetLabel(false, false, false), " Plain");
    EXPECT_EQ(gs->GetLabel(true, false, false), "1,2");
    EXPECT_EQ(plain->GetLabel(true, false, false), "2");

    std::string text = "unchanged";
    device->FormatBankSelect(130, text);
    EXPECT_EQ(text, "Bank Select Ctrl0:1 Ctrl32:2");
    // With this method the label no longer splits the value: 130 is shown whole, in the long form
    // and in the short one.
    device->SetBankSelectMethod(kBankSelectCtl32);
    EXPECT_EQ(gs->GetLabel(false, true, true), "(130d)* GS");
    EXPECT_EQ(gs->GetLabel(true, false, false), "130");
    device->FormatBankSelect(130, text);
    EXPECT_EQ(text, "Bank Select Ctrl0:2");
    device->SetBankSelectMethod(kBankSelectPatch);
    device->FormatBankSelect(101, text);
    EXPECT_EQ(text, "Bank Select via Patch: 101");
    // Without a bank-select method the text is left untouched and still holds the previous result,
    // so a caller has to preset it.
    device->SetBankSelectMethod(kBankSelectNone);
    device->FormatBankSelect(5, text);
    EXPECT_EQ(text, "Bank Select via Patch: 101");

    // The search for a bank accepts the start of a name, the search for a bank value only the full
    // name. An empty prefix finds nothing instead of matching every bank. A failed value search
    // gives 0, which is also a valid bank value and so cannot be told apart from a bank numbered
    // 0.
    EXPECT_EQ(device->FindBankByNamePrefix("Pl"), plain);
    EXPECT_EQ(device->FindBankByNamePrefix(""), nullptr);
    EXPECT_EQ(device->FindBankValueByName("Plain"), 256);
    EXPECT_EQ(device->FindBankValueByName("Pl"), 0);
    device->MakeFirstBank(plain);
    EXPECT_EQ(device->GetFirstBankValue(), 256);

    EXPECT_EQ(ParseDrumNoteheadName("Diamond"), 228);
    EXPECT_EQ(ParseDrumNoteheadName("notehead"), 220);
    EXPECT_STREQ(GetDrumNoteheadName(4), "notehead");
    EXPECT_STREQ(GetDrumNoteheadName(223), "triangle");
    // An unknown number gets "?" as its name, never a null pointer. The conversion to a symbol
    // likewise passes on numbers it has no entry for: 2 becomes 69, but 7 stays 7.
    EXPECT_STREQ(GetDrumNoteheadName(5), "?");
    EXPECT_EQ(DrumNoteheadKindToSymbol(2), 69);
    EXPECT_EQ(DrumNoteheadKindToSymbol(7), 7);
    delete device;
}

TEST(DevicePrograms, DefaultPatchAndDrumMapsFallBackWithoutCreating) {
    CMidiDevice* device = CMidiDevice::Create(nullptr, "D", false);
    CMidiBank* bank = device->AddBank(0, "Bank");
    // Number 128, one past the last real program, marks the bank's default program, which takes
    // the fixed default name whatever name is passed.
    CMidiProgram* piano = CMidiProgram::Create(bank->GetPrograms(), 128, "Piano");
    EXPECT_EQ(piano->GetName(), kDefaultProgramName);
    CMidiProgram* five = CMidiProgram::Create(bank->GetPrograms(), 5, "Five");
    // The default program exists by now but has no drum notes, so the fallback finds nothing yet.
    EXPECT_EQ(five->FindDrumNote(38, true), nullptr);
    CDrumNote* snare = piano->GetDrumNotes()->InsertBefore(nullptr);
    snare->SetPlaybackPitch(38);
    // With true a program lacking the note falls back to the default program of its bank; with
    // false it looks only at its own notes. The bank's own search does fall back.
    EXPECT_EQ(five->FindDrumNote(38, true), snare);
    EXPECT_EQ(five->FindDrumNote(38, false), nullptr);
    EXPECT_EQ(bank->FindDrumNote(5, 38), snare);

    // Program 128 never looks further; and no default program is made.
    CMidiBank* other = device->AddBank(1, "Other");
    CMidiProgram* lone = CMidiProgram::Create(other->GetPrograms(), 7, "Lone");
    EXPECT_EQ(lone->FindDrumNote(38, true), nullptr);
    // Looking in a bank without a default program must not add one, or a mere search would change
    // the user's data.
    EXPECT_EQ(other->GetPrograms()->GetCount(), 1);
    delete device;
}

TEST(DevicePrograms, TheGeneralMidiBankIsFilledOnce) {
    CMidiDevice* device = CMidiDevice::Create(nullptr, "D", false);
    // A different drum channel is set first, to show that filling the bank replaces the drum
    // channels and does not add to them.
    device->SetDrumChannel(2, true);
    CMidiBank* gm = device->GetGeneralMidiBank();
    EXPECT_EQ(gm->GetName(), "General MIDI");
    EXPECT_EQ(device->FormatDrumChannels(), "10");
    // The 128 programs of General MIDI and the default program, which holds the drum map.
    EXPECT_EQ(gm->GetPrograms()->GetCount(), 129);
    EXPECT_EQ(gm->FindProgram(0)->GetName(), "Acoustic Grand Piano");
    CMidiProgram* drums = gm->GetDefaultProgram(false);
    ASSERT_NE(drums, nullptr);
    // The keys from 35 to 81, both included, which makes 47 notes.
    EXPECT_EQ(drums->GetDrumNotes()->GetCount(), 81 - 35 + 1);
    EXPECT_EQ(drums->GetDrumNotes()->GetAt(0)->GetRecordingPitch(), 35);
    EXPECT_EQ(device->GetGeneralMidiBank(), gm);
    EXPECT_EQ(gm->GetPrograms()->GetCount(), 129);
    EXPECT_EQ(device->GetBanks()->GetCount(), 1);
    delete device;
}

class DeviceChannels : public test::SetupFixture {
protected:
    // With drums on 9, exactly one channel of each kind can be handed out, so a second track of
    // the same kind finds none. The port is opened because the tests look at the messages sent
    // through it.
    DeviceChannels() {
        // Only channels 9 and 10 (indexes) may be assigned; 9 is for drums.
        CMidiDeviceConnection* c = config->GetConnections()->FindOutputConnectionOfDevice(synth);
        for (int ch = 0; ch < 16; ++ch) c->SetChannelEnabled(ch, ch == 9 || ch == 10);
        synth->SetDrumChannel(9, true);
        config->OpenOutputPort(*synth);
    }
    CTrack* AddTrack(bool drum) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        if (drum) track->SetDrumSettings(nullptr, true, 5, false, 38);
        return track;
    }
    std::vector<Message>& Sent() { return ports.sent["Port A"]; }

    CSong song{nullptr, nullptr, nullptr, 0};
};

TEST_F(DeviceChannels, DrumAndOtherTracksTakeTheirOwnKindOfChannel) {
    CTrack* drums = AddTrack(true);
    CTrack* piano = AddTrack(false);
    CTrack* moreDrums = AddTrack(true);
    EXPECT_EQ(synth->AllocateChannel(*drums, 0, 0), 9);
    EXPECT_EQ(synth->AllocateChannel(*piano, 0, 0), 10);
    // Channel 9 is held by the first drum track, and 10 would not be offered to drums even if it
    // were free.
    EXPECT_EQ(synth->AllocateChannel(*moreDrums, 0, 0), -1);
    EXPECT_EQ(synth->GetChannelState(9), kChannelAutomatic);
    EXPECT_EQ(synth->GetAutoChannelOwner(10), piano);

    // Without drum channels a drum track finds none; without an output
    // connection no track does.
    synth->SetDrumChannel(9, false);
    CTrack* late = AddTrack(true);
    EXPECT_EQ(synth->AllocateChannel(*late, 0, 0), -1);
    EXPECT_EQ(other->AllocateChannel(*late, 0, 0), -1);
    EXPECT_EQ(other->AllocateChannel(*AddTrack(false), 0, 0), 0) << "Port B enables every channel";
    other->SetOutputConnection(nullptr);
    EXPECT_EQ(other->AllocateChannel(*AddTrack(false), 0, 0), -1);
}

TEST_F(DeviceChannels, AnUnchangedSoundIsNotSentAgain) {
    CTrack* piano = AddTrack(false);
    // Bank 130 goes out as 1 on controller 0 and 2 on controller 32, then program 5 follows; 0xBA
    // and 0xCA address channel index 10.
    ASSERT_EQ(synth->AllocateChannel(*piano, 130, 5), 10);
    EXPECT_EQ(Sent(), (std::vector<Message>{{0xBA, 0, 1}, {0xBA, 32, 2}, {0xCA, 5}}));
    Sent().clear();
    EXPECT_EQ(synth->AllocateChannel(*piano, 130, 5), 10);
    EXPECT_TRUE(Sent().empty());
    // A new program on the same bank: the program change alone.
    EXPECT_EQ(synth->AllocateChannel(*piano, 130, 6), 10);
    EXPECT_EQ(Sent(), (std::vector<Message>{{0xCA, 6}}));
}

TEST_F(DeviceChannels, AnUnmatchedNoteOffFreesTheChannel) {
    CTrack* piano = AddTrack(false);
    ASSERT_EQ(synth->AllocateChannel(*piano, 0, 0), 10);
    // A balanced pair leaves the channel with its track, ready for the next note. A further -1
    // with nothing sounding is the signal to give the channel up, and the count stays at 0 instead
    // of turning negative.
    synth->AdjustSoundingCount(*piano, 10, +1);
    synth->AdjustSoundingCount(*piano, 10, -1);
    EXPECT_EQ(synth->GetChannelState(10), kChannelAutomatic);
    synth->AdjustSoundingCount(*piano, 10, -1);
    EXPECT_EQ(synth->GetChannelState(10), kChannelFree);
    EXPECT_EQ(synth->GetChannelOwner(10), nullptr);
    EXPECT_EQ(piano->GetSoundingCount(), 0);
}

TEST_F(DeviceChannels, ControllersFollowATrackToItsNewChannel) {
    CMidiDeviceConnection* c = config->GetConnections()->FindOutputConnectionOfDevice(synth);
    c->SetChannelEnabled(11, true);
    CTrack* piano = AddTrack(false);
    CTrack* strings = AddTrack(false);
    ASSERT_EQ(synth->AllocateChannel(*piano, 0, 0), 10);
    // The arguments are controller, value and channel. The value is only recorded as if it had
    // been sent, so that there is something to carry along when the track moves.
    synth->RecordControllerValue(7, 100, 10);
    // Controllers the table lacks are not kept, in the modulation slot or anywhere.
    synth->RecordControllerValue(0, 5, 10);
    EXPECT_EQ(synth->GetControllerValue(1, 10), 0);
    // Nothing is sounding, so this frees channel 10. The strings track then takes it, which forces
    // piano onto channel 11 when it plays again.
    synth->AdjustSoundingCount(*piano, 10, -1);
    ASSERT_EQ(synth->AllocateChannel(*strings, 0, 0), 10);
    Sent().clear();

    ASSERT_EQ(synth->AllocateChannel(*piano, 0, 1), 11);
    // The old channel's volume goes back to the table's reset value, the new
    // one gets the track's, then the sound (the bank was never sent on 11).
    EXPECT_EQ(Sent(), (std::vector<Message>{{0xBA, 7, 0}, {0xBB, 7, 100}, {0xBB, 0, 0}, {0xBB, 32, 0}, {0xCB, 1}}));
    EXPECT_EQ(synth->GetControllerValue(7, 11), 100);
    EXPECT_EQ(synth->GetControllerValue(7, 10), 0);
    // Controller 10 was never recorded here, so it shows its own reset value, 64, which differs
    // from the 0 of controller 7.
    EXPECT_EQ(synth->GetControllerValue(10, 10), 64);
}

TEST_F(DeviceChannels, ControllersTravelInPairsAndNothingIsSentWithoutAPort) {
    // The value is split into 7-bit halves: (5 << 7) | 9 sends 5 on controller 1 and 9 on
    // controller 33, its partner 32 higher. Controller 7 goes out alone with its full value, and
    // 99 has its low half one below, on 98.
    synth->SendController(1, (5 << 7) | 9, 0);
    synth->SendController(7, 100, 0);
    synth->SendController(99, (1 << 7) | 2, 0);
    EXPECT_EQ(Sent(),
              (std::vector<Message>{{0xB0, 1, 5}, {0xB0, 33, 9}, {0xB0, 7, 100}, {0xB0, 99, 1}, {0xB0, 98, 2}}));

    // The other device's port was never opened, so the reset cannot reach an instrument, and the
    // recorded 90 is kept as well.
    other->RecordControllerValue(7, 90, 2);
    other->ResetControllerValues(true, -1);
    EXPECT_EQ(other->GetControllerValue(7, 2), 90) << "without an open port nothing changes";
    EXPECT_TRUE(ports.sent["Port B"].empty());
}

}  // namespace
}  // namespace KE
