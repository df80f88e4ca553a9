/*
 * Checks setting a tempo over a region, from the arithmetic up to a trial played over a loopback
 * port. Most cases open a song, type into the dialog's fields, accept or cancel, and compare the
 * conductor's tempo events and the undo name with what they expect. Accepting writes events from
 * the region's start and puts the old tempo back at its end; cancelling takes a trial out again.
 * The fields count beats of the meter a minute, while events hold microseconds per quarter note,
 * so expected values have to be converted.
 */
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QImage>
#include <QRadioButton>

#include "app/dialogs/CustomSlider.h"
#include "app/dialogs/TempoRegionDlg.h"
#include "app/view/RangeSelection.h"
#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace CX::regiondialogstest {
namespace {

// (tick, microseconds per quarter) of every tempo event of the conductor.
std::vector<std::pair<long, int>> Tempi(KE::CSong& song) {
    std::vector<std::pair<long, int>> out;
    // Follows the stream's links in order, so the result can be compared as a list. The cast is
    // valid only behind IsTempo.
    for (KE::CMidiEvent* e = song.GetConductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsTempo()) out.emplace_back(e->GetTick(), static_cast<KE::CEventTempo*>(e)->GetTempo());
    return out;
}

// Loads a song for a test and catches the dialogs' messages in m_prompt. Open must come first:
// Song, View and Tick reach through m_loaded, which is null until then.
class TempoRegionDlgTest : public ::testing::Test {
protected:
    // denominatorPower is a power of two, so 6 and 3 mean 6/8. The song starts at 500000
    // microseconds per quarter, which is 120 quarters a minute. A failed ASSERT leaves only this
    // function; the calling test goes on without a song.
    void Open(int numerator, int denominatorPower, int measures) {
        m_loaded = OpenSongView(WriteMeterSong(QStringLiteral("tempo-%1-%2.mid").arg(numerator).arg(measures),
                                               numerator, denominatorPower, measures, 500000));
        ASSERT_TRUE(m_loaded);
    }
    KE::CSong& Song() { return *m_loaded->song; }
    CCantrixView* View() { return m_loaded->view.get(); }
    long Tick(int measure) { return Song().GetConductor()->GetMeasureStartTick(measure); }

