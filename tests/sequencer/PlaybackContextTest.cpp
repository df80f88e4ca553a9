// A playback run with a manual clock: what leaves the ports when, in played
// order, with chasing, the metronome and the ends of a run.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "PlaybackFixture.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/sequencer/PlaybackScoreLink.h"

using namespace KE;
using namespace KE::test;

namespace {

// The engraved note of a note performed ahead of the measure it is written in.
class WrittenIn : public CObject, public CEventEngraving {
public:
    // Holds the zero-based measure the note is written in, which may differ from the one its tick
    // falls in. The event pointer is not owned, and DeleteFromSong does nothing, so the object can
    // live on a test's stack.
    explicit WrittenIn(int measure) : m_measure(measure) {}
    CObject* GetPieceObject() override { return this; }
    CMidiEvent* GetPieceEvent() const override { return m_event; }
    void SetPieceEvent(CUndoManager*, CMidiEvent* event) override { m_event = event; }
    CEventEngraving* GetNextPiece() const override { return nullptr; }
    void SetNextPiece(CUndoManager*, CEventEngraving*) override {}
    void ReleaseFromEvent(CUndoManager*) override { m_event = nullptr; }
    void DeleteFromSong(CUndoManager*) override {}
    bool IsEngraveNote() const override { return true; }
    int GetStartMeasureIndex() const override { return m_measure; }

private:
    int m_measure;
    CMidiEvent* m_event = nullptr;
};

// Gives the bytes as upper-case pairs with single spaces, such as "90 3C 64" for a note-on of
// pitch 60 with velocity 100. The buffer has room for two digits and the terminator.
std::string Hex(const SSent& s) {
    std::string out;
    char buffer[4];
    for (unsigned char b : s.bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        if (!out.empty()) out += " ";
        out += buffer;
    }
    return out;
}

}  // namespace

using Playback = PlaybackFixture;

// Tick 480 is 500 ms into the song. With a largest delay of 60 ms, Port B gets its note 560 ms
// after the start and Port A, whose device has no such delay, at 620 ms, so the two are heard
// together.
TEST_F(Playback, DeviceDelaysSendTheSameTickApart) {
    Measures(2);
    other->SetHardwareDelay(60);
    Note(AddTrack("Synth", 0), 60, 480, 960);
    Note(AddTrack("Other", 1), 62, 480, 960);
    Prepare();
    EXPECT_EQ(context->GetLargestDelay(), 60);
    FeedAll();
    Start();
    RunUntil(1500);
    const auto a = NoteOns("Port A");
    const auto b = NoteOns("Port B");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].ms - b[0].ms, 60u);
    EXPECT_EQ(b[0].ms - startTime, 500u + 60u);  // the delayed device gets it its delay ahead
}

// The note-on of pitch 60 is queued first but must leave last: sent before the note-off of the
// same pitch it would be silenced at once. The note-on with velocity 0 is sorted and sent as a
// note-off, 80 3E 00.
TEST_F(Playback, NoteOffGoesBeforeANoteOnOfTheSameTick) {
    Measures(1);
    CTrack* track = AddTrack();
    Prepare();
    // Messages are packed with the status in the low byte, then pitch, then velocity.
    context->QueueChannelMessage(track, 480, nullptr, 0x90 | 60 << 8 | 100 << 16, 0);
    context->QueueChannelMessage(track, 480, nullptr, 0x80 | 60 << 8 | 64 << 16, 0);
    context->QueueChannelMessage(track, 480, nullptr, 0x90 | 62 << 8 | 0 << 16, 0);  // velocity 0: a note-off
    FeedAll();
    Start();
    RunUntil(600);
    std::vector<std::string> sent;
    for (const SSent& s : log)
        if (s.IsNoteOn() || s.IsNoteOff()) sent.push_back(Hex(s));
    EXPECT_EQ(sent, (std::vector<std::string>{"80 3C 40", "80 3E 00", "90 3C 64"}));
}

