// Takes recorded as the program records them: the record/play engine plays
// along over the loopback port, and what arrives on MIDI input goes through
// the host's procedures and the take's own input to the view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <memory>
#include <vector>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/QVApp.h"
#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace record_run {

const char kRunPort[] = "Take Synth Port";

// Fixture that drives a whole recording run on one thread. The port manager and the take share a
// manual clock, the engine's timer thread is off, and Run does that thread's work one millisecond
// at a time. A test picks a region, calls Start and then alternates Run and Key, so a key's place
// in the take is the sum of the milliseconds run before it.
class RecordRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        loopback.AddOutput(kRunPort, KE::EMidiPortKind::softwareSynth);
        clock.Set(50000);
        ports = std::make_unique<KE::CMidiPortManager>(KE::test::OneSynthSetup(kRunPort, true), &loopback, clock);
        // A sleep inside the port manager only moves the manual clock, so nothing waits in real
        // time.
        ports->SetSleep([this](DWORD ms) { clock.Advance(ms); });
        ports->OpenPorts();
        // With its own timer thread the engine would tick alongside Run, and the notes would no
        // longer fall at ticks a test can work out.
        Engine().SetTimerThread(false);
        loaded = test::OpenView(test::WriteLongSong(8), QSize(900, 700), false);
        ASSERT_TRUE(loaded);
        // The staff and its track are read from the current page below, so the layout has to be
        // finished first.
        loaded->WaitForLayout();
        view = loaded->view.get();
        view->JoinEditCycle();
        view->SetPortManager(ports.get());
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        ASSERT_NE(page, nullptr);
        track = page->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
        KE::SetCurrentUndoManager(loaded->song->GetUndoManager());
    }
    void TearDown() override {
        // SetUp may have stopped at a failed assertion before there was a view. A take still open
        // is ended here, while the engine and the document exist.
        if (view) view->EndRecording();
        // Notices still waiting are delivered before the view they are meant for is gone.
        QCoreApplication::processEvents();
        // The manager belongs to the song, so the global pointer is cleared before the document
        // goes.
        KE::SetCurrentUndoManager(nullptr);
        if (loaded) loaded->view.reset();
        loaded.reset();
        // The view was given a raw pointer to the port manager, which therefore has to outlive it.
        ports.reset();
    }
    KE::CRecPlayEngine& Engine() { return ports->GetEngine(); }
    // Measures [first, last) of the staff.
    void SelectMeasures(long first, long last) {
        CRangeSelection& region = view->Region();
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = region.ToTrack = track;
        // With 1920 ticks to a measure, SelectMeasures(2, 4) covers the ticks from 3840 up to, but
        // not including, 7680.
        region.StartLocation = KE::CLocation(first, KE::CSlice::FromTicks(0));
        region.EndLocation = KE::CLocation(last, KE::CSlice::FromTicks(0));
    }
    // True only if the view accepted the take and the engine's timer is running afterwards. On
    // failure the tests print the view's status text.
    bool Start() {
        CRecording::SSetup setup;
        setup.engine = &Engine();
        setup.config = ports->GetConfigManager().GetCurrentConfig();
        setup.songsFolder = test::OutputPath("record-run-songs");
        setup.transcribe = &CRecording::TranscribeWithRoad;
        setup.clock = &clock;
        if (view->StartRecording(new CRecording(*view, setup)) != 1) return false;
        // Pumping goes on until the engine returns false, all before the clock moves, so Run
        // begins from a settled state.
        while (Engine().Pump()) {
        }
        return Engine().IsTimerRunning();
    }
    // The run goes on for ms; the engine's notices and the input's reach the view.
    void Run(int ms) {
        for (int t = 0; t < ms; ++t) {
            // The clock moves on even after the engine has stopped, so Run(ms) takes ms
            // milliseconds whether or not the run ends on the way.
            if (Engine().IsPlaying()) {
                // The order matters: the engine is pumped first, then time passes, then the tick
                // acts on the new time.
                Engine().Pump();
                clock.Advance(1);
                Engine().TimerTick();
            } else {
                clock.Advance(1);
            }
            // Events are delivered every fifth millisecond and once more after the loop, so the
            // last few milliseconds' notices are not left waiting when Run returns.
            if (t % 5 == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    // A key played on the MIDI keyboard, as the input port's thread hands it in.
    void Key(std::vector<unsigned char> message) {
        app.GetMidiProcedures()->OnMidiIn(1, message.data(), message.size());
        QCoreApplication::processEvents();
    }
    // Tick and pitch of the track's note-ons in stream order, both old music and merged takes.
    std::vector<std::pair<long, int>> Notes() const {
        std::vector<std::pair<long, int>> notes;
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.emplace_back(on->GetTick(), on->GetPitch());
        return notes;
    }

    // Declared first and so destroyed last, after the view and the ports.
    CQVApp app;  // its MIDI procedures take the input in
    CManualClock clock;
    KE::CLoopbackMidiPortSystem loopback;
    // Holds a pointer to loopback and is given the clock, so it is declared after both and
    // destroyed before them.
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<test::CLoadedView> loaded;
    CCantrixView* view = nullptr;
    KE::CTrack* track = nullptr;
};

TEST_F(RecordRunTest, KeysPlayedDuringTheRunAreDrawnMergedAndTheCursorReturns) {
    SelectMeasures(2, 4);
    KE::CConductor& conductor = *loaded->song->GetConductor();
    // Measure 6 lies outside the region, so a cursor found at the count-in's start afterwards was
    // put there by the take.
    view->SetPlaybackLocation(KE::CLocation(6, KE::CSlice::FromTicks(0)));
    ASSERT_TRUE(Start()) << view->LastStatusText().toStdString();
    ASSERT_TRUE(view->IsRecording());
    ASSERT_NE(Engine().GetRecordInput(), nullptr);
    // Ticks become milliseconds by 500 / 480: a count-in of 1920 ticks would take 2000 ms.
    const long countIn = view->GetRecording()->CountInTicks();
    // The run starts at the count-in; measure 2 begins after it (500 ms a quarter).
    Run(int(countIn * 500 / 480));
    Key({0x90, 84, 100});
    EXPECT_EQ(view->RecordedNoteRects().size(), 1u) << "the note is drawn as played";
    Run(500);
    Key({0x80, 84, 0});
    Run(500);
    // 1000 ms after the region's start is 960 ticks, so this note begins near tick 4800, well
    // inside the region.
    Key({0x90, 86, 90});
    Run(500);
    Key({0x80, 86, 0});
    EXPECT_EQ(view->RecordedNoteRects().size(), 2u);

    view->EndRecording();
    EXPECT_FALSE(view->IsRecording());
    EXPECT_EQ(Engine().GetRecordInput(), nullptr) << "the take's input is let go";
    // Only ticks 3840 to 7679 are looked at. Finding exactly the two played pitches also shows
    // that the staff's earlier notes there were replaced.
    std::vector<int> taken;
    for (const auto& [tick, pitch] : Notes())
        if (tick >= 3840 && tick < 7680) taken.push_back(pitch);
    EXPECT_EQ(taken, (std::vector<int>{84, 86}));
    // The cursor stands where the take's count-in began.
    const KE::CLocation expected = conductor.GetLocationOfTick(LONG(3840 - countIn));
    EXPECT_EQ(view->PlaybackLocation().m_measure, expected.m_measure);
    EXPECT_EQ(view->PlaybackLocation().m_slice, expected.m_slice);
}

TEST_F(RecordRunTest, ATakeWhoseRunRunsOutEndsByItself) {
    SelectMeasures(1, 2);
    ASSERT_TRUE(Start()) << view->LastStatusText().toStdString();
    const long countIn = view->GetRecording()->CountInTicks();
    // The extra 200 ms is 192 ticks, which puts the key near tick 2112, inside measure 1.
    Run(int(countIn * 500 / 480) + 200);
    Key({0x90, 79, 100});
    Run(400);
    Key({0x80, 79, 0});
    // The measure, the hangover and a little more.
    Run(2000 + 4000 + 500);
    // EndRecording has not been called: the engine reached the end of its run, and the notice
    // delivered by Run closed the take.
    EXPECT_EQ(view->GetRecording(), nullptr) << "the run's end ended the take";
    EXPECT_FALSE(Engine().IsPlaying());
    bool found = false;
    // Any tick inside measure 1 will do, so the test does not depend on how transcription rounds
    // the attack.
    for (const auto& [tick, pitch] : Notes()) found = found || (pitch == 79 && tick >= 1920 && tick < 3840);
    EXPECT_TRUE(found);
}

}  // namespace record_run
}  // namespace CX

