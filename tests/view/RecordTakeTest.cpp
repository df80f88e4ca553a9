// Takes recorded into the product view through the loopback MIDI input, and
// chords entered in step time from the keyboard.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/VoiceGroups.h"
#include "scrivel/symbols/NoteHead.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {
namespace {

using SRecordNote = std::pair<int, int>;  // pitch, velocity

// Pitch and velocity of the note-ons in stream order. Other events are passed over by the cast.
std::vector<SRecordNote> RecordNotesOf(KE::CTrack* track) {
    std::vector<SRecordNote> notes;
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.emplace_back(on->GetPitch(), on->GetVelocity());
    return notes;
}

// Fixture that records without the playback engine. Play stamps a message with a time of its own
// choosing, sends it through the loopback port into the queue and has the view read the queue, so
// no clock runs and a test can jump to any moment. Times count from the song's start, not the
// region's: at 500 ms a quarter, 2000 ms is tick 1920 even if the region begins there.
class RecordTakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::WriteLongSong(8), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        m_view->JoinEditCycle();
        ASSERT_NE(m_view->GetCurrentPage(), nullptr);
        auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
        m_track = page->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
        m_songs = test::OutputPath("record-songs");
        // Copies left by an earlier test would satisfy the file checks, so the folder starts out
        // empty.
        QDir(m_songs).removeRecursively();
        KE::SetCurrentUndoManager(m_loaded->song->GetUndoManager());
        m_ports.AddInput("Keys");
        // The queue has to exist before the input is opened, because the port's callback writes
        // into it.
        m_queue = std::make_unique<KE::CMidiInQueue>(m_loaded->song->GetConductor());
        m_port = m_ports.OpenInput("Keys", [this](const unsigned char* bytes, std::size_t count) {
            // The time stamp is the test's own m_ms, not the moment of arrival.
            m_queue->AddInputMessage(bytes, count, m_ms);
        });
    }
    // The undo manager belongs to the song, which goes when the fixture's members are destroyed.
    // The global pointer is cleared before that.
    void TearDown() override { KE::SetCurrentUndoManager(nullptr); }

    // The whole staff from the first measure to the song's end.
    void SelectStaff() {
        CRangeSelection& region = m_view->Region();
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = region.ToTrack = m_track;
        region.StartLocation = KE::CLocation(0, KE::CSlice::FromTicks(0));
        // The end comes from the conductor, so the region reaches exactly to the song's end. That
        // also leaves the run open, with no end tick.
        region.EndLocation = m_loaded->song->GetConductor()->GetEndLocation();
    }
    // The setup names no engine, configuration or clock, as the times come from Play.
    bool Start() {
        CRecording::SSetup setup;
        setup.songsFolder = m_songs;
        setup.transcribe = [this](KE::CSong& take) {
            // The count shows whether the take was transcribed. The real transcription still runs,
            // so the merged notes are real results.
            ++m_transcribed;
            CRecording::TranscribeWithRoad(take);
        };
        return m_view->StartRecording(new CRecording(*m_view, setup)) == 1;
    }
    void Play(int ms, std::vector<unsigned char> message) {
        // Set before Feed, because the port's callback reads it while stamping the message.
        m_ms = ms;
        m_ports.Feed("Keys", message);
        m_view->OnTakeInput(*m_queue);
    }
    // Number of undo steps, compared before and after to see whether a take left one.
    int UndoCount() const { return m_loaded->song->GetUndoManager()->GetCount(); }

    // Members are destroyed from the last to the first: the port goes before the queue its
    // callback writes to, and the document outlives the queue built on its conductor.
    std::unique_ptr<test::CLoadedView> m_loaded;
    CCantrixView* m_view = nullptr;
    KE::CTrack* m_track = nullptr;
    QString m_songs;
    KE::CLoopbackMidiPortSystem m_ports;
    std::unique_ptr<KE::CMidiInQueue> m_queue;
    std::unique_ptr<KE::CMidiInPort> m_port;
    std::int32_t m_ms = 0;
    int m_transcribed = 0;
};

