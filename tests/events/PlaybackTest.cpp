// What events queue when a song plays, and the track's playback state;
// the conversion of bank and program events into sound changes.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace {

// Plays the events in stream order, without a track and with no tick offset. The texts come out in
// the order of queueing, which need not be tick order. The queue is not cleared, so pass a fresh
// one for each run.
std::vector<std::string> PlayAll(CEventStream& stream, CRecordingQueue& queue, int channel = 0) {
    for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) p->Play(nullptr, 0, queue, channel);
    std::vector<std::string> out;
    for (size_t i = 0; i < queue.items.size(); ++i)
        out.push_back(std::to_string(queue.items[i].tick) + " " + queue.Messages()[i]);
    return out;
}

// An engraved counterpart whose slice has notes starting at 958 and 960.
class CFakeEngravedSoundChange : public CObject, public CEventEngraving {
public:
    // The fake is its own object, so no separate piece is needed.
    CObject* GetPieceObject() override { return this; }
    CMidiEvent* GetPieceEvent() const override { return event; }
    void SetPieceEvent(CUndoManager*, CMidiEvent* e) override { event = e; }
    // No next piece: the chain has this single member, which is why setting one does nothing.
    CEventEngraving* GetNextPiece() const override { return nullptr; }
    void SetNextPiece(CUndoManager*, CEventEngraving*) override {}
    void ReleaseFromEvent(CUndoManager*) override { event = nullptr; }
    // Only notes the call. The object lives on the test's stack and must not be freed here.
    void DeleteFromSong(CUndoManager*) override { deleted = true; }
    bool GetEarliestAttackAtSlice(std::int32_t& tick) const override {
        // The fixed answer is two ticks before the event at 960 that uses it, so a test can tell
        // the attack's time from the event's own.
        tick = 958;
        return true;
    }
    CMidiEvent* event = nullptr;
    bool deleted = false;
};

}  // namespace

TEST(NotePlayback, OverlappingNotesOfOnePitchSendOneNoteOff) {
    CEventStream stream(nullptr, nullptr);
    auto* a = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 0, 100, true);
    new CEventNoteOff(nullptr, a, &stream, 960, true, 64);
    auto* b = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 480, 100, true);
    new CEventNoteOff(nullptr, b, &stream, 720, true, 64);
    CRecordingQueue queue;
    // The first note's end at 960 is queued together with its start, ahead of the second start at
    // 480. The inner note ends at 720 while the outer one still lasts, so it sends no note-off of
    // its own, which would cut the pitch short. Channel 2 gives the statuses 92 and 82; 3C is
    // pitch 60.
    EXPECT_EQ(PlayAll(stream, queue, 2), (std::vector<std::string>{"0 92 3C 64", "960 82 3C 40", "480 92 3C 64"}));
}

TEST(NotePlayback, SilentNotesQueueNothing) {
    CEventStream stream(nullptr, nullptr);
    // The velocity is 0, so neither the start nor the note-off at 960 may reach the queue.
    auto* a = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 0, 0, true);
    new CEventNoteOff(nullptr, a, &stream, 960, true, 64);
    CRecordingQueue queue;
    EXPECT_TRUE(PlayAll(stream, queue).empty());
}

TEST(NotePlayback, CloningIntoAOneLineDrumTrackTakesItsDrumNote) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrack* drums = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // One staff line and pitches not kept: every note of the track is meant to take drum note 38.
    drums->SetDrumSettings(nullptr, /*drumFlag=*/true, 1, /*keepPitches=*/false, 38);
    ASSERT_TRUE(drums->IsDrumTrack());
    ASSERT_EQ(drums->GetStaffLineCount(), 1);
    CEventStream source(nullptr, nullptr);
    auto* on = new CEventNoteOn(nullptr, &source, nullptr, nullptr, 72, 0, 100, true);
    // Cloning into the track's stream is what makes the copy take the track and its drum note, 38
    // instead of 72.
    auto* copy = static_cast<CEventNoteOn*>(on->Clone(nullptr, drums->GetEventStream(), 10));
    EXPECT_EQ(copy->GetPitch(), 38);
    EXPECT_EQ(copy->GetTrack(), drums);
    EXPECT_EQ(copy->GetTick(), 10);
    // A cloned note-on comes without a note-off; whoever copies a whole note has to pair the
    // halves.
    EXPECT_EQ(copy->GetNoteOff(), nullptr);
}

