// A chord played on a MIDI keyboard reaches the chord-name tool the way the
// sequencer's input delivers it: through an input port into the record
// queue, read out on the user-interface side and fed to the held-note list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/chords/ChordKeyboardInput.h"
#include "scrivel/chords/ChordVoicing.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace KE::test {
namespace {

TEST(ChordKeyboard, AChordPlayedOnALoopbackKeyboardIsNamed) {
    CManualClock clock(20000);
    CSong song(nullptr, nullptr, nullptr, 0);
    CLoopbackMidiPortSystem ports;
    ports.AddInput("Keys");
    CMidiInQueue queue;
    queue.SetTiming(song.GetConductor(), 1.0, 0);
    std::unique_ptr<CMidiInPort> input = ports.OpenInput(
        "Keys", [&](const unsigned char* bytes, std::size_t count) { queue.AddInputMessage(bytes, count, 0); });
    ASSERT_TRUE(input);

    CChordKeyboardInput keys(clock);
    std::vector<std::string> named;
    auto drain = [&] {
        std::int32_t tick = 0;
        DWORD message = 0, extra = 0;
        CChordNameFormat chord;
        while (queue.RemoveEntry(tick, message, extra))
            if (keys.OnShortMessage(message, chord)) named.push_back(chord.FormatName());
    };

    // E, G, C held; active sensing and a pedal in between change nothing.
    for (unsigned char n : {52, 55, 60}) ports.Feed("Keys", {0x90, n, 100});
    ports.Feed("Keys", {0xfe});
    ports.Feed("Keys", {0xb0, 64, 127});
    drain();
    clock.Advance(400);
    for (unsigned char n : {55, 52, 60}) ports.Feed("Keys", {0x80, n, 0});
    drain();
    ASSERT_EQ(named, (std::vector<std::string>{"C/E"}));

    // The named chord, voiced for the audition player, with the bass dropped below.
    CChordNameFormat chord;
    ASSERT_TRUE(chord.Parse(named.front()));
    std::vector<int> notes;
    CChordVoicing::BuildChordMidiNotes(chord, notes, false, true);
    EXPECT_EQ(notes, (std::vector<int>{60, 64, 67, 40}));
}

}  // namespace
}  // namespace KE::test
