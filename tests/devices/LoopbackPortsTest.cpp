// The in-process loopback port system, and the port names and kinds the
// RtMidi port system gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/LoopbackMidiPortSystem.h"
#include "platform/midi/RtMidiPortSystem.h"

namespace KE {
namespace {

using Message = CLoopbackMidiPortSystem::Message;

// Keeps the order of the listing, so comparing the result checks the order of the ports as well as
// their names.
std::vector<std::string> namesOf(const std::vector<SMidiPortInfo>& ports) {
    std::vector<std::string> names;
    for (const SMidiPortInfo& port : ports) names.push_back(port.name);
    return names;
}

// Takes one port system through listing, sending, removal, refused opens and a failed listing. The
// stages share state: Keys must outlast the removal of Synth to serve the refusal checks, and the
// listing failure comes last so that it touches no earlier listing.
TEST(LoopbackPorts, PortsAppearVanishAndFailOnCue) {
    CLoopbackMidiPortSystem ports;
    ports.AddOutput("Synth", EMidiPortKind::softwareSynth);
    ports.AddOutput("Keys");
    ports.AddInput("Keys");
    // Ends the test on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(ports.GetOutputPorts().size(), 2u);
    EXPECT_EQ(ports.GetOutputPorts()[0].kind, EMidiPortKind::softwareSynth);
    EXPECT_EQ(ports.GetOutputPortNames(), (std::vector<std::string>{"Synth", "Keys"}));
    EXPECT_EQ(namesOf(ports.GetInputPorts()), std::vector<std::string>{"Keys"});

    auto synth = ports.OpenOutput("Synth");
    synth->Send(0x90, 60, 100);
    const unsigned char sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    synth->Send(sysex, sizeof sysex);
    // Both forms of Send land in one log, one entry per call: three bytes for the note, then the
    // six bytes of the SysEx message with its F0 and F7.
    EXPECT_EQ(ports.GetSent("Synth"), (std::vector<Message>{{0x90, 60, 100}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
    EXPECT_EQ(ports.GetOpenNow("Synth"), 1);

    ports.Remove("Synth");
    EXPECT_EQ(ports.GetOutputPortNames(), std::vector<std::string>{"Keys"});
    // The handle opened before the removal is still a valid object; sending through it throws
    // instead of being dropped silently.
    EXPECT_THROW(synth->Send(0x80, 60, 0), CMidiPortError);
    EXPECT_THROW(ports.OpenOutput("Synth"), CMidiPortError);
    synth.reset();
    // Destroying the handle lowers the open-now count even though its port is gone. The total
    // stays at 1, so the refused open after the removal was not counted.
    EXPECT_EQ(ports.GetOpenNow("Synth"), 0);
    EXPECT_EQ(ports.GetOpenCount("Synth"), 1);

    ports.FailOpen("Keys", "held elsewhere", true);
    try {
        ports.OpenOutput("Keys");
        // Reached only when nothing was thrown. Without it the test would pass silently, since the
        // checks sit in the catch block.
        ADD_FAILURE() << "opened";
    } catch (const CMidiPortError& e) {
        EXPECT_STREQ(e.what(), "held elsewhere");
        EXPECT_TRUE(e.IsBusy());
    }
    // The refusal is cued by name alone, so it holds for the input called Keys as well as the
    // output.
    EXPECT_THROW(ports.OpenInput("Keys", {}), CMidiPortError);
    // A second cue for the same name replaces the first, and the next open succeeds.
    ports.FailOpen("Keys", "");
    EXPECT_NE(ports.OpenOutput("Keys"), nullptr);

    ports.FailListing(true);
    EXPECT_THROW(ports.GetOutputPorts(), CMidiPortError);
    EXPECT_THROW(ports.GetInputPorts(), CMidiPortError);
}

TEST(LoopbackPorts, WhatIsFedReachesEveryOpenInputOfThePort) {
    CLoopbackMidiPortSystem ports;
    ports.AddInput("Keys");
    ports.AddInput("Pads");
    ports.AddOutput("Synth");
    // Declared before the handles whose callbacks fill them by reference, so they are destroyed
    // after those handles.
    std::vector<Message> first, second;
    auto a = ports.OpenInput("Keys", [&](const unsigned char* b, std::size_t n) { first.emplace_back(b, b + n); });
    auto echo = ports.OpenOutput("Synth");
    // A callback may send on: the thru path of a sequencer.
    auto b = ports.OpenInput("Keys", [&](const unsigned char* bytes, std::size_t n) {
        second.emplace_back(bytes, bytes + n);
        echo->Send(bytes, n);
    });
    // Feed returns how many open inputs it reached: two on Keys. Pads is listed but nobody has
    // opened it, so it gives 0.
    EXPECT_EQ(ports.Feed("Keys", {0x90, 64, 80}), 2);
    EXPECT_EQ(ports.Feed("Pads", {0x99, 36, 80}), 0);
    a.reset();
    EXPECT_EQ(ports.Feed("Keys", {0x80, 64, 0}), 1);
    EXPECT_EQ(first, (std::vector<Message>{{0x90, 64, 80}}));
    EXPECT_EQ(second, (std::vector<Message>{{0x90, 64, 80}, {0x80, 64, 0}}));
    // Holds without any waiting, so the callback and its Send have finished by the time Feed
    // returns.
    EXPECT_EQ(ports.GetSent("Synth"), second);
    ports.Remove("Keys");
    // The second input is still open here, so the 0 comes from the removal and not from a closed
    // handle.
    EXPECT_EQ(ports.Feed("Keys", {0x90, 64, 80}), 0) << "a port that went receives nothing";
}

TEST(RtMidiPortNames, LeaveOutWhatChangesBetweenStarts) {
    const struct {
        const char* system;
        const char* stored;
    } cases[] = {
        {"FLUID Synth (12345):Synth input port (12345:0) 128:0", "FLUID Synth:Synth input port"},
        {"USB MIDI Interface:USB MIDI Interface MIDI 1 20:0", "USB MIDI Interface:USB MIDI Interface MIDI 1"},
        {"TiMidity:TiMidity port 0 129:0", "TiMidity:TiMidity port 0"},
        {"fluidsynth-midi:midi_00", "fluidsynth-midi:midi_00"},
        {"Synth (GM) 2:port", "Synth (GM) 2:port"},
        {"a2j:USB Keys [20] (playback): USB Keys MIDI 1", "a2j:USB Keys (playback): USB Keys MIDI 1"},
    };
    // Bracketed client numbers and a closing address such as 128:0 go, while (GM), the 0 of "port
    // 0" and the 2 before a colon stay. The streamed input tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(CRtMidiPortSystem::StablePortName(c.system), c.stored) << c.system;
}

TEST(RtMidiPortNames, MidiThroughIsNoPort) {
    EXPECT_TRUE(CRtMidiPortSystem::IsMidiThrough("Midi Through:Midi Through Port-0 14:0"));
    EXPECT_TRUE(CRtMidiPortSystem::IsMidiThrough("a2j:Midi Through [14] (playback): Midi Through Port-0"));
    EXPECT_FALSE(CRtMidiPortSystem::IsMidiThrough("a2j:USB Keys [20] (playback): USB Keys MIDI 1"));
    // The bridge prefix by itself, with no colon or port after it, must not match.
    EXPECT_FALSE(CRtMidiPortSystem::IsMidiThrough("a2j"));
    EXPECT_FALSE(CRtMidiPortSystem::IsMidiThrough("fluidsynth-midi:midi_00"));
}

TEST(RtMidiPortNames, UnderJackTheSystemAndBridgeClientsAreExternal) {
    EXPECT_EQ(CRtMidiPortSystem::JackPortKind("system:midi_playback_1"), EMidiPortKind::external);
    EXPECT_EQ(CRtMidiPortSystem::JackPortKind("a2j:USB Keys [20] (playback): USB Keys MIDI 1"),
              EMidiPortKind::external);
    EXPECT_EQ(CRtMidiPortSystem::JackPortKind("fluidsynth-midi:midi_00"), EMidiPortKind::softwareSynth);
    // The client name has to match in full up to the colon; merely beginning with "system" does
    // not make a port external.
    EXPECT_EQ(CRtMidiPortSystem::JackPortKind("systemd-ish:in"), EMidiPortKind::softwareSynth);
}

}  // namespace
}  // namespace KE