TEST(SoundChange, BankSelectMethods) {
    // A bank is high * 128 + low, so 131 splits into 1 and 3. Method 0 sends the high part on
    // controller 0 and, unless the bank is 0, the low part on controller 32 (hex 20). Methods 1
    // and 2 send only the low part, on controller 0 or 32. Method 3 selects the bank by an extra
    // program change, where 5 is raised to 100 (hex 64) and 110 stays. Method 4 sends the program
    // alone.
    struct Case {
        int method, bank;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, {"B0 00 00", "C0 07"}},
        {0, 5, {"B0 00 00", "B0 20 05", "C0 07"}},  // "Normal" sends the low controller for banks 1..127
        {0, 131, {"B0 00 01", "B0 20 03", "C0 07"}},
        {1, 131, {"B0 00 03", "C0 07"}},
        {2, 131, {"B0 20 03", "C0 07"}},
        {3, 5, {"C0 64", "C0 07"}},
        {3, 110, {"C0 6E", "C0 07"}},
        {4, 5, {"C0 07"}},
    };
    for (const Case& c : cases) {
        CEventStream stream(nullptr, nullptr);
        auto* change = new CEventInstrumentSoundChange(nullptr, &stream, 100, 0, c.bank, 7, nullptr, nullptr);
        CRecordingQueue queue;
        // The queue hands out this one state for any track, so the method can be set without a
        // real track.
        queue.state.bankSelectMethod = c.method;
        change->Play(nullptr, 0, queue, 0);
        EXPECT_EQ(queue.Messages(), c.expected) << c.method << " " << c.bank;
        for (const auto& item : queue.items) {
            EXPECT_EQ(item.tick, 100);
            EXPECT_EQ(item.channelSource, 3);
        }
    }
    CEventStream stream(nullptr, nullptr);
    auto* change = new CEventInstrumentSoundChange(nullptr, &stream, 100, 0, 1, 7, nullptr, nullptr);
    CRecordingQueue noDevice;
    // With -1 even the program change is left out, not just the bank.
    noDevice.state.bankSelectMethod = -1;
    change->Play(nullptr, 0, noDevice, 0);
    EXPECT_TRUE(noDevice.items.empty());
}

TEST(SoundChange, SwitchesAndTheOneTickLead) {
    CEventStream stream(nullptr, nullptr);
    CFakeEngravedSoundChange engraved;
    auto* change = new CEventInstrumentSoundChange(nullptr, &stream, 960, 1, 36, 0, &engraved, nullptr);
    // The engraved slice has its earliest attack at 958, and the change goes one tick ahead of it,
    // so that it takes effect before the first note.
    EXPECT_EQ(change->GetTime(), 957);
    auto* channel = new CEventInstrumentSoundChange(nullptr, &stream, 960, 2, 4, 0, nullptr, nullptr);
    CRecordingQueue queue;
    // The offset of 10 is added to the time, not to the tick: 957 + 10 = 967. The channel switch
    // has no engraved counterpart and thus no lead, which gives 960 + 10 = 970.
    change->Play(nullptr, 10, queue, 0);
    channel->Play(nullptr, 10, queue, 0);
    EXPECT_EQ(queue.other, (std::vector<std::string>{"keyswitch 36@967", "channel 4@970"}));
    // Deleting the event has to take its engraved counterpart out of the song too.
    change->Delete(nullptr);
    EXPECT_TRUE(engraved.deleted);
}

