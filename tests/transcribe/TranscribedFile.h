#pragma once
// A MIDI file a test wrote, read and transcribed as the program's import does.
#include <gtest/gtest.h>

#include <memory>

#include "../smf/SmfTestSupport.h"
#include "scrivel/song/Song.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace tx {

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