TEST_F(RecordTakeTest, ATakeIsDrawnLiveKeptAheadWrittenAndTranscribed) {
    SelectStaff();
    KE::CConductor* conductor = m_loaded->song->GetConductor();
    const int measures = conductor->GetMeasureCount();
    ASSERT_TRUE(Start()) << m_view->LastStatusText().toStdString();
    EXPECT_TRUE(m_view->IsRecording());
    // At the default tempo a quarter note lasts 500 ms.
    Play(0, {0x90, 72, 100});
    // The key is still down here, so the bar is drawn from the attack and does not wait for the
    // release.
    EXPECT_EQ(m_view->RecordedNoteRects().size(), 1u);
    Play(500, {0x80, 72, 0});
    Play(500, {0x90, 76, 90});
    Play(1000, {0x80, 76, 0});
    EXPECT_EQ(m_view->RecordedNoteRects().size(), 2u);
    // The bars are drawn over the page in light red.
    const QImage picture = m_view->grab().toImage();
    // The saved picture is only for looking at. The check is the pixel colour below.
    picture.save(test::OutputPath("record-take-live.png"));
    // The bar's rectangle is in page coordinates, while the grabbed picture is in the view's own
    // pixels.
    const QRect bar = m_view->PageToDevice(m_view->RecordedNoteRects().front());
    EXPECT_EQ(picture.pixelColor(bar.center()), QColor(255, 192, 192));
    // A note past the song's end: the song grows to three measures beyond it.
    const int past = measures * 2000 + 500;
    // The note starts at tick measures * 1920 + 480, a beat into the first measure after the old
    // end.
    Play(past, {0x90, 79, 80});
    Play(past + 400, {0x80, 79, 0});
    EXPECT_EQ(conductor->GetMeasureCount(), measures + 3);

    m_view->EndRecording();
    EXPECT_FALSE(m_view->IsRecording());
    EXPECT_EQ(m_view->GetRecording(), nullptr);
    EXPECT_TRUE(m_view->RecordedNoteRects().empty());
    // One take is transcribed once, though it was fed in several pieces.
    EXPECT_EQ(m_transcribed, 1);
    // Merged: the note past the old end stays with the one measure it needs.
    EXPECT_EQ(m_view->LastStatusText().indexOf("Cannot save recording"), -1) << m_view->LastStatusText().toStdString();
    // The stream is in time order, so the note past the old end comes last.
    EXPECT_EQ(RecordNotesOf(m_track).back().first, 79);
    // While recording, the song had three extra measures. The two without notes are dropped when
    // the take is merged.
    EXPECT_EQ(conductor->GetMeasureCount(), measures + 1);
    // The copy holds the take as played.
    const QString copy = QDir(m_songs).filePath("recordng.mid");
    // No partial file may remain beside the finished copy.
    EXPECT_FALSE(QFileInfo::exists(copy + ".part"));
    std::unique_ptr<KE::CSong> kept;
    ASSERT_TRUE(CStandInSongDocument::ReadMidiSong(copy.toStdString(), kept).ok);
    std::vector<int> pitches;
    KE::POSITION pos = nullptr;
    // The notes of the tracks walked are gathered into one list. Exactly three pitches come out,
    // so the copy holds the take and not the song's own music.
    for (KE::CTrack* t = kept->GetFirstTrack(pos, 1); t; t = kept->GetNextTrack(pos))
        for (const SRecordNote& note : RecordNotesOf(t)) pitches.push_back(note.first);
    EXPECT_EQ(pitches, (std::vector<int>{72, 76, 79}));
}

