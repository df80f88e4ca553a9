#pragma once
// songtool record: a take recorded from a MIDI input port, transcribed and
// saved as a MIDI file. Part of songtool-midi, which has the MIDI libraries.

namespace songtool {

// "songtool record OUT --seconds N [--port NAME]"; the exit status.
int RunRecordCommand(int argc, char** argv);

}  // namespace songtool
