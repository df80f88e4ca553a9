// The record command hands back a take that already records: its run is
// primed and its clock started before the command returns, so a key played
// at once is kept, at the take's start, without waiting for a feeding turn.
#include <gtest/gtest.h>

#include <vector>

#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/view/CantrixView.h"
#include "app/view/Recording.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace {

const char kKeys[] = "Keyboard In";

class RecordFirstKeyTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ports.AddInput(kKeys);
    }
    CCantrixView* View() { return dynamic_cast<CCantrixView*>(ActiveView()); }
    // A key as the keyboard sends it: through its port when the program
    // listens on it, else handed in as the input's thread hands it over.
    void Key(std::vector<unsigned char> message) {
        if (ports.Feed(kKeys, message) == 0)
            program->App().GetMidiProcedures()->OnMidiIn(1, message.data(), message.size());
    }
    // The take's note-ons so far, as (pitch, tick).
    std::vector<std::pair<int, long>> TakeNotes() {
        std::vector<std::pair<int, long>> notes;
        CRecording* recording = View() ? View()->GetRecording() : nullptr;
        KE::CTrack* take = recording ? recording->TakeTrack() : nullptr;
        if (!take) return notes;
        for (KE::CMidiEvent* e = take->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.emplace_back(on->GetPitch(), long(on->GetTick()));
        return notes;
    }
};

TEST_F(RecordFirstKeyTest, AKeyPlayedAsTheRecordCommandReturnsIsKeptAtTheTakesStart) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    ASSERT_NE(View(), nullptr);
    // No count-in: a key played in one would be no part of the take.
    KE::CSong* song = View()->GetSong();
    ASSERT_NE(song, nullptr);
    if (KE::CPickupBeatsOptions* pickup = song->GetPickupOptions())
        pickup->SetOptions(nullptr, pickup->m_additionalPickupBeats, 0, pickup->m_fullMeasures,
                           pickup->m_countHangoverBeats, pickup->m_hangoverMeasures, pickup->m_pickupWithoutMetronome,
                           pickup->m_pickupForRecordingOnly, pickup->m_practicePickupMeasures);

    program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
    ASSERT_TRUE(View()->IsRecording()) << program->Frame()->GetStatusBar()->BarText().toStdString();
    // Before any turn of the event loop: the run's clock already runs.
    EXPECT_TRUE(KE::CMidiPortManager::GetMidiPortManager()->GetEngine().IsTimerRunning());
    // Input that comes before the run starts is echoed only: this key is kept
    // only because the run started inside the command.
    Key({0x90, 97, 100});
    ASSERT_TRUE(WaitFor([this] { return !TakeNotes().empty(); }));
    const std::vector<std::pair<int, long>> notes = TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, 97);
    // Played as the take began: within its first beat.
    EXPECT_LT(notes[0].second, 480);

    Settle(300);
    Key({0x80, 97, 0});
    Settle(100);
    program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
    Settle();
    EXPECT_FALSE(View()->IsRecording());
}

}  // namespace
}  // namespace CX
