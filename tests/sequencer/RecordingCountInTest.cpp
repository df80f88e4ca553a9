// Keys played while a take from the song's start counts in: played and let go
// there they are no part of the take; one still held as the take begins
// starts it on its first beat. Nothing of the count-in is squeezed onto the
// first beat.
#include <gtest/gtest.h>

#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/sequencer/RecordingLink.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

using namespace KE;

namespace {

struct SCountInNote {
    int pitch;
    std::int32_t tick;
    std::int32_t length;
    // Compares pitch, tick and length together, which lets a test check a whole take with one
    // comparison of vectors.
    bool operator==(const SCountInNote&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SCountInNote; without it a failed comparison would print raw bytes.
void PrintTo(const SCountInNote& n, std::ostream* os) {
    *os << "{" << n.pitch << " at " << n.tick << " for " << n.length << "}";
}

// Stands in for the program around the engine: runs start at once, and what the engine saves or
// says is kept for the test. The transcription and track calls do nothing, so the results come
// from the take itself and not from the song.
class CountInLink : public CRecordingLink {
public:
    void WaitForLayout() override {}
    void PrepareView() override {}
    void SelectTrack(CTrack*) override {}
    void SelectSongEnd() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool StartRun(CTrack*, int) override { return true; }
    void StopRun() override {}
    bool HasDrumTrack() const override { return false; }
    void SaveTake(CSong& take) override {
        POSITION pos = nullptr;
        CTrack* track = take.GetFirstTrack(pos, 1);
        // Each save replaces the list of the one before. If the engine does not save at all the
        // old list stays, so a test that records more than once has to clear it first.
        saved.clear();
        for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsExactly(RUNTIME_CLASS(CEventNoteOn))) {
                auto* on = static_cast<CEventNoteOn*>(e);
                saved.push_back({on->GetPitch(), on->GetTick(), on->GetDurationOrZero()});
            }
    }
    void TranscribeTake(CSong&, bool, bool) override {}
    void SplitHands(CTrack*, CTrack*&, CTrack*&) override {}
    void SplitDrums(CUndoManager*, CTrack*, const std::vector<CTrack*>&) override {}
    void CopyKeySignatures(CUndoManager*, CTrack*, const CTrack*) override {}
    void RebuildSoundChanges(CUndoManager*, CTrack*) override {}

    std::vector<std::string> messages;
    std::vector<SCountInNote> saved;
};

using CountInInput = std::vector<std::pair<DWORD, CLoopbackMidiPortSystem::Message>>;

// Holds a song with one piano track and a separate take song with one track of its own. Both get
// the same eight 4/4 measures, so a tick means the same place in either. Record runs one whole
// take through a fresh engine and queue, while the songs and the link last for the whole test.
class RecordingCountIn : public ::testing::Test {
protected:
    RecordingCountIn() {
        for (CSong* s : {&song, &take}) {
            const CMeterDef meter(4, 4);
            s->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 8, FinalBarline::MovesToEnd);
        }
        takeTrack = take.GetConductor()->CreateTrack(nullptr, false, Placement::After, nullptr);
        takeTrack->SetOutputDeviceName(nullptr, "Synth");
        piano = song.GetConductor()->CreateTrack(nullptr, true, Placement::After, nullptr);
        piano->SetOutputDeviceName(nullptr, "Synth");
    }