TEST_F(RecordTakeTest, AnEmptyTakeRollsBackButIsStillWritten) {
    SelectStaff();
    KE::CConductor* conductor = m_loaded->song->GetConductor();
    const int measures = conductor->GetMeasureCount();
    const std::vector<SRecordNote> before = RecordNotesOf(m_track);
    const int undoBefore = UndoCount();
    ASSERT_TRUE(Start());
    m_view->EndRecording();
    EXPECT_EQ(conductor->GetMeasureCount(), measures);
    EXPECT_EQ(RecordNotesOf(m_track), before);
    // Rolling back leaves no empty step for the user to undo.
    EXPECT_EQ(UndoCount(), undoBefore);
    EXPECT_TRUE(QFileInfo::exists(QDir(m_songs).filePath("recordng.mid")));
}

// Attack tick, release tick and pitch of every played note of the track.
std::vector<std::tuple<long, long, int>> RecordTimesOf(KE::CTrack* track) {
    std::vector<std::tuple<long, long, int>> notes;
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e))
            notes.emplace_back(on->GetTick(), on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1, on->GetPitch());
    return notes;
}

TEST_F(RecordTakeTest, ATakeOverMusicReplacesItsRegionAsOneUndoStep) {
    // Measures 1 and 2 of the staff's quarter notes.
    SelectStaff();
    // Only the locations are narrowed; the state and the tracks stay as SelectStaff set them. The
    // region now covers ticks 1920 to 5759.
    CRangeSelection& region = m_view->Region();
    region.StartLocation = KE::CLocation(1, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(3, KE::CSlice::FromTicks(0));
    KE::CUndoManager* undo = m_loaded->song->GetUndoManager();
    const auto before = RecordTimesOf(m_track);
    const int undoBefore = UndoCount();
    ASSERT_TRUE(Start()) << m_view->LastStatusText().toStdString();
    // A half note, a half held over the barline and tied there, two more.
    const std::vector<std::tuple<int, int, int>> played = {
        {2000, 3000, 72}, {3000, 4500, 74}, {4500, 5000, 76}, {5000, 6000, 77}};
    // Multiplying by 480 / 500 gives the expected ticks: 2000, 3000, 4500 and 5000 ms become 1920,
    // 2880, 4320 and 4800.
    for (const auto& [on, off, pitch] : played) {
        Play(on, {0x90, static_cast<unsigned char>(pitch), 90});
        Play(off, {0x80, static_cast<unsigned char>(pitch), 0});
    }
    m_view->EndRecording();
    ASSERT_EQ(m_view->LastStatusText().indexOf("Cannot save recording"), -1) << m_view->LastStatusText().toStdString();

    // The track is split at the region's edges, so new notes inside and untouched notes outside
    // are checked separately.
    std::vector<std::pair<long, int>> inRegion, outside, outsideBefore;
    for (const auto& [on, off, pitch] : RecordTimesOf(m_track))
        (on >= 1920 && on < 5760 ? inRegion : outside).emplace_back(on, pitch);
    for (const auto& [on, off, pitch] : before)
        if (on < 1920 || on >= 5760) outsideBefore.emplace_back(on, pitch);
    EXPECT_EQ(inRegion, (std::vector<std::pair<long, int>>{{1920, 72}, {2880, 74}, {4320, 76}, {4800, 77}}));
    EXPECT_EQ(outside, outsideBefore);
    // The 74 lasts from tick 2880 to 4320 and crosses the barline at 3840. It is looked up by its
    // first piece, 960 ticks into measure 1.
    KE::CTrackMeasureNote* held = m_track->FindNoteAt(KE::CLocation(1, KE::CSlice::FromTicks(960)), 74, KE::kVoiceAny);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->GetNextPiece(), nullptr) << "tied over the barline";
    // The second piece begins right on the barline of measure 2.
    EXPECT_EQ(held->GetNextPiece()->GetStartLocation(), KE::CLocation(2, KE::CSlice::FromTicks(0)));

    // Removing the old notes and writing the new ones count as one step, so a single undo takes
    // the whole take back.
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    const KE::CUndoTransaction* last = undo->GetLastCompletedTransaction();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetNameText(), "Recording");
    ASSERT_TRUE(undo->Undo());
    // Attacks, releases and pitches must all return, so a note shortened at the region's edge and
    // not restored would be noticed.
    EXPECT_EQ(RecordTimesOf(m_track), before);
}

