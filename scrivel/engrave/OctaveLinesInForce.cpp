/*
 * Turns the octave lines touching one measure into tick ranges that share no tick with each other.
 * It gathers the lines of the nearest earlier measure holding one and those of the measure itself,
 * sorts them by start, then trims each against the ranges before it. Without a conductor nothing
 * is appended.
 */
#include "scrivel/engrave/OctaveLinesInForce.h"

#include <algorithm>

#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/layout/LookBackIndex.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

namespace {

template <class Visit>
void forEachOctaveLine(CTrack& track, LONG measure, Visit visit) {
    CTrackMeasure* m = track.GetHeldMeasure(int(measure));
    if (!m) return;
    for (CTrackMeasureSpanningObject* o = m->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (auto* line = dynamic_cast<CEngraveOctave*>(o)) visit(*line);
}

bool holdsOctaveLine(CTrack& track, LONG measure) {
    bool found = false;
    forEachOctaveLine(track, measure, [&](CEngraveOctave&) { found = true; });
    return found;
}

}  // namespace

void AddOctaveLinesInForce(CTrack& track, int measure, std::vector<SOctaveRange>& ranges) {
    CConductor* conductor = track.GetConductor();
    if (!conductor) return;
    const LONG measureStart = conductor->GetMeasureStartTick(measure);
    std::vector<SOctaveRange> found;
    auto add = [&](CEngraveOctave& line) {
        // The start is negative for a line begun in an earlier measure. Ranges include their last
        // tick, so a line ending right on the barline has end 0 and is kept.
        const LONG start = line.GetStartTick() - measureStart;
        const LONG end = start + std::max<LONG>(0, line.GetLength());
        if (line.GetShift() != 0 && end >= 0) found.push_back({start, end, line.GetShift()});
    };
    // The same look-back as the drawn lines use, so what is drawn and what
    // is shifted agree.
    const LONG earlier = CLookBackIndex::NearestBefore(&track, int(ESpanKind::Octave), measure,
                                                       [&](LONG j) { return holdsOctaveLine(track, j); });
    if (earlier >= 0) forEachOctaveLine(track, earlier, add);
    forEachOctaveLine(track, measure, add);
    std::sort(found.begin(), found.end(), [](const SOctaveRange& a, const SOctaveRange& b) { return a.from < b.from; });
    LONG reached = -1;
    bool any = false;
    for (SOctaveRange r : found) {
        // Ranges 0 to 480 and 480 to 960 come out as 0 to 480 and 481 to 960; a line wholly within
        // the reach of earlier ones is dropped. The first range is not trimmed, as its start may
        // be negative.
        if (any) r.from = std::max(r.from, reached + 1);
        if (r.to < r.from) continue;
        reached = any ? std::max(reached, r.to) : r.to;
        any = true;
        ranges.push_back(r);
    }
}

}  // namespace KE
