// A recording take from MIDI input to the song: the choice of target
// tracks, the free channel, the clean-up of the take and failed saves.
#include <gtest/gtest.h>

#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/sequencer/RecordingLink.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

using namespace KE;

namespace {

struct SNote {
    int pitch;
    std::int32_t tick;
    std::int32_t length;
};

// Plays the program around the engine and notes down what the engine asks of it: counters for
// runs, stops and transcriptions, the last channel and selected track, and the notes of the saved
// take. Some values are taken in the middle of Finish, because they are different again by the
// time it returns.
class FakeLink : public CRecordingLink {
public:
    void WaitForLayout() override {}
    void PrepareView() override { ++viewsPrepared; }
    void SelectTrack(CTrack* track) override { selected = track; }
    void SelectSongEnd() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Reports success every time, so a take that fails to begin was refused by the engine itself.
    bool StartRun(CTrack*, int channel) override {
        runChannel = channel;
        return ++runs > 0;
    }
    void StopRun() override { ++stops; }
    bool HasDrumTrack() const override { return false; }
    void SaveTake(CSong& take) override {
        POSITION pos = nullptr;
        CTrack* track = take.GetFirstTrack(pos, 1);
        saved.clear();
        for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsExactly(RUNTIME_CLASS(CEventNoteOn))) {
                auto* on = static_cast<CEventNoteOn*>(e);
                saved.push_back({on->GetPitch(), on->GetTick(), on->GetDurationOrZero()});
            }
        // Raised after the notes are copied, so saved still shows what the engine tried to save
        // when the save fails.
        if (saveFails) RaiseEngineError(17001, saveError);
    }
    void TranscribeTake(CSong&, bool, bool) override {
        ++transcribed;
        // Taken during the call: the engine is expected to have no current undo manager while it
        // transcribes and to put the earlier one back afterwards.
        undoWhileTranscribing = GetCurrentUndoManager();
    }
    void SplitHands(CTrack*, CTrack*&, CTrack*&) override {}
    void SplitDrums(CUndoManager*, CTrack*, const std::vector<CTrack*>&) override {}
    void CopyKeySignatures(CUndoManager*, CTrack*, const CTrack*) override {}
    void RebuildSoundChanges(CUndoManager*, CTrack* target) override {
        // Taken while the take is being merged, when the song may be longer than it is after
        // Finish.
        measuresAfterMerge = target->GetConductor()->GetMeasureCount();
    }

    // runChannel starts at -1 because 0 is a real channel, so a run that was never started can be
    // told from one on channel 0.
    int viewsPrepared = 0, runs = 0, stops = 0, transcribed = 0, runChannel = -1;
    CTrack* selected = nullptr;
    CUndoManager* undoWhileTranscribing = nullptr;
    int measuresAfterMerge = 0;
    std::vector<std::string> messages;
    std::vector<SNote> saved;
    bool saveFails = false;
    std::string saveError;
};

