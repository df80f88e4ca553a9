#pragma once
// Event-list locations: a tick shown as "measure / beat / tick" through the
// song's conductor, and such a text read back.
#include <cstdint>
#include <string>

namespace KE {

class CTrack;

// False when the track has no song or conductor to place the tick.
bool FormatEventLocation(const CTrack* track, std::int32_t tick, std::string& text);

enum class EEventLocationParse { unreadable, pastEnd, ok };
EEventLocationParse ParseEventLocation(const CTrack* track, const std::string& text, std::int32_t& tick);

// The tick of the end of the song of the track (0 without one).
std::int32_t GetSongEndTickOf(const CTrack* track);

}  // namespace KE
