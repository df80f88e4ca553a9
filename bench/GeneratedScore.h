#pragma once
// The song the engraving benchmarks share: 290 measures of 4 staves with
// about 10,000 notes (quarters, eighth pairs, dotted figures and ties over
// the barline, a second voice on the lowest staff).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace enbench {

using namespace KE;

constexpr int kMeasures = 290;
constexpr int kStaves = 4;

inline void AddNote(CSong& song, CTrack* track, int measure, LONG at, int pitch, int endMeasure, LONG endAt,
                    int voice) {
    CTrackMeasureSlice* slice = track->GetMeasure(measure, nullptr, CreateMissing::No)
                                    ->FindOrCreateSlice(CSlice::FromTicks(at), nullptr, CreateMissing::Yes);
    const CLocation end(endMeasure, CSlice::FromTicks(endAt));
    CConductor* c = song.GetConductor();
    CEngraveNote* note = CEngraveNote::CreateNote(nullptr, slice, end, voice, pitch,
                                                  c->GetTickOfLocation(CLocation(measure, CSlice::FromTicks(at))), 90,
                                                  c->GetTickOfLocation(end), 64);
    if (endMeasure > measure) note->NormaliseTies(nullptr);
}

struct GeneratedSong {
    std::unique_ptr<CSong> song;
    std::vector<CTrack*> tracks;
    int notes = 0;

    GeneratedSong() {
        RegisterEngraveDrawLayer();
        song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
        const CMeterDef four(4, 4);
        song->GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), kMeasures, FinalBarline::Stays);
        for (int s = 0; s < kStaves; ++s) {
            CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
            track->EnsureMeasureCount(nullptr, kMeasures);
            tracks.push_back(track);
        }
        song->GetPartList()->EnsureAllTracks(nullptr, song->GetTrackList());
        for (int m = 0; m < kMeasures; ++m) {
            for (int s = 0; s < kStaves; ++s) {
                CTrack* t = tracks[size_t(s)];
                const int base = 72 - 12 * s + (m * 5 + s) % 7;
                switch ((m + s) % 4) {
                case 0:  // eighths
                    for (int i = 0; i < 8; ++i) add(t, m, i * 240, base + (i % 5), m, (i + 1) * 240, 0);
                    break;
                case 1:  // dotted quarter, eighth, two quarters with a chord
                    add(t, m, 0, base, m, 720, 0);
                    add(t, m, 720, base + 2, m, 960, 0);
                    add(t, m, 960, base + 4, m, 1440, 0);
                    add(t, m, 960, base + 7, m, 1440, 0);
                    add(t, m, 1440, base + 1, m, 1920, 0);
                    break;
                case 2:  // sixteenths and eighths
                    for (int i = 0; i < 8; ++i) add(t, m, i * 120, base + (i % 4), m, (i + 1) * 120, 0);
                    for (int i = 0; i < 4; ++i) add(t, m, 960 + i * 240, base - i, m, 1200 + i * 240, 0);
                    break;
                default:  // half note tied over the barline, two voices on the lowest staff
                    add(t, m, 0, base, m, 480, s == kStaves - 1 ? 1 : 0);
                    add(t, m, 480, base + 3, m, 960, s == kStaves - 1 ? 1 : 0);
                    if (m + 1 < kMeasures) add(t, m, 960, base + 17, m + 1, 0, s == kStaves - 1 ? 1 : 0);
                    if (s == kStaves - 1) add(t, m, 0, base - 12, m, 1920, 2);
                    break;
                }
            }
        }
    }
    void add(CTrack* t, int m, LONG at, int pitch, int endMeasure, LONG endAt, int voice) {
        // A note ending on the next measure's start ends at this one's end.
        if (endMeasure > m && endAt == 0) {
            endMeasure = m + 1;
            endAt = 480;
        }
        AddNote(*song, t, m, at, pitch, endMeasure, endAt, voice);
        ++notes;
    }
};

inline GeneratedSong& Song() {
    static GeneratedSong g;
    return g;
}

// Each iteration engraves the song again after its middle measure on the
// second staff changed; before them the whole song is engraved `settle`
// times, so that only what the change causes is measured.
inline void EngraveOneDirtyMeasure(benchmark::State& state, GeneratedSong& g, int settle = 1) {
    CMeasureEngravingPass pass;
    g.song->MarkAllMeasuresDirty(true);
    for (int i = 0; i < settle; ++i) pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
    for (auto _ : state) {
        g.tracks[1]->GetMeasure(kMeasures / 2, nullptr, CreateMissing::No)->SetDirtyFlag(true);
        SEngravingPassResult r = pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
        benchmark::DoNotOptimize(r.engraved);
        state.counters["measures"] = r.engraved;
    }
}

}  // namespace enbench