// The start lies at measure index 2, behind every event but the note. Controller 91 shows the two
// ways of catching up: the set-up sends just its last value, 50 (0x32), while the chase afterwards
// replays 40 and then 50 in stream order with the programs and the SysEx between them.
TEST_F(Playback, MidSongStartChasesControllersProgramsSoundChangesAndSysEx) {
    Measures(4);
    CTrack* track = AddTrack("Synth", 2);
    CEventStream* stream = track->GetEventStream();
    new CEventControlChange(nullptr, stream, 0, 91, 40, true);
    new CEventProgramChange(nullptr, stream, 10, 5, true);
    new CEventInstrumentSoundChange(nullptr, stream, 100, 0, 0, 7, nullptr, nullptr);
    auto* sysex = new CEventSysEx(nullptr, stream, 200, true);
    const BYTE bytes[] = {0xF0, 0x43, 0x10, 0xF7};
    sysex->SetData(nullptr, bytes, 4);
    new CEventControlChange(nullptr, stream, 2000, 91, 50, true);
    // The note lasts 160 ticks, about 167 ms, so its note-off falls within the 200 ms the test
    // runs.
    Note(track, 60, 3840, 4000);
    CPlaybackContext::SPrepare prepare;
    prepare.start = prepare.beatOrigin = 3840;
    Prepare(prepare);
    FeedAll();
    Start();
    RunUntil(200);
    std::vector<std::string> sent;
    for (const SSent& s : log) sent.push_back(Hex(s));
    EXPECT_EQ(sent, (std::vector<std::string>{// The set-up: the sound and controllers in effect at the start.
                                              "B2 00 00", "B2 20 00", "C2 07", "B2 07 60", "B2 5B 32",
                                              // The start measure's note, then what is chased, in stream order.
                                              "92 3C 64", "B2 5B 28", "C2 05", "B2 00 00", "C2 07", "F0 43 10 F7",
                                              "B2 5B 32", "82 3C 40"}));
    EXPECT_TRUE(AllNotesOff());
}

// Measures 0 to 3 are played twice, then 4 and 5 once. The early note lies at tick 7560, inside
// measure 3, but is written in measure 4, so it belongs only to the pass that goes on into measure
// 4.
TEST_F(Playback, RepeatRunsOnWithoutAGapAndDropsTheEarlyNoteOfTheMeasureAfter) {
    Measures(6);
    conductor->SetRepeatStartAt(0, true, /*recompile=*/true);
    conductor->SetRepeatEndAt(3, true, /*recompile=*/true);
    CTrack* track = AddTrack();
    for (int m = 0; m < 6; ++m) Note(track, 60 + m, m * 1920, m * 1920 + 240);
    WrittenIn early(4);
    // Starts 120 ticks, or 125 ms, ahead of measure 4, which the second pass reaches at 16000 ms;
    // hence 15875 in the expected list.
    Note(track, 80, 4 * 1920 - 120, 4 * 1920 - 60, &early);
    Prepare();
    FeedAll();
    Start();
    RunUntil(21000);
    std::vector<std::pair<int, DWORD>> ons;
    for (const SSent& s : NoteOns()) ons.push_back({s.bytes[1], s.ms - startTime});
    // 1920 ticks are 2000 ms; the second pass continues at 8000 ms.
    EXPECT_EQ(ons, (std::vector<std::pair<int, DWORD>>{{60, 0},
                                                       {61, 2000},
                                                       {62, 4000},
                                                       {63, 6000},
                                                       {60, 8000},
                                                       {61, 10000},
                                                       {62, 12000},
                                                       {63, 14000},
                                                       {80, 15875},
                                                       {64, 16000},
                                                       {65, 18000}}));
    EXPECT_TRUE(AllNotesOff());
    // The jump back at the repeat must not count as an end of the run.
    EXPECT_EQ(Count(kMsgPlaybackStopped), 1);
}

