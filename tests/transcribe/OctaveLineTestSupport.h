#pragma once
// Octave-line cases for the transcription tests: notes written as quarters,
// and the lines a track's transcription gets, read as text.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace tx {

// Quarter notes, four to a measure; 0 is a quarter rest.
inline std::vector<Note> Quarters(const std::vector<std::vector<int>>& measures) {
    std::vector<Note> notes;
    for (size_t m = 0; m < measures.size(); ++m)
        for (size_t q = 0; q < measures[m].size(); ++q)
            if (const int pitch = measures[m][q]) {
                const int at = int(m) * 1920 + int(q) * 480;
                notes.push_back({pitch, at, at + 470});
            }
    return notes;
}

// "8va 1920..5759": kind and the song ticks the line covers.
inline std::vector<std::string> OctaveLines(const KE::CWrittenTrack& w) {
    static const char* const names[] = {"8va", "8vb", "15ma"};
    std::vector<std::string> out;
    for (int i = 0; i < w.GetMeasureCount(); ++i)
        for (const KE::CWrittenMeasure::SOctaveLine& l : w.GetMeasure(i)->octaveLines) {
            const long start = long(w.GetMeasure(i)->GetStartTick()) + l.tick;
            out.push_back(std::string(names[l.kind]) + " " + std::to_string(start) + ".." +
                          std::to_string(start + l.length));
        }
    return out;
}

struct OctaveLineCase {
    const char* what;
    std::vector<Note> notes;
    std::vector<std::string> lines;
};

// Each case's notes as the one track of a song of `measures` 4/4 measures,
// transcribed with voices split, and the lines it gets.
inline void ExpectOctaveLines(std::span<const OctaveLineCase> cases, int measures) {
    KE::CTranscriptionOptions options;
    options.splitVoices = 1;
    for (const OctaveLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SongBuilder b;
        b.Measures(measures);
        auto w = KE::TranscribeTrackToWritten(*b.Track(c.notes), options);
        EXPECT_EQ(OctaveLines(*w), c.lines);
    }
}

}  // namespace tx
