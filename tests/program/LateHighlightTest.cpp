// A sounding note lights only while its light is timely: playback stamps each
// note with the time it is heard (its device's delay included), and a note the
// score view would light more than 100 ms after that stays dark. Played with
// Space in the assembled program on loopback ports; the clock the notes are
// judged by is moved ahead to make the view "late" without any waiting.
#include <gtest/gtest.h>

#include <QSpinBox>
#include <QTest>

#include "ProgramFixture.h"
#include "app/shell/MainToolBar.h"
#include "app/view/CantrixView.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/NoteHead.h"

namespace CX {
namespace {

// The system clock, read a fixed time later.
class CAheadClock final : public CClock {
public:
    explicit CAheadClock(DWORD ahead) : m_ahead(ahead) {}
    DWORD Now() const override { return CClock::System().Now() + m_ahead; }

private:
    DWORD m_ahead;
};

class LateHighlightTest : public ProgramFixture {
protected:
    void TearDown() override {
        if (CCantrixView* view = View(); view && view->IsPlaying()) view->StopPlayback(true, false);
        KE::CEngraveNote::SetPlaybackClock(nullptr);
        ProgramFixture::TearDown();
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }

    struct SRun {
        int mostLit = 0;
        long sinceOfFirstLit = -2;
        int delayOfTrack = -1;
        KE::CMidiDevice* device = nullptr;
    };
    // Plays the first two measures (with untilLit, on until a note lights),
    // the note heads judging by `clock` where one is given; the most notes lit
    // at once, how long ago the first lit note was heard, and the delay of its
    // track's device.
    SRun PlayTwoMeasures(const CClock* clock = nullptr, bool untilLit = false) {
        SRun run;
        CCantrixView& view = *View();
        view.setFocus();
        // From the song's start: a stopped run leaves the play position where it stopped.
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Space);
        // The run gives the note heads the engine's clock as it starts; the
        // test's clock replaces it before any light is handled.
        if (clock) KE::CEngraveNote::SetPlaybackClock(clock);
        EXPECT_TRUE(WaitFor([&] { return view.IsPlaying(); }, 5000));
        WaitFor([&] {
            if (view.HighlightedCount() > 0 && run.sinceOfFirstLit == -2)
                if (auto* head = dynamic_cast<KE::CNoteHead*>(view.HighlightedObject(0)))
                    if (auto* note = dynamic_cast<KE::CEngraveNote*>(head->GetEngrave())) {
                        run.sinceOfFirstLit = note->GetMillisecondsSincePlayed();
                        run.device = dynamic_cast<KE::CMidiDevice*>(note->GetLinkTrack()->GetOutputDevice());
                        if (run.device) run.delayOfTrack = run.device->GetHardwareDelay();
                    }
            run.mostLit = std::max(run.mostLit, view.HighlightedCount());

            // Two measures of 4/4 played (the view's measure is the last run's until a beat comes).
            return !view.IsPlaying() ||
                   (Engine().IsTimerRunning() && Engine().GetContext()->GetCurrentSongTick() >= 3840 &&
                    (!untilLit || run.mostLit > 0));
        });
        EXPECT_TRUE(view.IsPlaying()) << "the song is longer than two measures";
        view.StopPlayback(true, false);
        EXPECT_TRUE(WaitFor([] { return !Engine().IsPlaying(); }, 5000));
        Settle();
        return run;
    }
};

TEST_F(LateHighlightTest, NotesLightOnlyWithinATenthOfASecondOfBeingHeard) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    program->Frame()->MainToolBar()->PercentBox()->setValue(400);

    // On time: the lit note knows when it was heard, a moment ago.
    const SRun onTime = PlayTwoMeasures();
    ASSERT_GT(onTime.mostLit, 0);
    EXPECT_GE(onTime.sinceOfFirstLit, 0) << "the note was played";
    ASSERT_EQ(onTime.delayOfTrack, 0);

    // The view half a second behind what is heard: no note lights. (Well past
    // the tenth of a second, since a loaded machine's engine sends ahead.)
    CAheadClock late(500);
    EXPECT_EQ(PlayTwoMeasures(&late).mostLit, 0);

    // The same lag on a device that sounds a second after it is sent: the
    // notes are not heard yet when they light.
    KE::CMidiDevice* device = onTime.device;
    ASSERT_NE(device, nullptr);
    // Its notes light a second after they are sent, which at this tempo is
    // as long as two measures take: the run goes on until they do.
    device->SetHardwareDelay(1000);
    const SRun slowDevice = PlayTwoMeasures(&late, true);
    device->SetHardwareDelay(0);
    EXPECT_EQ(slowDevice.delayOfTrack, 1000) << "the notes play on the slowed device";
    EXPECT_GT(slowDevice.mostLit, 0);
    EXPECT_LT(slowDevice.sinceOfFirstLit, 100);
}

}  // namespace
}  // namespace CX
