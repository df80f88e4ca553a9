#pragma once
// The channels a MIDI file addresses. A track's stored channel 16
// (kAutoMidiChannel) is not one of them: it means "chosen at play time".
#include "scrivel/song/Track.h"

namespace KE {

constexpr int kMidiChannelCount = 16;
static_assert(kAutoMidiChannel == kMidiChannelCount, "the automatic channel follows the file's channels");

// A channel a file can carry (not the automatic one).
constexpr bool IsFileMidiChannel(int channel) { return channel >= 0 && channel < kMidiChannelCount; }

}  // namespace KE
