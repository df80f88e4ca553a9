#pragma once
// songtool midi and play use the computer's MIDI ports, which needs the MIDI
// libraries (RtMidi, ALSA, JACK); that is the work of a third program,
// songtool-midi, installed beside songtool and started only for it, so that
// reading and converting songs loads none of them.

namespace songtool {

// The file name of the MIDI program, in songtool's own folder.
constexpr const char kMidiProgramName[] = "songtool-midi";

// Replaces this process with songtool-midi run on the same arguments.
// Returns (with the exit status 1, the reason on standard error) only when
// it cannot be started.
int RunMidiProgram(char** argv);

}  // namespace songtool