// Pitches of the notes that start inside [from, to) ticks, in order.
std::vector<int> RecordPitchesBetween(KE::CTrack* track, long from, long to) {
    std::vector<int> pitches;
    for (const auto& [on, off, pitch] : RecordTimesOf(track))
        if (on >= from && on < to) pitches.push_back(pitch);
    return pitches;
}

TEST_F(RecordTakeTest, ATakeOverTwoStavesIsSplitBetweenTheHands) {
    KE::CSong& song = *m_loaded->song;
    KE::CUndoManager* undo = song.GetUndoManager();
    // Adding the staff is a transaction of its own, closed before the take starts, so it stays
    // apart from the take's undo step.
    undo->BeginTransaction("Second staff");
    KE::CTrack* lower = song.GetConductor()->CreateTrack(undo, true, KE::Placement::After, m_track);
    ASSERT_NE(lower, nullptr);
    // The new staff has no notes yet and must stay visible to be laid out and recorded into.
    lower->SetHideWhenEmpty(undo, false);
    undo->EndTransaction();
    // The new staff enters the page only through a fresh layout, which must be finished before the
    // take begins.
    m_view->EngraveAndLayout(0, true);
    m_loaded->WaitForLayout();
    SelectStaff();
    CRangeSelection& region = m_view->Region();
    // SelectStaff chose the upper staff alone. Moving ToTrack down makes the region cover both.
    region.ToTrack = lower;
    region.StartLocation = KE::CLocation(1, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(3, KE::CSlice::FromTicks(0));
    ASSERT_TRUE(Start()) << m_view->LastStatusText().toStdString();
    // A melody over a bass: half notes in both hands, played together.
    const std::vector<std::tuple<int, int, int>> played = {{2000, 3000, 76}, {2000, 3000, 48}, {3000, 4000, 79},
                                                           {3000, 4000, 43}, {4000, 5000, 77}, {4000, 5000, 50}};
    for (const auto& [on, off, pitch] : played) Play(on, {0x90, static_cast<unsigned char>(pitch), 90});
    for (const auto& [on, off, pitch] : played) Play(off, {0x80, static_cast<unsigned char>(pitch), 0});
    m_view->EndRecording();
    ASSERT_EQ(m_view->LastStatusText().indexOf("Cannot"), -1) << m_view->LastStatusText().toStdString();
    // Each pair is divided by pitch: 76, 79 and 77 go to the upper staff, and 48, 43 and 50 to the
    // lower, in the order played.
    EXPECT_EQ(RecordPitchesBetween(m_track, 1920, 5760), (std::vector<int>{76, 79, 77}));
    EXPECT_EQ(RecordPitchesBetween(lower, 1920, 5760), (std::vector<int>{48, 43, 50}));
}

TEST_F(RecordTakeTest, ADrumTakeGoesToTheStaffOfEachDrum) {
    KE::CSong& song = *m_loaded->song;
    KE::CUndoManager* undo = song.GetUndoManager();
    undo->BeginTransaction("Drum staves");
    KE::CTrack* kick = song.GetConductor()->CreateTrack(undo, true, KE::Placement::After, m_track);
    // Placed after the kick, so a region from kick to snare takes in just these two staves.
    KE::CTrack* snare = song.GetConductor()->CreateTrack(undo, true, KE::Placement::After, kick);
    ASSERT_TRUE(kick && snare);
    for (auto [track, key] : {std::pair{kick, 36}, std::pair{snare, 38}}) {
        track->SetHideWhenEmpty(undo, false);
        // The last argument is the staff's drum note, 36 for the kick and 38 for the snare. It
        // decides where a played key goes.
        track->SetDrumSettings(undo, true, 1, false, key);
    }
    undo->EndTransaction();
    m_view->EngraveAndLayout(0, true);
    m_loaded->WaitForLayout();
    CRangeSelection& region = m_view->Region();
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.FromTrack = kick;
    region.ToTrack = snare;
    region.StartLocation = KE::CLocation(0, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(2, KE::CSlice::FromTicks(0));
    ASSERT_TRUE(Start()) << m_view->LastStatusText().toStdString();
    // Kick on the beats, snare on two and four; a stray 37 is the kick's, played as its drum note.
    const std::vector<std::pair<int, int>> played = {{0, 36}, {500, 38}, {1000, 37}, {1500, 38}};
    for (const auto& [at, pitch] : played) {
        // 0x99 and 0x89 are note-on and note-off on MIDI channel 10, the usual percussion channel.
        Play(at, {0x99, static_cast<unsigned char>(pitch), 100});
        Play(at + 200, {0x89, static_cast<unsigned char>(pitch), 0});
    }
    m_view->EndRecording();
    ASSERT_EQ(m_view->LastStatusText().indexOf("Cannot"), -1) << m_view->LastStatusText().toStdString();
    // The 37 played at 1000 ms has no staff of its own. It lands on the kick's and is stored there
    // as 36, so the kick shows two equal notes.
    EXPECT_EQ(RecordPitchesBetween(kick, 0, 3840), (std::vector<int>{36, 36}));
    EXPECT_EQ(RecordPitchesBetween(snare, 0, 3840), (std::vector<int>{38, 38}));
    EXPECT_TRUE(RecordPitchesBetween(m_track, 0, 0).empty());
}

TEST_F(RecordTakeTest, TheRunCountsInBeforeTheRegionAndHangsOverAfterIt) {
    SelectStaff();
    CRangeSelection& region = m_view->Region();
    region.StartLocation = KE::CLocation(2, KE::CSlice::FromTicks(0));
    region.EndLocation = KE::CLocation(3, KE::CSlice::FromTicks(960));
    KE::CPickupBeatsOptions* pickup = m_loaded->song->GetPickupOptions();
    ASSERT_NE(pickup, nullptr);
    // The options are set before Start, so the take works out its run with them.
    pickup->m_pickupMeasures = 1;
    pickup->m_hangoverMeasures = 1;
    ASSERT_TRUE(Start()) << m_view->LastStatusText().toStdString();
    CRecording* take = m_view->GetRecording();
    EXPECT_EQ(take->CountInTicks(), 1920);
    // The region starts at tick 3840. One measure of count-in moves the run's start back to 1920.
    EXPECT_EQ(take->RunStartTick(), 2 * 1920 - 1920);
    // An end inside a measure hangs over to the end of the measure after it.
    EXPECT_EQ(take->RunEndTick(), 5 * 1920);
    m_view->EndRecording();

    // Without count-in, and to the song's end, the run starts at the region and stays open.
    pickup->m_pickupMeasures = 0;
    SelectStaff();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_view->GetRecording()->RunStartTick(), 0);
    // The hangover is still one measure, but a region that reaches the song's end gives the run no
    // end tick at all.
    EXPECT_EQ(m_view->GetRecording()->RunEndTick(), KE::CPlaybackContext::kNoTick);
    m_view->EndRecording();
}

// Adds step-time entry to the take fixture. The view's hooks supply the insertion point and the
// step length and receive the echoed notes. A test enters keys through OnStepTimeNote and chooses
// the place by changing m_insertAt.
class RecordStepTimeTest : public RecordTakeTest {
protected:
    void SetUp() override {
        RecordTakeTest::SetUp();
        auto& hooks = m_view->ProductHooks();
        // Fills in track, location and voice, and returns true to say that there is a place to
        // enter notes. m_insertAt is read at each call, so a test can move the point between two
        // steps.
        hooks.insertionPoint = [this](KE::CTrack*& track, KE::CLocation& at, int& voice) {
            track = m_track;
            at = m_insertAt;
            voice = 0;
            return true;
        };
        // One step is a quarter note, 480 ticks.
        hooks.stepLength = [] { return 480; };
        // Echoed notes are collected here instead of being sent to an output.
        hooks.thruOutput = [this](int status, int data1, int data2) { m_echoed.push_back({status, data1, data2}); };
    }
    // Only notes starting exactly on measure 1's first tick count; a later note in the measure is
    // left out.
    std::vector<SRecordNote> NotesAtMeasureOne() {
        std::vector<SRecordNote> notes;
        const long start = m_loaded->song->GetConductor()->GetMeasureStartTick(1);
        for (KE::CMidiEvent* e = m_track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e); on && on->GetTick() == start)
                notes.emplace_back(on->GetPitch(), on->GetVelocity());
        return notes;
    }
    std::string LastUndoName() const {
        const KE::CUndoTransaction* last = m_loaded->song->GetUndoManager()->GetLastCompletedTransaction();
        // Before anything has been completed there is no transaction, and the name is empty.
        return last ? last->GetNameText() : std::string();
    }
    // Pitches of the notes that start at the tick of measure 1.
    std::vector<int> PitchesAt(long offset) {
        const long start = m_loaded->song->GetConductor()->GetMeasureStartTick(1) + offset;
        // A range one tick wide picks the notes starting exactly at that tick. PitchesAt(480)
        // reads the second quarter of measure 1.
        std::vector<int> pitches = RecordPitchesBetween(m_track, start, start + 1);
        // Sorted, so the order of a chord's notes in the stream does not matter.
        std::sort(pitches.begin(), pitches.end());
        return pitches;
    }
    // All keys go down before the first is lifted. Lifting them one at a time in between would
    // make each note a step of its own.
    void PlayChord(std::vector<int> pitches) {
        for (int pitch : pitches) m_view->OnStepTimeNote(0x90, pitch, 80);
        for (int pitch : pitches) m_view->OnStepTimeNote(0x80, pitch, 0);
    }
    std::vector<std::vector<int>> m_echoed;
    KE::CLocation m_insertAt{1, KE::CSlice::FromTicks(0)};  // holds a quarter note G
};