TEST(SoundChange, BankAndProgramEventsBecomeSoundChanges) {
    CUndoManager undo;
    CEventStream stream(nullptr, nullptr);
    {
        CMidiMessageBuilder builder(&stream, 1, 1.0);
        // The two halves join into one controller event of 1 * 128 + 3 = 131, as the text after
        // the undo shows.
        builder.AddControlChange(0, 0, 1);
        builder.AddControlChange(0, 32, 3);
        builder.AddProgramChange(0, 5);
        builder.AddNoteOn(0, 60, 90);
        builder.AddNoteOff(480, 60, 0);
        builder.AddProgramChange(960, 7);  // after notes: a new change ...
        builder.AddProgramChange(980, 8);  // ... which a second program change only updates
        builder.AddNoteOn(1000, 60, 90);
        builder.AddNoteOff(1200, 60, 0);
    }
    undo.BeginTransaction("Convert");
    // The builder wrote its events without an undo manager, so the transaction holds the
    // conversion alone and undo returns to the bank and program events.
    CEventInstrumentSoundChange* first = stream.ConvertBankAndProgramToSoundChanges(&undo);
    undo.EndTransaction();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTick(), 0);
    EXPECT_EQ(first->GetBank(), 131);
    EXPECT_EQ(first->GetProgram(), 5);
    EXPECT_EQ(Describe(stream),
              "0:CEventInstrumentSoundChange 0:on60 480:off 960:CEventInstrumentSoundChange 1000:on60 1200:off");
    auto* second = static_cast<CEventInstrumentSoundChange*>(first->FindNextOfSameClass());
    // Describe prints sound changes by class name only, so their values are checked here. No note
    // lies between 960 and 980, so program 8 overwrites 7 in the change at 960; the bank carries
    // on from the first change.
    EXPECT_EQ(second->GetProgram(), 8);
    EXPECT_EQ(second->GetBank(), 131);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(Describe(stream),
              "0:cc0=131 0:CEventProgramChange 0:on60 480:off 960:CEventProgramChange "
              "980:CEventProgramChange 1000:on60 1200:off");
}

TEST(TrackState, RecordsStateAndSendsTheSetup) {
    CEventStream stream(nullptr, nullptr);
    CTrackPlaybackState state(nullptr);
    state.ResetPlaybackState();
    // After a reset the volume already counts as seen, with 96, so the setup below sends it (hex
    // 60) although no volume event is recorded.
    EXPECT_TRUE(state.controllerSeen[7]);
    EXPECT_EQ(state.controllerValue[7], 96);
    state.RecordState(new CEventInstrumentSoundChange(nullptr, &stream, 0, 0, 131, 5, nullptr, nullptr));
    state.RecordState(new CEventRPNorNRPN(nullptr, &stream, 0, 101, 0, 256, false, true));
    // 512 is 4 * 128 + 0, sent as data entry 04 and 00. The earlier 256 would have given 02, and
    // must not appear.
    state.RecordState(new CEventRPNorNRPN(nullptr, &stream, 0, 101, 0, 512, false, true));  // replaces the first
    // 12805 is 100 * 128 + 5, but the setup sends only the high half, 100 (hex 64).
    state.RecordState(new CEventControlChange(nullptr, &stream, 0, 1, 12805, true));
    state.RecordState(new CEventControlChange(nullptr, &stream, 0, 91, 40, true));
    // Key switch 36 (hex 24) goes out as a note-on followed at once by its note-off.
    state.RecordState(new CEventInstrumentSoundChange(nullptr, &stream, 0, 1, 36, 0, nullptr, nullptr));
    state.allocatedChannel = 4;
    std::vector<std::string> sent;
    state.SendTrackSetup(4, [&](DWORD m) {
        char buffer[16];
        // Unlike Messages(), this prints three bytes for any status, hence the trailing 00 after
        // the program change.
        std::snprintf(buffer, sizeof buffer, "%02X %02X %02X", int(m & 0xff), int((m >> 8) & 0xff),
                      int((m >> 16) & 0xff));
        sent.push_back(buffer);
    });
    // The order matters: bank before program, since a bank select only takes effect with the next
    // program change, and parameter number before its data entry. The controllers close the list.
    EXPECT_EQ(sent, (std::vector<std::string>{"B4 00 01", "B4 20 03", "C4 05 00", "B4 65 00", "B4 64 00", "B4 06 04",
                                              "B4 26 00", "94 24 40", "84 24 40", "B4 01 64", "B4 07 60", "B4 5B 28"}));
    EXPECT_EQ(state.currentBank, 131);
    EXPECT_EQ(state.keySwitch, 36);
}

