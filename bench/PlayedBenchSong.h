#pragma once
// The song of the transcription benchmarks: four tracks and ten thousand
// humanised notes (a melody, chords, a bass line and a two-hand piano part),
// as played, not yet written.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace trbench {

constexpr int kNotesPerTrack = 2500;

struct SBenchSong {
    std::unique_ptr<KE::CSong> song;
    std::vector<KE::CTrack*> tracks;
};

// Notes on a quarter/eighth grid, moved by up to 20 ms (about 19 ticks at
// 120 bpm) and lengthened or shortened by up to 15 %.
inline SBenchSong& benchSong() {
    static SBenchSong s = [] {
        SBenchSong b;
        b.song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
        b.song->SetUndoEnabled(0);
        KE::CConductor* conductor = b.song->GetConductor();
        const KE::CMeterDef meter(4, 4);
        conductor->AppendMeasures(700, KE::FinalBarline::Stays, &meter, nullptr);
        new KE::CEventTempo(nullptr, conductor->GetEventStream(), 0, 500000, true);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> jitter(-19, 19), spread(-15, 15), step(0, 3), pick(0, 6);
        const int scale[] = {0, 2, 4, 5, 7, 9, 11};
        for (int kind = 0; kind < 4; ++kind) {
            KE::CTrack* t = b.song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
            int made = 0;
            for (int tick = 0; made < kNotesPerTrack;) {
                const int value = kind == 0 ? (step(rng) == 0 ? 240 : 480) : kind == 3 ? 240 : 960;
                const int chord = kind == 1 ? 3 : kind == 3 ? 2 : 1;
                const int on = std::max(0, tick + jitter(rng));
                for (int k = 0; k < chord && made < kNotesPerTrack; ++k, ++made) {
                    int pitch = 60 + scale[pick(rng)] + 4 * k;
                    if (kind == 2) pitch -= 24;
                    if (kind == 3) pitch = k == 0 ? 72 + scale[pick(rng)] : 43 + scale[pick(rng)];
                    const int length = value * (100 + spread(rng)) / 100;
                    t->CreateNoteOnOffEvents(nullptr, on, pitch, 80, on + length, 64);
                }
                tick += value;
            }
            b.tracks.push_back(t);
        }
        return b;
    }();
    return s;
}

}  // namespace trbench