namespace CX {
namespace record_run {

TEST_F(RecordRunTest, BeatsPastTheEndKeepTheSongThreeMeasuresAheadAndAnEmptyTakeRollsBack) {
    KE::CConductor& conductor = *loaded->song->GetConductor();
    const int measures = conductor.GetMeasureCount();
    SelectMeasures(0, measures);
    // The last measure's end is taken from the conductor instead of a barline number, as there is
    // no measure after it to name.
    view->Region().EndLocation = conductor.GetEndLocation();
    ASSERT_TRUE(Start()) << view->LastStatusText().toStdString();
    const long countIn = view->GetRecording()->CountInTicks();
    // Nothing played: a beat and a half into the measure after the last.
    Run(int(countIn * 500 / 480) + measures * 2000 + 750);
    // The run stands in the first measure past the old end. That measure and two more make three:
    // a song of 8 measures would now have 11.
    EXPECT_EQ(conductor.GetMeasureCount(), measures + 3);
    view->EndRecording();
    // With no note played there is nothing to keep, so the added measures go as well.
    EXPECT_EQ(conductor.GetMeasureCount(), measures);
}

// Each page's and system's first and last measures.
std::vector<std::pair<long, long>> LaidOutRanges(KE::CScore& score) {
    std::vector<std::pair<long, long>> ranges;
    for (LONG p = 0; p < score.GetPageCount(); ++p) {
        // Page entries are stored as -1 - first, which is negative even for measure 0: pages
        // starting at 0 and 4 give -1 and -5. A page therefore cannot be mistaken for a system
        // with the same range.
        ranges.emplace_back(-1 - score.GetPage(p)->GetFirstMeasure(), score.GetPage(p)->GetLastMeasure());
        if (auto* page = dynamic_cast<KE::CPage*>(score.GetPage(p)))
            for (KE::CSystem* system : page->GetSystems())
                ranges.emplace_back(system->GetFirstMeasure(), system->GetLastMeasure());
    }
    return ranges;
}

TEST_F(RecordRunTest, ATakePastTheSongsEndIsDrawnAsPlayedAndLaidOutToTheNewEnd) {
    KE::CConductor& conductor = *loaded->song->GetConductor();
    const int measures = conductor.GetMeasureCount();
    SelectMeasures(measures - 1, measures);
    view->Region().EndLocation = conductor.GetEndLocation();
    ASSERT_TRUE(Start()) << view->LastStatusText().toStdString();
    const long countIn = view->GetRecording()->CountInTicks();
    // The song's last measure, then a note a beat into the measure after it.
    Run(int(countIn * 500 / 480) + 2000 + 500);
    ASSERT_GT(conductor.GetMeasureCount(), measures) << "the song grows ahead of the take";
    Key({0x90, 79, 100});
    EXPECT_EQ(view->RecordedNoteRects().size(), 1u) << "the note past the old end is drawn as played";
    Run(400);
    Key({0x80, 79, 0});
    Run(500);
    view->EndRecording();
    loaded->WaitForLayout();
    bool kept = false;
    // Each measure has 1920 ticks here, so this is the first tick past the old end.
    for (const auto& [tick, pitch] : Notes()) kept = kept || (pitch == 79 && tick >= measures * 1920);
    ASSERT_TRUE(kept);
    ASSERT_GT(conductor.GetMeasureCount(), measures);
    KE::CScore& score = loaded->Score();
    EXPECT_EQ(score.GetLastMeasureIndex(), conductor.GetMeasureCount() - 1);

    // As the grown song lays out from scratch.
    const auto taken = LaidOutRanges(score);
    // The layout thread is stopped before the layout it works on is cleared.
    score.StopLayoutThread();
    score.ClearLayout();
    loaded->song->MarkAllMeasuresDirty(true);
    score.InvalidateSongLayout();
    view->EngraveAndLayout(KE::kAllMeasures, true);
    loaded->WaitForLayout();
    // Both layouts must break pages and systems at the same measures, so a take that left stale
    // ranges behind would show here.
    EXPECT_EQ(taken, LaidOutRanges(score));
}

}  // namespace record_run
}  // namespace CX

