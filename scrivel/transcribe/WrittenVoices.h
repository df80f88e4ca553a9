#pragma once
// A written measure read voice by voice: for each voice the chords and rests
// one after the other, each with its position and written length, from the
// start of the zones the voice is written in to their end. Single-voice
// zones are read as voice 0, split zones as voices 1 and 2; a chord lasts to
// the next position of its voice where a note starts or ends.
#include <cstdint>
#include <vector>

namespace KE {

class CWrittenMeasure;
class CWrittenTrack;

struct SWrittenVoiceEvent {
    int voice = 0;
    std::int32_t start = 0;   // ticks from the measure start
    std::int32_t length = 0;  // ticks
    bool rest = true;
    int tuplet = 0;            // the zone's kind
    std::vector<int> pitches;  // highest first
    // The chord's notes continue from an earlier position (tied into it).
    bool tiedIn = false;
};

std::vector<SWrittenVoiceEvent> GetWrittenVoices(const CWrittenTrack& written, const CWrittenMeasure& measure);

}  // namespace KE