    // A take of the first four measures after a measure of count-in (2 s at
    // 120 beats a minute): input times count from the count-in's start.
    void Record(const CountInInput& input) {
        CRecordingEngine::SSetup setup;
        setup.song = &song;
        setup.part = song.GetCurrentStaffArrangement();
        setup.take = &take;
        setup.reference = piano;
        setup.range.staffSelection = true;
        setup.range.firstStaff = setup.range.lastStaff = setup.part->FindStaffDescriptionOfTrack(piano);
        setup.range.start = CLocation(0, CSlice(0, 1));
        setup.range.end = CLocation(4, CSlice(0, 1));
        CRecordingEngine engine(link, setup);
        // A failed ASSERT leaves Record only, not the test that called it; the caller then goes on
        // to compare whatever the link holds.
        ASSERT_TRUE(engine.PrepareTarget());
        ASSERT_TRUE(engine.Begin());
        CLoopbackMidiPortSystem ports;
        ports.AddInput("Keys");
        CMidiInQueue queue(song.GetConductor());
        // Puts the first beat of the take at 2000 on the clock. A key at 1950 comes in at -50 ms,
        // one at 2250 at 250 ms, which is tick 240.
        queue.SetStartMs(-2000);
        // The callback refers to the queue, so the port is declared after it and is destroyed
        // before it.
        auto port = ports.OpenInput("Keys", [&](const unsigned char* bytes, std::size_t count) {
            queue.AddInputMessage(bytes, count, std::int32_t(clock.Now()));
        });
        // Read as the notification window reads, now and then during the take.
        for (const auto& [ms, message] : input) {
            // The times are absolute, not steps from one message to the next, so an input list has
            // to be in rising order.
            clock.Set(ms);
            ports.Feed("Keys", message);
            engine.ReadInput(queue);
        }
        engine.Finish();
    }

    CManualClock clock;
    CSong song{nullptr, nullptr, nullptr, 0};
    CSong take{nullptr, nullptr, nullptr, 0};
    CTrack* piano = nullptr;
    CTrack* takeTrack = nullptr;
    CountInLink link;
};

TEST_F(RecordingCountIn, KeysLetGoInTheCountInAreDroppedAndKeysHeldIntoTheTakeStartIt) {
    struct Case {
        const char* what;
        CountInInput input;
        std::vector<SCountInNote> kept;
    };
    // In the first case the 0x90 with velocity 0 at 600 is a note-off, so key 52 is let go too. In
    // the second, key 60 is struck at 1950 but counts from the beat: 2000 to 2250 is 240 ticks,
    // without the 50 ms before. In the third, letting go of 55 at 1900 must not end 60, which
    // lasts from the beat to 2500, 480 ticks.
    const std::vector<Case> cases{
        {"struck and let go in the count-in",
         {{0, {0x90, 50, 90}},
          {100, {0x80, 50, 0}},
          {500, {0x90, 52, 90}},
          {600, {0x90, 52, 0}},
          {1000, {0x90, 53, 90}},
          {1500, {0x80, 53, 0}},
          {2000, {0x90, 60, 100}},
          {2250, {0x80, 60, 0}}},
         {{60, 0, 240}}},
        {"struck just before the first beat and held into the take",
         {{1950, {0x90, 60, 100}}, {2250, {0x80, 60, 0}}, {2500, {0x90, 62, 100}}, {2750, {0x80, 62, 0}}},
         {{60, 0, 240}, {62, 480, 240}}},
        {"a count-in key let go while another is held over the first beat",
         {{1500, {0x90, 55, 90}}, {1800, {0x90, 60, 100}}, {1900, {0x80, 55, 0}}, {2500, {0x80, 60, 0}}},
         {{60, 0, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link.saved.clear();
        // The take song is shared by the cases, so notes left from one would be saved again with
        // the next.
        takeTrack->GetEventStream()->Clear(nullptr, false);
        Record(c.input);
        EXPECT_EQ(link.saved, c.kept);
    }
}

TEST_F(RecordingCountIn, ATakeWithOnlyCountInKeysKeepsNothingAndSaysSo) {
    // Every key is up by 800, well before the first beat at 2000, so no note reaches the take.
    Record({{200, {0x90, 60, 100}}, {300, {0x80, 60, 0}}, {700, {0x90, 62, 100}}, {800, {0x80, 62, 0}}});
    EXPECT_TRUE(link.saved.empty());
    ASSERT_EQ(link.messages.size(), 1u);
    EXPECT_EQ(link.messages[0], CRecordingEngine::kNothingKeptMessage);
}

}  // namespace