// Holds the song under test and a take song with one track, both with eight 4/4 measures. A test
// adds tracks, makes a setup with Take, then calls PrepareTarget, Begin, Play and Finish in that
// order. The take song is not emptied between engines, so a test that records more than once
// clears it itself.
class Recording : public ::testing::Test {
protected:
    Recording() {
        for (CSong* s : {&song, &take}) {
            const CMeterDef meter(4, 4);
            s->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 8, FinalBarline::MovesToEnd);
        }
        takeTrack = take.GetConductor()->CreateTrack(nullptr, false, Placement::After, nullptr);
        takeTrack->SetOutputDeviceName(nullptr, "Synth");
    }
    CTrack* AddTrack(int channel, bool drum = false, int lines = 5) {
        CTrack* track = song.GetConductor()->CreateTrack(nullptr, true, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, "Synth");
        track->SetMidiChannel(nullptr, channel);
        if (drum) track->SetDrumSettings(nullptr, true, lines, false, 0);
        return track;
    }
    int TrackCount() const {
        int n = 0;
        POSITION pos = nullptr;
        for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) ++n;
        return n;
    }
    CStaffDescription* StaffOf(CTrack* track) {
        return song.GetCurrentStaffArrangement()->FindStaffDescriptionOfTrack(track);
    }
    // Makes a setup for the first four measures. With no first track there is no staff selection
    // and the engine has to find a target; with a first track alone, that staff is both ends of
    // the range.
    CRecordingEngine::SSetup Take(CTrack* first, CTrack* last = nullptr) {
        CRecordingEngine::SSetup setup;
        setup.song = &song;
        setup.part = song.GetCurrentStaffArrangement();
        setup.take = &take;
        setup.reference = first;
        setup.range.staffSelection = first != nullptr;
        setup.range.firstStaff = first ? StaffOf(first) : nullptr;
        setup.range.lastStaff = last ? StaffOf(last) : setup.range.firstStaff;
        setup.range.start = CLocation(0, CSlice(0, 1));
        setup.range.end = CLocation(4, CSlice(0, 1));
        // Errors go to a list of their own, apart from the messages shown through the link, so a
        // test can tell a failed save from a refused take.
        setup.error = [this](const std::string& text) { errors.push_back(text); };
        return setup;
    }
    // Played into the loopback input at the given ms, read by the engine as
    // the notification window would.
    void Play(CRecordingEngine& engine, const std::vector<std::pair<DWORD, CLoopbackMidiPortSystem::Message>>& input) {
        CLoopbackMidiPortSystem ports;
        ports.AddInput("Keys");
        CMidiInQueue queue(song.GetConductor());
        auto port = ports.OpenInput("Keys", [&](const unsigned char* bytes, std::size_t count) {
            queue.AddInputMessage(bytes, count, std::int32_t(clock.Now()));
        });
        for (const auto& [ms, message] : input) {
            clock.Set(ms);
            ports.Feed("Keys", message);
            // The queue is read early only when it holds more than a hundred entries; a shorter
            // input is read in one go by the last ReadInput.
            if (queue.GetCount() > 100) engine.ReadInput(queue);
        }
        engine.ReadInput(queue);
    }

    CManualClock clock;
    CSong song{nullptr, nullptr, nullptr, 0};
    CSong take{nullptr, nullptr, nullptr, 0};
    CTrack* takeTrack = nullptr;
    FakeLink link;
    std::vector<std::string> errors;
};

