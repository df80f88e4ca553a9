// A MIDI output that goes away while a song plays (its synthesizer ended,
// the server gone) stops the run and is said once in the status bar; a port
// that comes back under its name is opened again and plays. The loopback
// port system reports the changes; the test hands them to the program step
// by step as its idle turn does.
#include "ProgramFixture.h"
#include "app/shell/CommandId.h"
#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace CX {
namespace {

const char kSynth[] = "Loopback Synth";

class MidiPortLossTest : public ProgramFixture {
protected:
    static KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }
    static KE::CMidiOutPort* DefaultOutput() {
        KE::CMidiDeviceConfig* config =
            KE::CMidiPortManager::GetMidiPortManager()->GetConfigManager().GetCurrentConfig();
        KE::CMidiDevice* device = config ? config->GetDefaultOutputDevice() : nullptr;
        return device ? config->GetOutputPortOfDevice(*device) : nullptr;
    }
    bool NoteOnSent() const {
        for (const KE::CLoopbackMidiPortSystem::Message& m : ports.GetSent(kSynth))
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0) return true;
        return false;
    }
    // Plays from the start until a note reached the synthesizer.
    bool PlayUntilHeard() {
        ports.ClearSent();
        program->Frame()->OnCmdMsg(CommandId::PlayStartOrStop);
        return WaitFor([this] { return Engine().IsPlaying() && NoteOnSent(); }, 10000);
    }
    QString Status() const { return program->Frame()->GetStatusText(); }
};

TEST_F(MidiPortLossTest, ALostPortStopsTheRunOnceAndPlaysAgainWhenItComesBack) {
    ASSERT_TRUE(StartOn(SmallSong(200)));
    SettleLayout();
    ASSERT_NE(DefaultOutput(), nullptr);
    ASSERT_EQ(DefaultOutput()->GetName(), kSynth);
    ASSERT_TRUE(PlayUntilHeard());

    ports.Remove(kSynth);
    program->App().HandleMidiPortChanges();
    EXPECT_FALSE(Engine().IsPlaying());
    // What the stop posts does not cover the message.
    Settle(200);
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_FALSE(ActiveView()->IsPlaying());
    EXPECT_TRUE(Status().contains(QStringLiteral("\"Loopback Synth\" has gone away"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("Playback stopped"))) << Status().toStdString();
    // Said once: a later turn with nothing new leaves the bar alone.
    program->Frame()->SetStatusText(QStringLiteral("Ready"));
    program->App().HandleMidiPortChanges();
    EXPECT_EQ(Status(), QStringLiteral("Ready"));

    const int opened = ports.GetOpenCount(kSynth);
    ports.AddOutput(kSynth, KE::EMidiPortKind::softwareSynth);
    program->App().HandleMidiPortChanges();
    EXPECT_EQ(ports.GetOpenCount(kSynth), opened + 1) << "the port that came back was not opened again";
    EXPECT_EQ(ports.GetOpenNow(kSynth), 1);
    ASSERT_NE(DefaultOutput(), nullptr);
    EXPECT_TRUE(PlayUntilHeard()) << "nothing reached the port that came back";
    program->Frame()->OnCmdMsg(CommandId::ToolbarStop);
    EXPECT_FALSE(Engine().IsPlaying());
    // What the run posted last reaches the view before it closes.
    Settle();
}

TEST_F(MidiPortLossTest, ALostServerStopsTheRunAndALossWhileStoppedIsSaidAlone) {
    ASSERT_TRUE(StartOn(SmallSong(200)));
    SettleLayout();
    ASSERT_TRUE(PlayUntilHeard());
    ports.LoseServer();
    program->App().HandleMidiPortChanges();
    EXPECT_FALSE(Engine().IsPlaying());
    EXPECT_TRUE(Status().contains(QStringLiteral("MIDI server has stopped"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("Playback stopped"))) << Status().toStdString();
    Settle();

    // Back, then gone while nothing plays: said, with no run to stop.
    ports.AddOutput(kSynth, KE::EMidiPortKind::softwareSynth);
    program->App().HandleMidiPortChanges();
    ports.Remove(kSynth);
    program->App().HandleMidiPortChanges();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("The MIDI port \"Loopback Synth\" has gone away.")))
        << Status().toStdString();
    EXPECT_FALSE(Status().contains(QStringLiteral("Playback stopped"))) << Status().toStdString();
    // A port the set-up does not use comes and goes unsaid.
    ports.AddOutput(QStringLiteral("Other").toStdString());
    ports.Remove("Other");
    program->Frame()->SetStatusText(QStringLiteral("Ready"));
    program->App().HandleMidiPortChanges();
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
}

}  // namespace
}  // namespace CX
