/*
 * Re-times a performance from its played onsets to ticks that follow an inferred beat. The notes
 * are clustered and analysed for pulse, and the clusters' times and accents choose the meter. The
 * cluster pairs (onset, time) then serve as a map from old event times to ticks, and the same
 * pairs along the beat path give the tempo events. The cluster times must be shifted to the
 * barline before either use, so that events and tempi agree.
 */
#include "scrivel/transcribe/MeterInference.h"

#include <algorithm>
#include <cstdlib>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/PulseAnalysis.h"

namespace KE {

namespace {

// a × b / c rounded to the nearest.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Division truncates toward zero, so half the divisor is added with the sign of the result: 7
    // / 2 gives 4 and -7 / 2 gives -4. c must not be 0.
    const std::int64_t p = a * b;
    return (p >= 0) == (c > 0) ? (p + c / 2) / c : (p - c / 2) / c;
}

}  // namespace

SMeterInferenceResult InferMeterAndPulse(CTrackList& tracks, CUndoManager* undo) {
    SMeterInferenceResult result;
    CNoteClusterArray clusters;
    clusters.GetNotes().GatherSongNotes(&tracks, false);
    clusters.BuildClusters(false);
    const int n = clusters.GetSize();
    if (n == 0) return result;
    // The interpolation below needs two neighbouring clusters.
    KE_CHECK(n >= 2);

    CPulseAnalysis analysis(clusters);
    analysis.ComputePulseQualities();
    analysis.BuildDurationChains();
    analysis.BuildRoleLinks();
    analysis.ChooseBestLinks();
    analysis.BuildBeatPath();

    std::vector<std::int32_t> times, qualities;
    for (const CNoteCluster& c : clusters.GetClusters()) {
        times.push_back(c.time);
        qualities.push_back(c.pulseQuality);
    }
    result.meter = ChooseMeterFromPulses(times, qualities);
    // Puts the phase on the second barline: in 4/4 with phase 480 the shift is 1440, so a cluster
    // at 480 moves to 1920 and one at 0 falls in the first measure as an upbeat.
    const std::int32_t shift = result.meter.meter.GetMeasureTicks() - result.meter.phase;
    for (CNoteCluster& c : clusters.GetClusters()) c.time += shift;

    // Every event onto the beat: between the two clusters around it, in proportion.
    std::vector<CTrack*> list;
    tracks.CollectTracks(list, 0);
    for (CTrack* t : list) {
        CEventStream* stream = t->GetEventStream();
        if (!stream) continue;
        // k only moves forward, which relies on the stream being in time order. It stops at n - 2
        // so that k + 1 stays valid; events after the last cluster are extrapolated from the last
        // pair.
        int k = 0;
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            const std::int64_t x = e->GetTick();
            while (k + 2 < n && clusters[k + 1].onset < x) ++k;
            const CNoteCluster& a = clusters[k];
            const CNoteCluster& b = clusters[k + 1];
            // Events at or before the first onset all land on the first cluster's time.
            std::int64_t tick = clusters[0].time;
            // Between onsets 1000 and 1500 with times 480 and 960, an event at 1250 goes to 480 +
            // 250 * 480 / 500 = 720.
            if (x > clusters[0].onset)
                tick = b.onset != a.onset ? a.time + mulDiv(x - a.onset, std::int64_t(b.time) - a.time,
                                                            std::int64_t(b.onset) - a.onset)
                                          : a.time;
            e->SetTime(undo, static_cast<std::int32_t>(std::clamp<std::int64_t>(tick, 0, INT32_MAX)), false);
        }
    }

    CConductor* conductor = tracks.GetConductor();
    KE_CHECK(conductor);
    conductor->ClearTempoAndMeterEvents(undo, 1, 1, 1);

    // Tempo events wherever the beat path drifts from the tempo in force.
    std::int64_t previousTick = -10000, previousOnset = -1000, tempo = 48000;
    const std::vector<CPulseAnalysis::SClusterData>& data = analysis.GetData();
    for (int c = 0; data[c].next >= 0;) {
        const int j = data[c].next;
        KE_CHECK(data[c].linkLength > 0 && j >= 1 && j < n);
        const std::int64_t t1 = clusters[c].time, o1 = clusters[c].onset;
        const std::int64_t t2 = clusters[j].time, o2 = clusters[j].onset;
        // Onsets are milliseconds and the tempo microseconds per quarter, hence 480 * 1000: at
        // 500000, 480 ticks last 500 ms. Predicting from the last tempo event rather than the last
        // link lets small drifts add up until they exceed 1 ms.
        const std::int64_t predicted = previousOnset + (t2 - previousTick) * tempo / 480000;
        if (std::llabs(o2 - predicted) > 1 && t2 > t1) {
            // A link of 480 ticks played in 600 ms gives 600000. The condition t2 > t1 keeps the
            // divisor positive.
            tempo = std::max<std::int64_t>(1, (o2 - o1) * 480000 / (t2 - t1));
            new CEventTempo(undo, conductor->GetEventStream(), static_cast<std::int32_t>(t1),
                            static_cast<std::int32_t>(std::min<std::int64_t>(tempo, INT32_MAX)), true);
            result.tempi.push_back({static_cast<std::int32_t>(t1), static_cast<std::int32_t>(tempo)});
            previousTick = t1;
            previousOnset = o1;
        }
        c = j;
    }

    const CMeterDef meter = result.meter.meter;
    conductor->AppendMeasures(1, KE::FinalBarline::Stays, &meter, nullptr);
    result.inferred = true;
    return result;
}

}  // namespace KE