TEST_F(Recording, NotesPlayedComeBackOnTheirBeats) {
    CTrack* piano = AddTrack(0);
    CRecordingEngine engine(link, Take(piano));
    ASSERT_TRUE(engine.PrepareTarget());
    ASSERT_TRUE(engine.Begin());
    EXPECT_EQ(link.runChannel, 1);  // channel 0 is the piano's
    // A current undo manager is set so that the test can see it put aside during transcription and
    // restored by Finish. It is global state and is reset below, so that later tests don't inherit
    // it.
    SetCurrentUndoManager(song.GetUndoManager());
    // At 120 beats a minute 500 ms are 480 ticks: key 60 lasts 240, key 64 starts at 480 and lasts
    // 480. Its note-off is a 0x90 with velocity 0, and the timing clock byte 0xf8 leaves no note.
    Play(engine, {{0, {0x90, 60, 100}},
                  {250, {0x80, 60, 0}},
                  {500, {0xf8}},
                  {500, {0x90, 64, 90}},
                  {1000, {0x90, 64, 0}},
                  {1000, {0x90, 67, 80}}});
    engine.Finish();
    // The last key, still held, has no length of its own: one of three notes
    // is enough to keep it, a tick long.
    ASSERT_EQ(link.saved.size(), 3u);
    EXPECT_EQ(link.saved[0].pitch, 60);
    EXPECT_EQ(link.saved[0].tick, 0);
    EXPECT_EQ(link.saved[0].length, 240);
    EXPECT_EQ(link.saved[1].tick, 480);
    EXPECT_EQ(link.saved[1].length, 480);
    EXPECT_EQ(link.saved[2].tick, 960);
    EXPECT_EQ(link.saved[2].length, 1);
    EXPECT_EQ(link.stops, 1);
    EXPECT_EQ(link.transcribed, 1);
    EXPECT_EQ(link.undoWhileTranscribing, nullptr);
    EXPECT_EQ(GetCurrentUndoManager(), song.GetUndoManager());
    SetCurrentUndoManager(nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(engine.IsEditOpen());
}

TEST_F(Recording, KeysHeldAtTheEndStayWhenAQuarterOfTheTakeOrMore) {
    struct Case {
        int notes;
        int held;
        size_t kept;
    };
    // The limit is a quarter, itself included: 1 of 4 stays, while 1 of 5 and 2 of 9 are dropped,
    // leaving 4 and 7 notes. With 3 of 8 or 3 of 3 everything stays.
    for (const Case c : {Case{4, 1, 4}, Case{5, 1, 4}, Case{3, 3, 3}, Case{8, 3, 8}, Case{9, 2, 7}}) {
        SCOPED_TRACE(std::to_string(c.held) + " of " + std::to_string(c.notes));
        takeTrack->GetEventStream()->Clear(nullptr, false);
        link.saved.clear();
        CRecordingEngine engine(link, Take(AddTrack(0)));
        ASSERT_TRUE(engine.PrepareTarget());
        ASSERT_TRUE(engine.Begin());
        std::vector<std::pair<DWORD, CLoopbackMidiPortSystem::Message>> input;
        for (int i = 0; i < c.notes; ++i) {
            const DWORD at = DWORD(i) * 500;
            // The cast is needed because a braced list of bytes does not accept an int that may
            // not fit.
            const auto pitch = static_cast<unsigned char>(60 + i);
            input.push_back({at, {0x90, pitch, 100}});
            // The first keys of the list are the held ones: they get no note-off, and the later
            // keys are played and let go while they are down.
            if (i >= c.held) input.push_back({at + 250, {0x80, pitch, 0}});
        }
        Play(engine, input);
        engine.Finish();
        EXPECT_EQ(link.saved.size(), c.kept);
    }
}

TEST_F(Recording, NoFreeChannelRecordsNothing) {
    CTrack* first = nullptr;
    // One track on each of the sixteen MIDI channels leaves none for the take. The target is still
    // found; Begin is what refuses, and it does so before a run is started.
    for (int channel = 0; channel < 16; ++channel) {
        CTrack* t = AddTrack(channel);
        if (!first) first = t;
    }
    CRecordingEngine engine(link, Take(first));
    ASSERT_TRUE(engine.PrepareTarget());
    EXPECT_FALSE(engine.Begin());
    ASSERT_EQ(link.messages.size(), 1u);
    EXPECT_EQ(link.messages[0], CRecordingEngine::kNoChannelMessage);
    EXPECT_EQ(link.runs, 0);
    EXPECT_FALSE(engine.IsRecording());
    EXPECT_FALSE(engine.IsEditOpen());
}

TEST_F(Recording, StavesTheTakeCanGoTo) {
    // The order of creation matters: the cases below rely on the staves standing in this order, as
    // a range is walked from its first staff to its last.
    CTrack* a = AddTrack(0);
    CTrack* b = AddTrack(1);
    CTrack* c = AddTrack(2);
    CTrack* kit = AddTrack(9, true, 5);
    CTrack* drum1 = AddTrack(9, true, 1);
    CTrack* drum2 = AddTrack(9, true, 1);
    CTrack* drum3 = AddTrack(9, true, 1);
    struct Case {
        CTrack* first;
        CTrack* last;
        bool takes;
        CTrack* second;
    };
    // One staff will do, and so will two neighbouring ordinary staves, the lower one becoming the
    // second target. Three ordinary staves, or a mix with a drum staff, are refused, as is a
    // five-line drum staff with a one-line one. One-line drum staves may be more than two, but
    // then there is no second target.
    for (const Case& k :
         {Case{a, a, true, nullptr}, Case{a, b, true, b}, Case{a, c, false, nullptr}, Case{c, kit, false, nullptr},
          Case{kit, drum1, false, nullptr}, Case{drum1, drum2, true, drum2}, Case{drum1, drum3, true, nullptr},
          // Walking on from drum2 never meets drum1.
          Case{drum2, drum1, false, nullptr}}) {
        link.messages.clear();
        CRecordingEngine engine(link, Take(k.first, k.last));
        // Begin is not called, so no case starts a run and all of them can share the same song.
        EXPECT_EQ(engine.PrepareTarget(), k.takes);
        EXPECT_EQ(engine.GetSecondTarget(), k.second);
        if (k.takes) {
            EXPECT_EQ(engine.GetTarget(), k.first);
            EXPECT_TRUE(link.messages.empty());
        } else {
            ASSERT_EQ(link.messages.size(), 1u);
            EXPECT_EQ(link.messages[0], CRecordingEngine::kSelectStavesMessage);
        }
    }
}

TEST_F(Recording, WithoutAStaffTheTakeGoesToASilentLastTrackOrANewOne) {
    CTrack* piano = AddTrack(0);
    {
        // The piano has no notes yet, so as the last track it is taken as it is and selected.
        CRecordingEngine engine(link, Take(nullptr));
        ASSERT_TRUE(engine.PrepareTarget());
        EXPECT_EQ(engine.GetTarget(), piano);
        EXPECT_EQ(link.selected, piano);
    }
    // The constructor is given the piano's stream and no separate insert follows. With a note in
    // it the piano is no longer silent, so the next take needs a new track.
    auto* note = new CEventNoteOn(nullptr, piano->GetEventStream(), nullptr, piano, 60, 0, 100, true);
    (void)note;
    const int tracks = TrackCount();
    CRecordingEngine engine(link, Take(nullptr));
    ASSERT_TRUE(engine.PrepareTarget());
    EXPECT_NE(engine.GetTarget(), piano);
    EXPECT_EQ(TrackCount(), tracks + 1);
    // The new track has to cover the whole song, not just the four measures of the take.
    EXPECT_EQ(engine.GetTarget()->GetMeasureCount(), song.GetConductor()->GetMeasureCount());
    EXPECT_FALSE(engine.GetTarget()->GetHideWhenEmpty());
    EXPECT_EQ(link.selected, engine.GetTarget());
    // The counter runs over both engines of this test, and one call is all there is.
    EXPECT_EQ(link.viewsPrepared, 1);
}

TEST_F(Recording, AFailedSaveNamesTheEngineError) {
    CTrack* piano = AddTrack(0);
    // The engine's text goes in brackets; when it is empty the brackets are left out and the
    // sentence ends with a full stop.
    for (const auto& [error, text] :
         {std::pair<std::string, std::string>{"Disk full", "Cannot save recording (Disk full)"},
          {"", "Cannot save recording."}}) {
        errors.clear();
        link.saveFails = true;
        link.saveError = error;
        CRecordingEngine engine(link, Take(piano));
        ASSERT_TRUE(engine.PrepareTarget());
        ASSERT_TRUE(engine.Begin());
        Play(engine, {{0, {0x90, 60, 100}}, {400, {0x80, 60, 0}}});
        engine.Finish();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], text);
        EXPECT_FALSE(engine.IsEditOpen());
        // The notes were played and collected, but after a failed save none of them may reach the
        // song.
        EXPECT_FALSE(piano->HasSoundingEvents());
        takeTrack->GetEventStream()->Clear(nullptr, false);
    }
}