// An eighth is 240 ticks or 250 ms, and the groups of three start at 0 and 720. The notices mark
// both starts with the same accent 1, while the clicks tell them apart: 76 for the down beat, 77
// for the second group, 78 for the rest.
TEST_F(Playback, SixEightClicksOnEveryEighthWithTwoGroupStarts) {
    Measures(1, CMeterDef(6, 8));
    Prepare({}, /*metronome=*/true);
    FeedAll();
    Start();
    RunUntil(2000);
    std::vector<std::tuple<int, int, int>> beats;
    for (const SNotice& n : notices)
        if (n.message == kMsgMetronomeBeat) beats.emplace_back(n.beat.measure, n.beat.position, n.beat.accent);
    EXPECT_EQ(beats, (std::vector<std::tuple<int, int, int>>{
                         {0, 0, 1}, {0, 240, 0}, {0, 480, 0}, {0, 720, 1}, {0, 960, 0}, {0, 1200, 0}}));
    std::vector<std::pair<int, DWORD>> clicks;
    for (const SSent& s : NoteOns()) clicks.push_back({s.bytes[1], s.ms - startTime});
    // Down beat, other group start and the other beats each have their note.
    EXPECT_EQ(clicks,
              (std::vector<std::pair<int, DWORD>>{{76, 0}, {78, 250}, {78, 500}, {77, 750}, {78, 1000}, {78, 1250}}));
    EXPECT_TRUE(AllNotesOff());
}

TEST_F(Playback, CountInIsQueuedOnceHoweverOftenTheQueueIsFed) {
    Measures(2);
    Note(AddTrack(), 60, 0, 240);
    CPlaybackContext::SPrepare prepare;
    // Negative ticks lie before the song: the count-in fills -1920 to 0, which takes 2000 ms, so
    // the song's first note sounds 2000 ms after the run starts.
    prepare.start = -1920;
    prepare.beatOrigin = -1920;
    prepare.countIn = 1920;
    Prepare(prepare);
    // The queue is fed in small steps, then by FeedAll, then once more, and each call could queue
    // the clicks again if the run did not remember having done so.
    for (int i = 0; i < 5; ++i) context->Feed(480);
    FeedAll();
    context->Feed(7680);
    Start();
    RunUntil(6000);
    int countIn = 0;
    // Count-in beats are recognised by their negative measure; there must be four, one for each
    // quarter.
    for (const SNotice& n : notices) countIn += n.message == kMsgMetronomeBeat && n.beat.measure < 0;
    EXPECT_EQ(countIn, 4);
    std::vector<std::pair<int, DWORD>> ons;
    for (const SSent& s : NoteOns()) ons.push_back({s.bytes[1], s.ms - startTime});
    // The metronome is off: only the count-in clicks sound, then the song.
    EXPECT_EQ(ons, (std::vector<std::pair<int, DWORD>>{{76, 0}, {77, 500}, {77, 1000}, {77, 1500}, {60, 2000}}));
    EXPECT_TRUE(AllNotesOff());
}

