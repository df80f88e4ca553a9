// Lyric events read from a MIDI file and transcribed: several syllables of one
// note are its verses, each on its own line under the staff.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace {

// A format-1 file in 4/4: the conductor, then one track of quarter notes
// (C D E F G A B C) with the text events given (meta type, tick, text).
struct Said {
    // The MIDI meta type: 5 is a lyric event and 1 a plain text event, and the cases expect the
    // two to be treated differently.
    int type;
    int tick;
    std::string text;
};

// The eight quarters fill two bars, so a syllable at tick 1920 belongs to the first note of the
// second bar.
Bytes songFile(const std::vector<Said>& said) {
    const std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    std::vector<Ev> events = {{0, smf::meta(3, "Voice")}, {0, smf::prog(0, 53)}};
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i) {
        events.push_back({std::uint32_t(480 * i), smf::on(0, pitches[i])});
        events.push_back({std::uint32_t(480 * i + 470), smf::off(0, pitches[i])});
    }
    for (const Said& s : said) events.push_back({std::uint32_t(s.tick), smf::meta(s.type, s.text)});
    // Stability decides the verse order. Syllables are pushed after the notes and in the order
    // given, so at a shared tick they follow the note-on, and the first of them stays the first
    // verse.
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

std::unique_ptr<CSong> open(const Bytes& file) {
    auto song = smf::load(file);
    // A failed load is handed back as null for the test's own assertion to report with the name of
    // the case.
    if (!song) return song;
    SImportTranscriptionOptions road;
    // The melody must stay on one track, since the test reads its lyrics from a single one.
    road.splitHands = false;
    EXPECT_EQ(TranscribeImportedSong(*song, CTranscriptionOptions(), road), 1);
    return song;
}

// "measure:tick" then each verse in brackets, "(hidden)" for a hidden lyric.
std::vector<std::string> verses(CTrack& track) {
    std::vector<std::string> out;
    for (int i = 0; i < track.GetMeasureCount(); ++i)
        for (CTrackMeasureSlice* s = track.GetMeasure(i, nullptr, CreateMissing::No)->GetFirstSlice(); s;
             s = s->GetNext()) {
            // Asks for an existing lyric only, so reading adds none to the song. Slices without a
            // lyric give no line, which is why the expected lists name only the notes that are
            // sung.
            auto* lyric = dynamic_cast<CEngraveLyric*>(s->FindOrAddEngraveLyric(nullptr, CreateMissing::No));
            if (!lyric) continue;
            // The tick counts from the start of the measure: the note at tick 1920 of the file
            // reads as "1:0".
            std::string line = std::to_string(i) + ":" + std::to_string(s->GetValue().ToTicks());
            for (int v = 0; v < lyric->CountVerses(); ++v) {
                std::string text;
                lyric->GetLine(v, text);
                line += " [" + text + "]";
            }
            // Hiding applies to the whole cell, so the mark appears once after all the verses,
            // even if only one of them were too long.
            if (lyric->IsHiddenCell()) line += " (hidden)";
            out.push_back(line);
        }
    return out;
}

class LyricVerses : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
};

// Each case is a whole file of its own. A trailing space ends a word, so "Hap" followed by "py "
// gains a hyphen while "py" does not. Lyric events at one tick become separate verses, but text
// events there join into one, as in "Twin-kle". In the length case "forevermore" and "everywhere"
// stay visible although they have 21 letters together, while "togetherness" and "everlastingly",
// with 12 and 13, are hidden.
TEST_F(LyricVerses, TwoLyricEventsOfOneNoteAreVerseOneAndVerseTwo) {
    struct Case {
        const char* what;
        std::vector<Said> said;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"words ended by spaces, verses on the first three notes, one verse on the fourth",
         {{5, 0, "take "},
          {5, 0, "lock "},
          {5, 480, "some "},
          {5, 480, "your "},
          {5, 960, "cash "},
          {5, 960, "door "},
          {5, 1440, "now "}},
         {"0:0 [take] [lock]", "0:480 [some] [your]", "0:960 [cash] [door]", "0:1440 [now]"}},
        {"continued words marked by the file: each verse keeps its own hyphen",
         {{5, 0, "Hel-"}, {5, 0, "Won-"}, {5, 480, "lo"}, {5, 480, "der"}},
         {"0:0 [Hel-] [Won-]", "0:480 [lo] [der]"}},
        {"continued words marked by the importer",
         {{5, 0, "Hap"}, {5, 0, "Mer"}, {5, 480, "py "}, {5, 480, "ry "}},
         {"0:0 [Hap-] [Mer-]", "0:480 [py] [ry]"}},
        {"three verses, a line mark stays with its verse",
         {{5, 1920, "one\r\n"}, {5, 1920, "two "}, {5, 1920, "three "}},
         {"1:0 [one\\/] [two] [three]"}},
        {"a line mark alone joins the syllable before it",
         {{5, 0, "end "}, {5, 0, "\r\n"}, {5, 0, "fin "}},
         {"0:0 [end\\/] [fin]"}},
        {"text events of one tick still join (karaoke files spell syllables so)",
         {{1, 0, "Twin"}, {1, 0, "kle "}},
         {"0:0 [Twin-kle]"}},
        {"the length limit applies to each verse, not to both together",
         {{5, 0, "togetherness "}, {5, 0, "everlastingly "}, {5, 480, "forevermore "}, {5, 480, "everywhere "}},
         {"0:0 [togetherness] [everlastingly] (hidden)", "0:480 [forevermore] [everywhere]"}},
    };
    for (const Case& c : cases) {
        auto song = open(songFile(c.said));
        ASSERT_TRUE(song) << c.what;
        const std::vector<CTrack*> tracks = smf::tracksOf(*song);
        // Guards the index below and shows that the conductor chunk did not become a track of its
        // own.
        ASSERT_EQ(tracks.size(), 1u) << c.what;
        EXPECT_EQ(verses(*tracks[0]), c.expected) << c.what;
    }
}

}  // namespace
