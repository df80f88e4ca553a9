// An octave line ends where its passage does: it never runs on over several
// measures of rests to the next high passage, where it would stand over an empty
// staff (or over none, on systems that leave the staff out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/OctaveLineChooser.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace octave_line_rests_test {

// Quarter notes, four to a measure; 0 is a quarter rest.
std::vector<Note> quarters(const std::vector<std::vector<int>>& measures) {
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
std::vector<std::string> lines(const CWrittenTrack& w) {
    static const char* const names[] = {"8va", "8vb", "15ma"};
    std::vector<std::string> out;
    for (int i = 0; i < w.GetMeasureCount(); ++i)
        for (const CWrittenMeasure::SOctaveLine& l : w.GetMeasure(i)->octaveLines) {
            const long start = long(w.GetMeasure(i)->GetStartTick()) + l.tick;
            out.push_back(std::string(names[l.kind]) + " " + std::to_string(start) + ".." +
                          std::to_string(start + l.length));
        }
    return out;
}

TEST(OctaveLineRests, MeasuresOfRestsBetweenHighPassagesEndTheLine) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"three measures of rests between two high passages",
         quarters({{91, 93, 95, 91}, {0}, {0}, {0}, {93, 95, 96, 93}, {72}}),
         {"8va 0..1919", "8va 7680..9599"}},
        {"the same under 15ma, and a lone high note after rests stays out",
         quarters({{103, 105, 107, 103}, {0}, {0}, {0}, {105, 107, 108, 105}, {0}, {0}, {0}, {91}}),
         {"15ma 0..1919", "15ma 7680..9599"}},
        {"a bass passage and another after rests",
         quarters({{28, 26, 24, 28}, {0}, {0}, {0}, {26, 24, 28, 26}, {40}}),
         {"8vb 0..1919", "8vb 7680..9599"}},
        // An engraver carries a line over a bar's rest rather than restart it.
        {"a measure of rests keeps one line",
         quarters({{91, 93, 95, 91}, {0}, {0, 93, 95, 96}, {72}}),
         {"8va 0..5759"}},
    };
    CTranscriptionOptions options;
    options.splitVoices = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        b.Measures(10);
        auto w = TranscribeTrackToWritten(*b.Track(c.notes), options);
        EXPECT_EQ(lines(*w), c.lines);
    }
}

}  // namespace octave_line_rests_test