TEST(TrackState, VolumeGoesToTheMainOrAllocatedChannelOnly) {
    CTrackPlaybackState state(nullptr);  // channel 16: automatic
    state.ResetPlaybackState();
    int sent = 0;
    // Without a track and without an allocated channel there is no channel to send to, so nothing
    // goes out.
    state.SendVolume([&](DWORD) { ++sent; });
    EXPECT_EQ(sent, 0);
    state.allocatedChannel = 2;
    DWORD last = 0;
    // SetVolumeScale takes a pointer to the sender, so it has to be a named object of exactly this
    // type.
    const CTrackPlaybackState::SendProc send = [&](DWORD m) { last = m; };
    state.SetVolumeScale(100, &send);
    // The status is in the lowest byte, then controller 7, then the value: 127, the largest a data
    // byte can hold.
    EXPECT_EQ(last, DWORD(0xB2 | 7 << 8 | 127 << 16));
}

TEST(SoundChange, SeparateBankControllersOfOldSongsConvertToo) {
    CEventStream stream(nullptr, nullptr);
    new CEventControlChange(nullptr, &stream, 0, 0, 128, true);  // controller 0 = 1, kept scaled
    new CEventControlChange(nullptr, &stream, 0, 32, 3, true);   // a low half stored on its own
    new CEventProgramChange(nullptr, &stream, 0, 5, true);
    // The conversion must add the two separate controllers, 128 + 3 = 131, and remove them along
    // with the program event, so that one event is left.
    CEventInstrumentSoundChange* first = stream.ConvertBankAndProgramToSoundChanges(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetBank(), 131);
    EXPECT_EQ(first->GetProgram(), 5);
    EXPECT_EQ(stream.CountEvents(), 1);
}

TEST(SoundChange, OneWalkDeletesUnpairedNotesThenConverts) {
    // Unpaired notes at 5 (on) and 55 (off); the first is no note between two changes.
    auto fill = [](CEventStream& stream) {
        CMidiMessageBuilder builder(&stream, 1, 1.0);
        builder.AddProgramChange(0, 5);
        // No note-off follows for pitch 72. If this note still counted, the program change at 8
        // would become a second sound change instead of updating the one at 0.
        builder.AddNoteOn(5, 72, 90);
        builder.AddProgramChange(8, 6);
        builder.AddNoteOn(10, 60, 90);
        builder.AddNoteOff(20, 60, 0);
        builder.AddControlChange(30, 0, 2);
        builder.AddProgramChange(30, 7);
        builder.AddNoteOn(40, 60, 90);
        builder.AddNoteOff(50, 60, 0);
        // A note-off without a note-on, placed directly because the builder adds none when no note
        // is open.
        new CEventNoteOff(nullptr, nullptr, &stream, 55, true, 64);
    };
    CEventStream separate(nullptr, nullptr), together(nullptr, nullptr);
    fill(separate);
    fill(together);
    // The order is needed: unpaired notes must be gone before the conversion looks for notes
    // between changes. This two-step result is what the single walk has to match.
    separate.DeleteUnpairedNotes(nullptr);
    CEventInstrumentSoundChange* first = separate.ConvertBankAndProgramToSoundChanges(nullptr);
    std::vector<SMadeSoundChange> made;
    together.DeleteUnpairedNotesAndConvertSounds(nullptr, made);
    EXPECT_EQ(Describe(together), Describe(separate));
    EXPECT_EQ(Describe(together),
              "0:CEventInstrumentSoundChange 10:on60 20:off 30:CEventInstrumentSoundChange "
              "40:on60 50:off");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].event->GetProgram(), first->GetProgram());
    // Program 6 from tick 8 has replaced 5, as only the unpaired note lay between them.
    EXPECT_EQ(made[0].event->GetProgram(), 6);
    EXPECT_FALSE(made[0].afterNote);
    EXPECT_EQ(made[1].event->GetTick(), 30);
    // Controller 0 came without a low half, so the bank is 2 * 128 = 256.
    EXPECT_EQ(made[1].event->GetBank(), 256);
    // The note from 10 to 20 lies before this change, while none came before the first.
    EXPECT_TRUE(made[1].afterNote);
}
