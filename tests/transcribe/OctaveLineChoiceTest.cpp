// Octave lines the transcription writes over passages that would otherwise
// stand four ledger lines or more off the staff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OctaveLineTestSupport.h"
#include "scrivel/transcribe/OctaveLineChooser.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::ExpectOctaveLines;
using tx::OctaveLineCase;
using tx::OctaveLines;
using tx::Quarters;

TEST(OctaveLines, PassagesFarOffTheStaffGetALineAndLoneNotesNone) {
    const OctaveLineCase cases[] = {
        {"a high passage: 8va from its first note to the end of its last",
         Quarters({{72, 74, 76, 77}, {91, 93, 91, 88}, {93, 95, 96, 91}, {72}}),
         {"8va 1920..5759"}},
        {"where 8va still leaves four ledger lines: 15ma",
         Quarters({{72, 74, 76, 77}, {103, 105, 107, 108}, {108, 107, 105, 103}, {72}}),
         {"15ma 1920..5759"}},
        {"a lone high note reads on its ledger lines", Quarters({{84, 86, 91, 86}, {84, 81, 79, 84}}), {}},
        {"two high notes neither", Quarters({{84, 91, 86, 93}, {84, 81, 79, 77}}), {}},
        {"high notes a short rest apart share one line",
         Quarters({{91, 93, 91, 0}, {0, 93, 95, 91}, {72}}),
         {"8va 0..3839"}},
        {"passages two measures apart on the staff get a line each",
         Quarters({{91, 93, 95, 91}, {72, 74, 76, 72}, {74, 72, 71, 72}, {91, 93, 95, 91}, {72}}),
         {"8va 0..1919", "8va 5760..7679"}},
        {"a high melody over notes the line would take below the staff keeps its ledger lines",
         {{91, 0, 1900}, {60, 0, 1900}, {93, 1920, 3820}, {60, 1920, 3820}, {95, 3840, 5740}, {60, 3840, 5740}},
         {}},
        {"a very low bass passage: 8va bassa",
         Quarters({{28, 26, 24, 28}, {29, 28, 26, 24}, {40, 43, 45, 48}}),
         {"8vb 0..3839"}},
    };
    ExpectOctaveLines(cases, 5);
}

// A note held into the line from before it and written again under it (tied
// into the next measure) would be shifted halfway through; the line starts
// after it. One held on without a new head, as a bass under a run, is no
// part of the line.
TEST(OctaveLines, NoNoteWrittenAgainUnderTheStartOfALine) {
    struct Case {
        const char* what;
        int heldUntil;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"held into the next measure", 2390, {"8va 1920..3839"}},
        {"held to the barline", 1910, {"8va 960..3839"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        b.Measures(3);
        std::vector<tx::Note> notes = {{55, 0, c.heldUntil}};
        const int high[] = {91, 93, 95, 93, 91, 93};
        for (int i = 0; i < 6; ++i) notes.push_back({high[i], 960 + 480 * i, 960 + 480 * i + 470});
        notes.push_back({72, 3840, 4300});
        CTranscriptionOptions options;
        options.splitVoices = 1;
        auto w = TranscribeTrackToWritten(*b.Track(notes), options);
        EXPECT_EQ(OctaveLines(*w), c.lines);
    }
}
