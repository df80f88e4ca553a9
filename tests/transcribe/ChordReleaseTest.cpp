// A chord's notes released a little apart, as a player's hand lets go, are
// written as one length; notes of a chord that really end apart keep their
// own lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace chord_release_test {

TEST(ChordRelease, NotesOfAChordReleasedUnevenlyShareOneLength) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::vector<std::string> written;
    };
    // Whole-note chords at 120 a minute: C E G, then F A C, then a C.
    const Case cases[] = {
        {"one note held 15 % long, past the next chord",
         {{60, 0, 1870},
          {64, 0, 2208},
          {67, 0, 1900},
          {65, 1920, 3800},
          {69, 1920, 3790},
          {72, 1920, 3810},
          {60, 3840, 5700}},
         {"67@0:0+1920", "64@0:0+1920", "60@0:0+1920", "72@1:0+1920", "69@1:0+1920", "65@1:0+1920", "60@2:0+1920"}},
        {"one note let go 15 % early",
         {{60, 0, 1900},
          {64, 0, 1632},
          {67, 0, 1880},
          {65, 1920, 3800},
          {69, 1920, 3790},
          {72, 1920, 3810},
          {60, 3840, 5700}},
         {"67@0:0+1920", "64@0:0+1920", "60@0:0+1920", "72@1:0+1920", "69@1:0+1920", "65@1:0+1920", "60@2:0+1920"}},
        {"a whole note under a half-note chord keeps its length",
         {{48, 0, 1900}, {64, 0, 940}, {67, 0, 930}, {65, 960, 1900}, {69, 960, 1890}, {48, 1920, 3800}},
         {"67@0:0+960", "64@0:0+960", "48@0:0+1920", "69@0:960+960", "65@0:960+960", "48@1:0+1920"}},
    };
    CTranscriptionOptions options;
    options.ApplyRhythmStyle("Standard");
    options.splitVoices = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tx::SongBuilder b;
        b.Measures(4);
        auto w = TranscribeTrackToWritten(*b.Track(c.notes), options);
        EXPECT_EQ(tx::Notes(*w), c.written);
    }
}

}  // namespace chord_release_test