TEST_F(Recording, AnEmptyTakeChangesNothing) {
    CTrack* piano = AddTrack(0);
    CRecordingEngine engine(link, Take(piano));
    ASSERT_TRUE(engine.PrepareTarget());
    ASSERT_TRUE(engine.Begin());
    // Active sensing and timing clock are input but not notes, so the take counts as empty:
    // nothing is saved or transcribed, and that is not an error.
    Play(engine, {{0, {0xfe}}, {100, {0xf8}}});
    engine.Finish();
    EXPECT_TRUE(link.saved.empty());
    EXPECT_EQ(link.transcribed, 0);
    EXPECT_FALSE(engine.IsEditOpen());
    EXPECT_FALSE(piano->HasSoundingEvents());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Recording, AKeyHeldThroughATakeWithItsOwnTempoEndsWithTheTake) {
    CTrack* piano = AddTrack(0);
    CRecordingEngine::SSetup setup = Take(piano);
    setup.takeCarriesTempo = true;
    CRecordingEngine engine(link, setup);
    ASSERT_TRUE(engine.PrepareTarget());
    ASSERT_TRUE(engine.Begin());
    // Key 48 gets no note-off. The controller message at 1000 is the last input and marks the end
    // of the take, so the key lasts 1000 ms or 960 ticks, not the single tick it would get in a
    // take without its own tempo.
    Play(engine, {{0, {0x90, 48, 100}}, {500, {0x90, 60, 100}}, {750, {0x80, 60, 0}}, {1000, {0xb0, 64, 0}}});
    engine.Finish();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(link.saved.size(), 2u);
    EXPECT_EQ(link.saved[0].pitch, 48);
    EXPECT_EQ(link.saved[0].length, 960);
}

TEST_F(Recording, MeasuresPastTheSongThatKeepNothingGoAgain) {
    CTrack* piano = AddTrack(0);
    CRecordingEngine::SSetup setup = Take(piano);
    // The range ends where the song ends, so input that goes on longer needs measures the song
    // does not have yet.
    setup.range.end = song.GetConductor()->GetEndLocation();
    CRecordingEngine engine(link, setup);
    ASSERT_TRUE(engine.PrepareTarget());
    ASSERT_TRUE(engine.Begin());
    // Past the eight measures of the song: the take lasts ten.
    Play(engine, {{0, {0x90, 60, 100}}, {20000, {0x80, 60, 0}}});
    engine.Finish();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(link.measuresAfterMerge, 10);
    EXPECT_EQ(song.GetConductor()->GetMeasureCount(), 8);
    EXPECT_TRUE(song.GetConductor()->HasFinalBarline());
}

}  // namespace
