#pragma once
// A MIDI file a test wrote, read and transcribed as the program's import does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/song/Song.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace tx {

// One played note: pitch, on and off ticks at 480 ticks a quarter.
struct Played {
    int pitch, on, off;
};

// A format-1 file of one piano track on channel 1 under one meter and tempo.
inline smf::Bytes PianoFile(int num, int power, const std::vector<Played>& notes, int tempo = 500000) {
    std::vector<smf::Ev> events = {{0, smf::meta(3, "Piano")}, {0, smf::prog(0, 0)}};
    for (const Played& n : notes) {
        events.push_back({std::uint32_t(n.on), smf::on(0, n.pitch, 100)});
        events.push_back({std::uint32_t(n.off), smf::off(0, n.pitch)});
    }
    std::stable_sort(events.begin(), events.end(), [](const smf::Ev& a, const smf::Ev& b) { return a.tick < b.tick; });
    const smf::Bytes conductor = smf::track({{0, smf::tempo(tempo)}, {0, smf::meter(num, power)}});
    smf::Bytes out = smf::header(1, 2, 480);
    for (const smf::Bytes& c : {conductor, smf::track(events)}) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// The switches the program's import turns on: voices split, overlaps removed,
// grace notes, trills and tremolos recognised, every rest kept.
inline KE::CTranscriptionOptions ImportDefaults() {
    KE::CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    options.splitVoices = 1;
    options.removeOverlaps = 1;
    options.graceNotes = options.trills = options.tremolos = 1;
    options.smallestKeptRest = KE::kNeverRemoveRests;
    return options;
}

// The song, transcribed with the options and the hands split; null (and a
// failure of the test) when the file does not load.
inline std::unique_ptr<KE::CSong> TranscribeFile(const smf::Bytes& file, const KE::CTranscriptionOptions& options) {
    std::unique_ptr<KE::CSong> song = smf::load(file);
    if (!song) {
        ADD_FAILURE() << "the MIDI file did not load";
        return nullptr;
    }
    song->SetUndoEnabled(0);
    EXPECT_EQ(KE::TranscribeImportedSong(*song, options, KE::SImportTranscriptionOptions()), 1);
    return song;
}

}  // namespace tx
