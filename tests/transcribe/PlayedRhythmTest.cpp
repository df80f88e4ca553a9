// Played input: onsets off the grid by up to 40 ms either way. A chord struck
// unevenly stays one attack, and a note stays on its side of a beat where its
// neighbours and the file's beat say so; quantised input is read as before.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "TranscribeTestSupport.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using tx::Note;

namespace played_rhythm_test {

// "pitch@measure:tick" of every written note, by position.
std::vector<std::string> starts(int tempo, const std::vector<std::pair<int, int>>& onsets, int length) {
    tx::SongBuilder b;
    b.Measures(3).Tempo(0, tempo);
    std::vector<Note> notes;
    for (auto [tick, pitch] : onsets) notes.push_back({pitch, tick, tick + length});
    const CTranscriptionOptions options;
    const auto w = TranscribeTrackToWritten(*b.Track(notes), options);
    std::vector<std::string> out;
    for (const std::string& n : tx::Notes(*w)) out.push_back(n.substr(0, n.find('+')));
    return out;
}

// Notes given as (pitch, onset ms, length ms); their ticks equal their onsets.
std::vector<int> clusterSizes(const std::vector<std::array<int, 3>>& notes) {
    CNoteClusterArray a;
    for (const auto& [pitch, onset, length] : notes) {
        STranscribeNote n;
        n.pitch = pitch;
        n.workStart = n.tick = onset;
        n.workEnd = n.endTick = onset + length;
        a.GetNotes().GetNotes().push_back(n);
    }
    a.BuildClusters(false);
    std::vector<int> out;
    for (const CNoteCluster& c : a.GetClusters()) out.push_back(c.noteCount);
    return out;
}

TEST(PlayedRhythm, AChordStruckUnevenlyIsOneAttack) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> notes;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"a short chord, its upper note 40 ms late", {{60, 0, 100}, {64, 40, 100}}, {2}},
        {"three short notes within 40 ms", {{60, 0, 80}, {64, 20, 80}, {67, 40, 80}}, {3}},
        {"a fast run: each note ends as the next starts", {{60, 0, 40}, {62, 40, 40}, {64, 80, 40}}, {1, 1, 1}},
        {"a note struck 50 ms later is a note of its own", {{60, 0, 100}, {64, 50, 100}}, {1, 1}},
        {"a pitch struck again stays apart", {{60, 0, 100}, {60, 40, 100}}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(clusterSizes(c.notes), c.sizes) << c.what;

    // Staccato chords at 120 a minute, the upper note 38 ticks (40 ms) late.
    std::vector<std::pair<int, int>> onsets;
    std::vector<std::string> expected;
    for (int beat = 0; beat < 4; ++beat) {
        onsets.push_back({beat * 480, 60});
        onsets.push_back({beat * 480 + 38, 64});
        expected.push_back("64@0:" + std::to_string(beat * 480));
        expected.push_back("60@0:" + std::to_string(beat * 480));
    }
    onsets.push_back({1920, 60});
    expected.push_back("60@1:0");
    EXPECT_EQ(starts(500000, onsets, 100), expected);
}

TEST(PlayedRhythm, NotesStayOnTheirSideOfTheBeat) {
    struct Case {
        const char* what;
        int tempo;
        std::vector<std::pair<int, int>> onsets;  // tick, pitch
        int length;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"triplets after a late downbeat, the halfway beat early: the file's beat finds it", 545454,
         {{30, 71}, {143, 71}, {314, 74}, {458, 72}, {648, 72}, {810, 71}, {947, 67}, {1458, 77}, {1945, 72}}, 140,
         {"71@0:0", "71@0:160", "74@0:320", "72@0:480", "72@0:640", "71@0:800", "67@0:960", "77@0:1440",
          "72@1:0"}},
        {"a triplet that fits sixteenths as well, after three plain ones", 545454,
         {{0, 71}, {170, 72}, {330, 74}, {480, 76}, {630, 74}, {810, 72}, {960, 71}, {1130, 72}, {1290, 74},
          {1458, 77}, {1610, 79}, {1731, 76}, {1945, 72}}, 140,
         {"71@0:0", "72@0:160", "74@0:320", "76@0:480", "74@0:640", "72@0:800", "71@0:960", "72@0:1120",
          "74@0:1280", "77@0:1440", "79@0:1600", "76@0:1760", "72@1:0"}},
        {"a sixteenth late in a beat squeezed by its anchors is no thirty-second", 714286,
         {{3, 79}, {498, 76}, {863, 72}, {933, 72}, {1199, 67}, {1440, 65}, {1783, 64}, {1916, 62}}, 100,
         {"79@0:0", "76@0:480", "72@0:840", "72@0:960", "67@0:1200", "65@0:1440", "64@0:1800", "62@1:0"}},
        {"quantised: a lone triplet note between sixteenths stays a triplet", 500000,
         {{0, 60}, {120, 62}, {240, 64}, {480, 65}, {800, 67}, {960, 69}, {1320, 71}, {1440, 72}, {1920, 74}}, 100,
         {"60@0:0", "62@0:120", "64@0:240", "65@0:480", "67@0:800", "69@0:960", "71@0:1320", "72@0:1440",
          "74@1:0"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(starts(c.tempo, c.onsets, c.length), c.expected) << c.what;
}

// A note played a little early or late at a barline after measures of
// nothing is still drawn to that downbeat.
TEST(PlayedRhythm, AnAttackNearABarlineAfterSilentMeasuresTakesItsDownbeat) {
    tx::SongBuilder b;
    b.Measures(9).Tempo(0, 500000);
    const int early = 5 * 1920 - 40, late = 7 * 1920 + 40;
    const auto w = TranscribeTrackToWritten(*b.Track({{60, 0, 400}, {64, early, early + 400}, {67, late, late + 400}}),
                                            CTranscriptionOptions());
    std::vector<std::string> at;
    for (const std::string& n : tx::Notes(*w)) at.push_back(n.substr(0, n.find('+')));
    EXPECT_EQ(at, (std::vector<std::string>{"60@0:0", "64@5:0", "67@7:0"}));
}

}  // namespace played_rhythm_test