TEST_F(RecordStepTimeTest, AChordIsOneStepWhenTheLastKeyLifts) {
    const int undoBefore = UndoCount();
    for (int pitch : {48, 52, 55}) m_view->OnStepTimeNote(0x90, pitch, 80);
    m_view->OnStepTimeNote(0x80, 48, 0);
    // A note-on with velocity 0 counts as a release in MIDI, so this lifts the second key.
    m_view->OnStepTimeNote(0x90, 52, 0);
    // Two keys lifted, one held: nothing entered yet.
    EXPECT_EQ(UndoCount(), undoBefore);
    m_view->OnStepTimeNote(0x80, 55, 0);
    EXPECT_EQ(UndoCount(), undoBefore + 1) << m_view->LastStatusText().toStdString();
    EXPECT_EQ(LastUndoName(), "Step-time Record");
    std::vector<SRecordNote> notes = NotesAtMeasureOne();
    for (int pitch : {48, 52, 55})
        EXPECT_NE(std::find(notes.begin(), notes.end(), SRecordNote(pitch, 80)), notes.end()) << pitch;
    // Nothing may stay held, or the next chord would wait for a key that has already been lifted.
    EXPECT_EQ(m_view->StepTimeKeys().HeldCount(), 0);
    // The next chord is a step of its own.
    m_view->OnStepTimeNote(0x90, 43, 70);
    m_view->OnStepTimeNote(0x80, 43, 0);
    EXPECT_EQ(UndoCount(), undoBefore + 2);
}

