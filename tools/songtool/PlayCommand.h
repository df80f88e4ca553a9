#pragma once
// songtool play: a song played through the computer's MIDI ports, as the
// program plays it. Part of songtool-midi, which has the MIDI libraries.

#include <memory>

#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"

namespace songtool {

// The MIDI set-up as the program makes it at start: the stored set-up (read,
// never written) over the computer's ports, the configuration chosen and the
// port manager whose engine runs. The manager goes before the ports' system.
struct MidiSession {
    std::unique_ptr<KE::CRtMidiPortSystem> system;
    KE::CMidiDeviceConfigManager* setup = nullptr;
    KE::CMidiDeviceConfig* config = nullptr;
    std::unique_ptr<KE::CMidiPortManager> ports;
};

// False, after saying why, when the stored set-up cannot be read.
bool OpenMidiSession(MidiSession& session);

// Ctrl-C and SIGTERM end a run early: the flag is set, nothing more.
void CatchInterrupts();
bool WasInterrupted();

// "songtool play FILE [--port NAME] [--from M] [--to M] [--tempo PERCENT]
// [--metronome]"; the exit status.
int RunPlayCommand(int argc, char** argv);

}  // namespace songtool
