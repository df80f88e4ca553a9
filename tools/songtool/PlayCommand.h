#pragma once
// songtool play: a song played through the computer's MIDI ports, as the
// program plays it. Part of songtool-midi, which has the MIDI libraries.

namespace songtool {

// "songtool play FILE [--port NAME] [--from M] [--to M] [--tempo PERCENT]
// [--metronome]"; the exit status.
int RunPlayCommand(int argc, char** argv);

}  // namespace songtool