namespace CX {
namespace record_run {

// The program's record switches: the frame's record command and Ctrl+Space
// in the view start and stop a take in the active score view.
TEST(RecordCommand, TheFramesCommandAndCtrlSpaceStartAndStopATake) {
    test::OpenView(test::MinuetPath(), QSize(10, 10), false);  // registers the engine's layers
    CQVApp app;
    CCantrixMainFrame frame;
    frame.resize(900, 700);
    CRecording::InstallCommands(frame);
    // The hook has to be set before AddChild, since it is what connects the new view to the record
    // commands.
    frame.SetChildViewHook([&frame](CShellView* shown) {
        if (auto* score = dynamic_cast<CCantrixView*>(shown)) CRecording::AttachView(*score, frame);
    });
    auto* view = new CCantrixView(CDocumentTemplates::OpenDocument(test::MinuetPath()));
    frame.AddChild(view);
    frame.show();
    view->SafeInitialUpdate();
    view->GetScore()->WaitForLayout();
    view->JoinEditCycle();
    ASSERT_EQ(frame.GetActiveScoreView(), view);
    EXPECT_FALSE(frame.IsRecording());

    frame.OnRecord();
    EXPECT_TRUE(view->IsRecording()) << view->LastStatusText().toStdString();
    EXPECT_TRUE(frame.IsRecording());
    // The key goes straight to the view, so this path ends the take without the frame's command.
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(view->IsRecording());
    EXPECT_EQ(view->GetRecording(), nullptr);
    EXPECT_FALSE(frame.IsRecording());
    // The view was attached to the frame, so it is deleted while the frame still exists.
    delete view;
}

}  // namespace record_run
}  // namespace CX