    std::unique_ptr<test::CLoadedView> m_loaded;
    CScriptedPrompt m_prompt;
};

TEST(TempoRegionDlgRules, SliderScaleAndSteps) {
    // The position is 100 times the square root of the tempo: 10 gives 316.2 and 500 gives
    // 2236.07. 120 gives about 1095, which leads back to 119.9 and is rounded to 120.
    EXPECT_EQ(CTempoDlg::SliderPosition(10), 316);
    EXPECT_EQ(CTempoDlg::SliderPosition(500), 2236);
    EXPECT_EQ(CTempoDlg::SliderTempo(CTempoDlg::SliderPosition(120)), 120);
    // A single step is 2 and a page is 4, held between 10 and 500, so 11 - 4 ends at 10 and 499 +
    // 4 at 500. A move reads the position, (1000 / 100) squared = 100, and a jump to the minimum
    // leaves the tempo as it was.
    EXPECT_EQ(CTempoDlg::ScrollTempo(120, QAbstractSlider::SliderSingleStepAdd, 0), 122);
    EXPECT_EQ(CTempoDlg::ScrollTempo(120, QAbstractSlider::SliderPageStepSub, 0), 116);
    EXPECT_EQ(CTempoDlg::ScrollTempo(11, QAbstractSlider::SliderPageStepSub, 0), 10);
    EXPECT_EQ(CTempoDlg::ScrollTempo(499, QAbstractSlider::SliderPageStepAdd, 0), 500);
    EXPECT_EQ(CTempoDlg::ScrollTempo(120, QAbstractSlider::SliderMove, 1000), 100);
    EXPECT_EQ(CTempoDlg::ScrollTempo(120, QAbstractSlider::SliderToMinimum, 0), 120);
    // 720 ticks are a dotted quarter, 1.5 quarters of 480. 60 of those a minute are 90 quarters,
    // and 60000000 / 90 gives 666666 with the fraction dropped; 80 of them are 120 quarters.
    EXPECT_EQ(CTempoDlg::MicrosPerQuarter(60, 720), 666666);
    EXPECT_EQ(CTempoDlg::QuarterTempo(80, 720), 120);
}

TEST_F(TempoRegionDlgTest, SixEightShowsDottedQuarterBeatsAndWritesTheirTempo) {
    Open(6, 3, 8);
    auto* dialog = new CTempoDlg(nullptr, View(), At(2), At(4), 100);
    EXPECT_EQ(dialog->ConstantEdit()->text(), "80");
    EXPECT_EQ(dialog->EndEdit()->text(), "80");
    // Typing in a field also selects its mode and moves its slider.
    Type(dialog->ConstantEdit(), "60");
    EXPECT_TRUE(dialog->ModeRadio(CTempoDlg::kConstant)->isChecked());
    EXPECT_EQ(dialog->ConstantSlider()->sliderPosition(), CTempoDlg::SliderPosition(60));
    dialog->accept();
    EXPECT_TRUE(m_prompt.Prompts().empty());
    EXPECT_EQ(UndoName(Song()), "Set Tempo");
    const auto tempi = Tempi(Song());
    EXPECT_NE(std::find(tempi.begin(), tempi.end(), std::pair<long, int>(Tick(2), 666666)), tempi.end());
    // The old tempo comes back at the region's end, so the measures after it play as before.
    EXPECT_NE(std::find(tempi.begin(), tempi.end(), std::pair<long, int>(Tick(4), 500000)), tempi.end());
    delete dialog;
}

TEST_F(TempoRegionDlgTest, LinearRampStepsWhereTheValueChangesAndRestoresTheTempo) {
    Open(4, 2, 8);
    auto* dialog = new CTempoDlg(nullptr, View(), At(1), At(5), 100);
    EXPECT_EQ(dialog->ConstantEdit()->text(), "120");
    Type(dialog->BeginEdit(), "60");
    EXPECT_TRUE(dialog->ModeRadio(CTempoDlg::kLinear)->isChecked());
    Type(dialog->EndEdit(), "120");
    dialog->accept();
    ASSERT_TRUE(m_prompt.Prompts().empty());
    const long from = Tick(1);
    const long to = Tick(5);
    ASSERT_EQ(to - from, 7680);
    std::vector<std::pair<long, int>> expected{{0, 500000}};
    int previous = -1;
    // Works out the ramp again: it looks every 30 ticks and adds an event only when the whole
    // number changes. One step takes 7680 / 60 = 128 ticks, so 61 first appears at tick 150 of the
    // region. The loop ends at 119, and 120 comes from the restored event.
    for (long t = from; t < to; t += 30) {
        const int v = int(60 + 60LL * (t - from) / 7680);
        if (v != previous) expected.emplace_back(t, 60000000 / v);
        previous = v;
    }
    expected.emplace_back(to, 500000);
    EXPECT_EQ(Tempi(Song()), expected);
    EXPECT_EQ(expected[1], (std::pair<long, int>(from, 1000000)));
    delete dialog;
}

TEST_F(TempoRegionDlgTest, RampOverNoTicksOnlyClearsThatTick) {
    Open(4, 2, 4);
    KE::CSong& song = Song();
    // The constructor puts the event into the stream it is given. With start and end equal there
    // is nothing to ramp: the event at that tick goes, and no other takes its place.
    new KE::CEventTempo(nullptr, song.GetConductor()->GetEventStream(), std::int32_t(Tick(2)), 400000, false);
    CTempoDlg::ApplyLinearTempo(song, nullptr, Tick(2), Tick(2), 60, 90);
    EXPECT_EQ(Tempi(song), (std::vector<std::pair<long, int>>{{0, 500000}}));
}

TEST_F(TempoRegionDlgTest, RefusalsKeepTheDialogOpenAndChangeNothing) {
    Open(4, 2, 6);
    const auto before = Tempi(Song());
    auto* dialog = new CTempoDlg(nullptr, View(), At(1), At(3), 100);
    Type(dialog->PercentEdit(), "5");
    EXPECT_TRUE(dialog->ModeRadio(CTempoDlg::kPercent)->isChecked());
    dialog->accept();
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, "Please enter an integer between 10 and 500.");
    EXPECT_EQ(dialog->focusWidget(), dialog->PercentEdit());
    EXPECT_FALSE(dialog->Applied());
    Type(dialog->PercentEdit(), "200");
    // The slider goes down to 10, the field to 20.
    dialog->ConstantSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    // A jump to the minimum does not change the tempo, so the slider is placed by hand and a move
    // is reported. 12 is within the slider's range but below the field's, so accept refuses it.
    dialog->ConstantSlider()->setSliderPosition(CTempoDlg::SliderPosition(12));
    dialog->ConstantSlider()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(dialog->ConstantEdit()->text(), "12");
    dialog->accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, "Please enter an integer between 20 and 500.");
    dialog->reject();
    EXPECT_EQ(Tempi(Song()), before);
    EXPECT_EQ(UndoName(Song()), "");
    delete dialog;
}

