/*
 * Turns ticks into location texts and back through the conductor that the track supplies. Each
 * public function first asks ConductorOf and has a fixed answer when there is none, so a null
 * track is allowed.
 */
#include "scrivel/events/EventLocationText.h"

#include "scrivel/foundation/Location.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {
const CConductor* ConductorOf(const CTrack* track) {
    if (!track) return nullptr;
    return track->GetConductor();
}
}  // namespace

bool FormatEventLocation(const CTrack* track, std::int32_t tick, std::string& text) {
    const CConductor* conductor = ConductorOf(track);
    if (!conductor) return false;
    conductor->FormatLocation(text, conductor->GetLocationOfTick(tick), "%i / %i / %i");
    return true;
}

// Writes tick only when the result is ok; the message of the conductor's parser is dropped.
EEventLocationParse ParseEventLocation(const CTrack* track, const std::string& text, std::int32_t& tick) {
    const CConductor* conductor = ConductorOf(track);
    if (!conductor) return EEventLocationParse::unreadable;
    CLocation location;
    std::string message;
    if (!conductor->ParseLocation(text, location, message)) return EEventLocationParse::unreadable;
    // The end location itself is still accepted, and only a later one is pastEnd.
    if (location > conductor->GetEndLocation()) return EEventLocationParse::pastEnd;
    tick = conductor->GetTickOfLocation(location);
    return EEventLocationParse::ok;
}

std::int32_t GetSongEndTickOf(const CTrack* track) {
    const CConductor* conductor = ConductorOf(track);
    return conductor ? conductor->GetSongEndTick() : 0;
}

}  // namespace KE