TEST_F(RecordStepTimeTest, AStepReplacesTheChordThereUntilThePointerIsMoved) {
    // Measure 1 holds the quarters G A B C.
    ASSERT_EQ(PitchesAt(0), (std::vector<int>{67}));
    PlayChord({60, 64});
    EXPECT_EQ(PitchesAt(0), (std::vector<int>{60, 64})) << "the first step replaces the G";
    // The pointer went onto the next chord; the notes just entered are selected.
    const QPoint onNext = QCursor::pos();
    KE::CSelectedOndrelList* selection = m_loaded->Score().GetSelection();
    // Exactly the two entered notes are selected, so the replaced G has left the selection too.
    EXPECT_EQ(selection->GetSelectedCount(), 2);
    KE::POSITION pos = nullptr;
    std::vector<int> selected;
    // Anything selected other than a note head is reported as a failure, not silently skipped.
    for (KE::COndrel* o = m_loaded->Score().GetFirstSelected(pos); o; o = m_loaded->Score().GetNextSelected(pos))
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o))
            selected.push_back(head->GetPitch());
        else
            ADD_FAILURE() << "not a note head: " << o->GetTypeName();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{60, 64}));

    // The note tool follows the pointer: the next step replaces the A.
    m_insertAt = KE::CLocation(1, KE::CSlice::FromTicks(480));
    PlayChord({65});
    EXPECT_EQ(PitchesAt(480), (std::vector<int>{65}));
    EXPECT_NE(QCursor::pos(), onNext) << "on to the B";

    // Moved by hand, the pointer makes the notes join the B.
    QCursor::setPos(QCursor::pos() + QPoint(40, 40));
    m_insertAt = KE::CLocation(1, KE::CSlice::FromTicks(960));
    PlayChord({74});
    // The B, 71, stays and the 74 joins it, whereas the two steps before removed the old notes.
    EXPECT_EQ(PitchesAt(960), (std::vector<int>{71, 74}));
    EXPECT_EQ(LastUndoName(), "Step-time Record");
}