TEST_F(TempoRegionDlgTest, AuditionsReplaceEachOtherAndCancelRollsBack) {
    Open(4, 2, 6);
    const auto before = Tempi(Song());
    auto* dialog = new CTempoDlg(nullptr, View(), At(1), At(3), 100);
    Type(dialog->ConstantEdit(), "60");
    dialog->OnAudition();
    // Stops the trial if it is still playing; its tempo stays in the song.
    if (dialog->Auditioning()) dialog->OnAudition();
    Type(dialog->ConstantEdit(), "90");
    dialog->OnAudition();
    if (dialog->Auditioning()) dialog->OnAudition();
    EXPECT_TRUE(dialog->Applied());
    auto tempi = Tempi(Song());
    // The second trial replaces the first: nothing is left of 60 a minute (1000000), and 90
    // appears once. Here it is rounded to 666667, while the 6/8 case gives 666666.
    EXPECT_EQ(std::count(tempi.begin(), tempi.end(), std::pair<long, int>(Tick(1), 1000000)), 0);
    EXPECT_EQ(std::count(tempi.begin(), tempi.end(), std::pair<long, int>(Tick(1), 666667)), 1);
    dialog->reject();
    EXPECT_EQ(Tempi(Song()), before);
    EXPECT_EQ(UndoName(Song()), "");
    delete dialog;

    // Opened through the program's way in: one per view, placed and shown.
    CTempoDlg* shown = CTempoDlg::Open(nullptr, View(), At(0), At(2), 100);
    ASSERT_TRUE(shown);
    EXPECT_EQ(CTempoDlg::Open(nullptr, View(), At(0), At(2), 100), shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    QPointer<CTempoDlg> guard(shown);
    ASSERT_TRUE(shown->grab().toImage().save(test::OutputPath("set_tempo_in_region.png")));
    shown->close();
    // No event loop runs here, so the deletion that follows close() must be delivered by hand
    // before the QPointer can show that the dialog is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(CTempoDlg::OpenFor(View()), nullptr);
}

TEST_F(TempoRegionDlgTest, ToolbarRegionRunsToTheNextTempoChangeOrTheCurrentLocation) {
    Open(4, 2, 8);
    KE::CLocation from, to;
    View()->SetPlaybackLocation(At(1));
    ASSERT_TRUE(CTempoDlg::ToolbarRegion(*View(), from, to));
    EXPECT_EQ(from, At(1));
    // With no later tempo change the region ends at the current location, or is empty when that
    // lies before the start.
    EXPECT_EQ(to, View()->GetScore()->GetCurrentLocation() < At(1) ? At(1) : View()->GetScore()->GetCurrentLocation());
    auto* stream = Song().GetConductor()->GetEventStream();
    new KE::CEventTempo(nullptr, stream, std::int32_t(Tick(4)), 400000, false);
    ASSERT_TRUE(CTempoDlg::ToolbarRegion(*View(), from, to));
    EXPECT_EQ(to, At(4));
    // A change within a quarter of the cursor does not bound the region.
    View()->SetPlaybackLocation(At(3, 1680));
    ASSERT_TRUE(CTempoDlg::ToolbarRegion(*View(), from, to));
    EXPECT_NE(to, At(4));
    CRangeSelection& region = View()->Region();
    // A complete selection takes over from both the playback location and the tempo changes.
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.StartLocation = At(2);
    region.EndLocation = At(6);
    ASSERT_TRUE(CTempoDlg::ToolbarRegion(*View(), from, to));
    EXPECT_EQ(from, At(2));
    EXPECT_EQ(to, At(6));
}

// The audition plays through the view over a loopback port: the button
// toggles, Cancel stops a playing trial first, and the trial is rolled back.
TEST_F(TempoRegionDlgTest, AuditionPlaysInTheViewAndCancelStopsItFirst) {
    Open(4, 2, 8);
    KE::CLoopbackMidiPortSystem loopback;
    loopback.AddOutput("Synth Port", KE::EMidiPortKind::softwareSynth);
    CManualClock clock;
    clock.Set(50000);
    KE::CMidiPortManager ports(KE::test::OneSynthSetup("Synth Port", true), &loopback, clock);
    // Time moves by hand: a sleep advances the clock, and the engine's timer thread is switched
    // off, so the test does not wait in real time.
    ports.SetSleep([&clock](DWORD ms) { clock.Advance(ms); });
    ports.OpenPorts();
    ports.GetEngine().SetTimerThread(false);
    View()->SetPortManager(&ports);
    const auto before = Tempi(Song());

    auto* dialog = new CTempoDlg(nullptr, View(), At(0), At(2), 100);
    Type(dialog->ConstantEdit(), "90");
    dialog->OnAudition();
    ASSERT_TRUE(View()->IsPlaying());
    EXPECT_TRUE(dialog->Auditioning());
    EXPECT_EQ(Tempi(Song()).front(), (std::pair<long, int>(0, 666667)));
    dialog->OnAudition();
    EXPECT_FALSE(View()->IsPlaying());
    EXPECT_FALSE(dialog->Auditioning());

    dialog->OnAudition();
    ASSERT_TRUE(dialog->Auditioning());
    dialog->reject();
    EXPECT_FALSE(View()->IsPlaying());
    // Still open with the trial in place; the next Cancel rolls it back.
    EXPECT_TRUE(dialog->Applied());
    EXPECT_NE(Tempi(Song()), before);
    dialog->reject();
    EXPECT_EQ(Tempi(Song()), before);
    delete dialog;
    // The view outlives ports, a local of this test, so it must let go of it before the test ends.
    View()->SetPortManager(nullptr);
}

TEST_F(TempoRegionDlgTest, GraphRangeNeedsTenBetweenMinimumAndMaximum) {
    Open(4, 2, 4);
    CTempoGraphMinMaxDlg dialog(&Song(), View());
    // The gap must be more than 10: 100 to 110 is refused, 100 to 111 is accepted.
    Type(dialog.MinimumEdit(), "100");
    Type(dialog.MaximumEdit(), "110");
    dialog.accept();
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, CTempoGraphMinMaxDlg::kGapMessage);
    EXPECT_FALSE(dialog.SaveAsDefault());
    Type(dialog.MaximumEdit(), "111");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    int low = 0, high = 0;
    Song().GetTempoGraphRange(&low, &high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 111);
    EXPECT_EQ(UndoName(Song()), "Set Tempo Graph Range");
}

}  // namespace
}  // namespace CX::regiondialogstest
