#include "scrivel/midi/EventLocationText.h"

#include <cstdio>

#include "scrivel/song/Track.h"

namespace KE {

// The conductor's location texts arrive with the conductor track; until then
// the event list shows and reads plain ticks.
bool FormatEventLocation(const CTrack* track, std::int32_t tick, std::string& text) {
    if (!track) return false;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%i", int(tick));
    text = buffer;
    return true;
}

EEventLocationParse ParseEventLocation(const CTrack* track, const std::string& text, std::int32_t& tick) {
    if (!track) return EEventLocationParse::unreadable;
    int value = 0;
    if (std::sscanf(text.c_str(), "%i", &value) != 1 || value < 0) return EEventLocationParse::unreadable;
    tick = value;
    return EEventLocationParse::ok;
}

std::int32_t GetSongEndTickOf(const CTrack* track) { return track ? 0x3fffffff : 0; }

}  // namespace KE