TEST_F(Playback, OpenEndMetronomeGoesOnPastTheEnd) {
    Measures(1);
    CPlaybackContext::SPrepare prepare;
    prepare.record = true;
    prepare.openEnd = true;
    Prepare(prepare, /*metronome=*/true);
    FeedAll();
    Start();
    // True means the run has not ended. The single measure is over after 2000 ms, yet no stop
    // notice may come.
    EXPECT_TRUE(RunUntil(8000));  // two measures past the end and it still runs
    EXPECT_EQ(Count(kMsgPlaybackStopped), 0);
    std::vector<DWORD> after;
    for (const SSent& s : NoteOns())
        if (s.ms - startTime >= 2000) after.push_back(s.ms - startTime);
    // Checked before the loop because the loop indexes the first 11 clicks, from 2000 to 7000 ms.
    // A lower bound leaves room for the clicks after those, up to where the run is cut off.
    ASSERT_GE(after.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(after[i], 2000 + 500 * i) << i;
    // An open-ended run does not finish by itself, so the test has to stop it before asking
    // whether the notes are off.
    context->StopPlayback(1);
    EXPECT_TRUE(AllNotesOff());
}

// Sixteen automatic tracks use up the sixteen MIDI channels. The seventeenth has pitch 40 + 16 =
// 56 and two notes, but its lack of a channel is reported once, not for each note. The others send
// 16 * 2 = 32 notes.
TEST_F(Playback, SeventeenthAutomaticTrackIsReportedOnceAndNotSent) {
    Measures(2);
    for (int i = 0; i < 17; ++i) {
        CTrack* track = AddTrack("Synth", kAutoMidiChannel);
        Note(track, 40 + i, 0, 960);
        Note(track, 40 + i, 960, 1800);
    }
    Prepare();
    FeedAll();
    Start();
    RunUntil(4100);
    EXPECT_EQ(Count(kMsgNoFreeChannel), 1);
    int sent = 0;
    for (const SSent& s : NoteOns()) {
        EXPECT_NE(s.bytes[1], 56);
        ++sent;
    }
    EXPECT_EQ(sent, 32);
    EXPECT_TRUE(AllNotesOff());
}

// Muting holds back the notes alone. Controllers and programs still go out, so the channel has the
// right state whatever is heard.
TEST_F(Playback, MutedTrackStillSendsControllersAndPrograms) {
    Measures(1);
    CTrack* track = AddTrack("Synth", 3);
    new CEventControlChange(nullptr, track->GetEventStream(), 0, 91, 40, true);
    new CEventProgramChange(nullptr, track->GetEventStream(), 240, 9, true);
    Note(track, 60, 0, 480);
    track->SetMuted(nullptr, true);
    Prepare();
    FeedAll();
    Start();
    RunUntil(2100);
    std::vector<std::string> sent;
    for (const SSent& s : log)
        if ((s.status() & 0x0f) == 3) sent.push_back(Hex(s));
    // Looks for the single messages rather than a whole sequence, because the set-up at the start
    // also sends to this channel.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "B3 5B 28"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "C3 09"), sent.end());
    EXPECT_TRUE(NoteOns().empty());
}

TEST_F(Playback, StopsAtTheEndWithZeroAndByTheUserWithOne) {
    Measures(1);
    CTrack* track = AddTrack();
    Note(track, 60, 0, 1920);
    Prepare();
    FeedAll();
    Start();
    // False means the run came to its end on its own, which posts the stop notice with 0 and stops
    // the timer once.
    EXPECT_FALSE(RunUntil(5000));
    ASSERT_EQ(Count(kMsgPlaybackStopped), 1);
    EXPECT_EQ(notices.back().message, kMsgPlaybackStopped);
    EXPECT_EQ(notices.back().wParam, 0u);
    EXPECT_EQ(timerStops, 1);

    // Count looks through the whole list, so the first run's stop notice has to go before the
    // second run is counted.
    notices.clear();
    Prepare();
    FeedAll();
    Start();
    EXPECT_TRUE(RunUntil(1000));
    context->StopPlayback(1);
    // A tick after the stop returns 0 and must not post a second notice; the count below is still
    // 1.
    EXPECT_EQ(context->OnTimerTick(), 0);
    ASSERT_EQ(Count(kMsgPlaybackStopped), 1);
    EXPECT_EQ(notices.back().wParam, 1u);
    EXPECT_TRUE(AllNotesOff());
}

// The notes begin at 0, 250 and 500 ms and last until 3125 ms, so the stops at 10, 300, 600 and
// 1700 ms cut off one, two, three and three sounding notes, with metronome clicks on the other
// device besides.
TEST_F(Playback, EveryNoteSentIsEndedWhenARunStops) {
    Measures(2);
    config->SetMetronome(other, 9, 76, 77, 78, 127, 100, 80, 240);
    CTrack* fixed = AddTrack("Synth", 0);
    CTrack* automatic = AddTrack("Synth", kAutoMidiChannel);
    Note(fixed, 60, 0, 3000);
    Note(automatic, 64, 240, 3000);
    Note(automatic, 67, 480, 3000);
    for (DWORD stopAt : {10u, 300u, 600u, 1700u}) {
        // Each pass is judged by its own messages; without this, notes of an earlier pass would
        // satisfy the check that something sounded.
        log.clear();
        Prepare({}, /*metronome=*/true);
        FeedAll();
        Start();
        RunUntil(stopAt);
        context->StopPlayback(1);
        EXPECT_FALSE(NoteOns().empty()) << stopAt;
        EXPECT_TRUE(AllNotesOff()) << stopAt;
    }
}

namespace {

// Two measures a page; each measure has a lyric highlighted for 240 ticks.
class FakeScore : public CPlaybackScoreLink {
public:
    int GetPageOfMeasure(int measure) override { return measure / 2; }
    void QueueMeasureHighlights(CPlaybackContext& context, int, std::int32_t songStart, std::int32_t) override {
        // Adding the context's offset turns a position in the song into one in the run; the two
        // differ once a repeat has been played.
        const std::int32_t played = songStart + context.GetOffset();
        context.QueueHighlight(played, nullptr, nullptr, true, CPlaybackContext::kLyricHighlight);
        context.QueueHighlight(played + 240, nullptr, nullptr, false, CPlaybackContext::kLyricHighlight);
    }
    LPARAM CreateHandle(COndrel*) override { return ++created; }
    void (*GetHandleRelease())(LPARAM) override {
        return [](LPARAM) { ++released; };
    }
    int created = 0;
    // Static because the release function is a plain function pointer: its lambda cannot capture
    // the score, so it can reach only static data.
    static inline int released = 0;
};

}  // namespace

// Page 1 begins with measure 2 at 4000 ms, and the lead of 240 ticks brings its turn forward to
// 3750. Each of the four measures gives one highlight on and one off, or none when lyric
// highlights are switched off; the page turns stay the same.
TEST_F(Playback, PageTurnsAheadByTheLeadAndLyricHighlightsUnlessOff) {
    Measures(4);
    for (bool lyrics : {true, false}) {
        notices.clear();
        FakeScore score;
        // The counter outlives each score, so it is set back for every pass to be comparable with
        // that score's own count.
        FakeScore::released = 0;
        CPlaybackContext::SPrepare prepare;
        prepare.score = &score;
        Prepare(prepare);
        context->SetPageTurnLead(240);
        context->SetHighlights(true, lyrics, true);
        FeedAll();
        Start();
        EXPECT_FALSE(RunUntil(9000));
        std::vector<std::pair<WPARAM, DWORD>> pages;
        std::vector<WPARAM> highlights;
        for (const SNotice& n : notices) {
            if (n.message == kMsgPageTurn) pages.push_back({n.wParam, n.ms - startTime});
            if (n.message == kMsgHighlight) highlights.push_back(n.wParam);
        }
        // The second page 240 ticks (250 ms) before its first measure.
        EXPECT_EQ(pages, (std::vector<std::pair<WPARAM, DWORD>>{{0, 0}, {1, 3750}}));
        if (lyrics)
            EXPECT_EQ(highlights, (std::vector<WPARAM>{1, 0, 1, 0, 1, 0, 1, 0}));
        else
            EXPECT_TRUE(highlights.empty());
        EXPECT_EQ(FakeScore::released, score.created);  // every handle given back
    }
}

TEST_F(Playback, TempoScaleSpeedsTheClock) {
    Measures(1);
    Note(AddTrack(), 60, 480, 960);
    context = nullptr;
    CPlaybackContext::SPrepare prepare;
    Prepare(prepare);
    // The scale multiplies durations, so 0.5 is twice as fast: the note at tick 480 comes after
    // 250 ms instead of 500. The context is prepared again after the scale is set.
    context->SetTempoScale(0.5);
    ASSERT_TRUE(context->Prepare({.config = config}));
    EXPECT_EQ(context->GetTempoScale(), 0.5);
    FeedAll();
    Start();
    RunUntil(1000);
    ASSERT_EQ(NoteOns().size(), 1u);
    EXPECT_EQ(NoteOns()[0].ms - startTime, 250u);
}

// The value 250000 is microseconds for a quarter, against 500000 by default. Measure 0 takes 2000
// ms and the later ones 1000. The second pass starts at 4000 ms and must return to the slow tempo,
// so pitch 61 comes at 6000; keeping the fast one would bring it at 5000.
TEST_F(Playback, TempoOfEachPassHoldsAcrossTheRepeat) {
    Measures(5);
    conductor->SetRepeatStartAt(0, true, /*recompile=*/true);
    conductor->SetRepeatEndAt(2, true, /*recompile=*/true);
    new CEventTempo(nullptr, conductor->GetEventStream(), 1920, 250000, true);  // twice as fast from measure 2
    CTrack* track = AddTrack();
    for (int m = 0; m < 5; ++m) Note(track, 60 + m, m * 1920, m * 1920 + 240);
    Prepare();
    FeedAll();
    Start();
    RunUntil(12000);
    std::vector<std::pair<int, DWORD>> ons;
    for (const SSent& s : NoteOns()) ons.push_back({s.bytes[1], s.ms - startTime});
    EXPECT_EQ(ons, (std::vector<std::pair<int, DWORD>>{
                       {60, 0}, {61, 2000}, {62, 3000}, {60, 4000}, {61, 6000}, {62, 7000}, {63, 8000}, {64, 9000}}));
}

// Notes lie 960 ticks apart, with the end at 2880 in the middle of the second measure. The end is
// exclusive: pitch 62 at 1920 is played, pitch 63 at exactly 2880 is not.
TEST_F(Playback, AnEndInsideAMeasureQueuesThatMeasureUpToIt) {
    Measures(3);
    CTrack* track = AddTrack();
    for (int tick = 0; tick < 3 * 1920; tick += 960) Note(track, 60 + tick / 960, tick, tick + 240);
    CPlaybackContext::SPrepare prepare;
    prepare.end = 1920 + 960;
    Prepare(prepare);
    FeedAll();
    Start();
    EXPECT_FALSE(RunUntil(10000));
    std::vector<int> pitches;
    for (const SSent& s : NoteOns()) pitches.push_back(s.bytes[1]);
    EXPECT_EQ(pitches, (std::vector<int>{60, 61, 62}));
    EXPECT_EQ(notices.back().message, kMsgPlaybackStopped);
    EXPECT_TRUE(AllNotesOff());
}

// The sound change on note 36 shares tick 0 with a note that was added before it, yet both its
// note-on and its note-off go first, so the instrument has switched when the note arrives. The
// change at tick 480 moves the track to channel 5, and the later note starts and ends there.
TEST_F(Playback, KeySwitchGoesAheadOfItsNotesAndAChannelSwitchMovesTheTrack) {
    Measures(1);
    CTrack* track = AddTrack("Synth", 0);
    CEventStream* stream = track->GetEventStream();
    Note(track, 60, 0, 240);
    new CEventInstrumentSoundChange(nullptr, stream, 0, 1, 36, 0, nullptr, nullptr);
    new CEventInstrumentSoundChange(nullptr, stream, 480, 2, 5, 0, nullptr, nullptr);
    Note(track, 62, 960, 1200);
    Prepare();
    context->SetSecondsNotification(true);
    FeedAll();
    Start();
    EXPECT_FALSE(RunUntil(3000));
    std::vector<std::string> sent;
    for (const SSent& s : log)
        if (s.IsNoteOn() || s.IsNoteOff()) sent.push_back(Hex(s));
    EXPECT_EQ(sent, (std::vector<std::string>{"90 24 40", "80 24 40", "90 3C 64", "80 3C 40", "95 3E 64", "85 3E 40"}));
    EXPECT_EQ(Count(kMsgSeconds), 2);  // seconds 0 and 1, while items are left
}