TEST_F(RecordStepTimeTest, WithoutTheEntryModeTheInsertionPointMovesOnByAStep) {
    // With this mode off the entered notes are not selected, and the place for the next step is
    // kept as a location.
    m_view->ProductHooks().stepEntryMode = [] { return false; };
    PlayChord({60});
    // The step at the start of measure 1 moves on by the step length: 0 + 480 ticks.
    EXPECT_EQ(m_view->LastStepLocation(), KE::CLocation(1, KE::CSlice::FromTicks(480)));
    EXPECT_EQ(m_loaded->Score().GetSelection()->GetSelectedCount(), 0);
}

TEST_F(RecordStepTimeTest, ASoftNoteIsEnteredButNotEchoed) {
    m_view->OnStepTimeNote(0x90, 62, 10);
    m_view->OnStepTimeNote(0x90, 65, 20);
    m_view->OnStepTimeNote(0x80, 62, 0);
    m_view->OnStepTimeNote(0x80, 65, 0);
    // Of the two attacks, velocity 10 is not echoed and 20 is. The size of one also shows that
    // neither release was echoed.
    ASSERT_EQ(m_echoed.size(), 1u);
    EXPECT_EQ(m_echoed.front(), (std::vector<int>{0x90, 65, 20}));
    const std::vector<SRecordNote> notes = NotesAtMeasureOne();
    // Softness affects the echo alone: the note is entered with its velocity of 10.
    EXPECT_NE(std::find(notes.begin(), notes.end(), SRecordNote(62, 10)), notes.end());
}

TEST_F(RecordStepTimeTest, WithoutAnInsertionPointNothingIsHeldOrEntered) {
    m_view->OnStepTimeNote(0x90, 60, 80);
    // The key went down while there was an insertion point. Taking the point away before the
    // release leaves the chord nowhere to go.
    m_view->ProductHooks().insertionPoint = [](KE::CTrack*&, KE::CLocation&, int&) { return false; };
    const int undoBefore = UndoCount();
    m_view->OnStepTimeNote(0x80, 60, 0);
    // The key is let go even though nothing was entered, so it cannot turn up in a later chord.
    EXPECT_EQ(m_view->StepTimeKeys().HeldCount(), 0);
    EXPECT_EQ(UndoCount(), undoBefore);
}

}  // namespace
}  // namespace CX
