// Rests on the road from a MIDI file to the pages: where a voice is silent
// its rests fill the measure in values the measure can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "quality/WrittenChecks.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace written_rests_test {

using tx::Played;

class WrittenRests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // The program's import: voices split, every rest kept.
    CSong& Open(const Bytes& file) {
        m_song = tx::TranscribeFile(file, tx::ImportDefaults());
        return *m_song;
    }

    // The written chords of the first measure of the first track.
    std::vector<SWrittenChord> FirstMeasure() {
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(*m_song, nullptr, 0, -1, nullptr);
        const SEngravedMeasure* engraved = pass.FindMeasure(smf::tracksOf(*m_song).front(), 0);
        return engraved ? engraved->written.chords : std::vector<SWrittenChord>();
    }

    std::unique_ptr<CSong> m_song;
};

// A triplet zone whose first notes are silent: the rest before it stops at
// its edge and the zone opens with a triplet rest, not with plain values
// that run off the grid into the triplets.
TEST_F(WrittenRests, RestStopsAtTheEdgeOfATripletZone) {
    struct Case {
        const char* what;
        int tempo;
        std::vector<Played> notes;
        int voice;  // of the triplet rest
    };
    // clang-format off
    const Case cases[] = {
        {"a quarter, then two of three triplet quarters", 500000,
         {{55, 0, 480}, {55, 1280, 1600}, {55, 1600, 1920}}, kVoiceSingle},
        {"played chords a little late, as a game tune has them", 576923,
         {{50, 50, 390}, {55, 50, 377}, {55, 407, 512}, {50, 410, 507}, {55, 1247, 1362}, {50, 1250, 1365},
          {55, 1610, 1705}, {50, 1610, 1745}}, kVoiceSingle},
        {"the same under a held whole note", 500000,
         {{72, 0, 1920}, {55, 0, 480}, {55, 1280, 1600}, {55, 1600, 1920}}, kVoiceLower},
    };
    // clang-format on
    for (const Case& c : cases) {
        CSong& song = Open(tx::PianoFile(4, 2, c.notes, c.tempo));
        tx::ExpectEngravedMeasuresAddUp(song, c.what);
        const std::vector<SWrittenChord> chords = FirstMeasure();
        const auto rest = std::find_if(chords.begin(), chords.end(), [&](const SWrittenChord& chord) {
            return chord.rest && chord.position == 960 && chord.voice == c.voice;
        });
        ASSERT_NE(rest, chords.end()) << c.what;
        EXPECT_EQ(rest->tuplet, 3) << c.what;
        EXPECT_EQ(rest->writtenDuration, 320) << c.what;
    }
}

// Picked strings ring on, so the notes overlap and the measure is split into
// two voices; the overlap clean-up then cuts the held notes at the barline
// and one voice of the next measure has nothing left. That stretch is
// written with one voice, not with an upper voice beside an empty lower one.
TEST_F(WrittenRests, StretchLeftWithOneVoiceIsWrittenWithOne) {
    struct Case {
        const char* what;
        int num, power, tempo;
        std::vector<Played> notes;
    };
    // clang-format off
    const Case cases[] = {
        {"an arpeggio over a bass held into the next measure", 6, 3, 600000,
         {{46, 0, 1440}, {52, 480, 3359}, {55, 960, 1919}, {62, 1440, 2879}, {55, 1920, 3839}, {64, 2400, 2880}}},
        {"humanised triplets over a long bass, a grace note in the second measure", 4, 2, 937500,
         {{64, 965, 1125}, {58, 965, 12166}, {55, 1119, 1278}, {68, 2362, 2400}, {69, 2392, 2692},
          {69, 2880, 3198}, {63, 3198, 3360}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        CSong& song = Open(tx::PianoFile(c.num, c.power, c.notes, c.tempo));
        tx::ExpectEngravedMeasuresAddUp(song, c.what);
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
        const SEngravedMeasure* second = pass.FindMeasure(smf::tracksOf(song).front(), 1);
        ASSERT_NE(second, nullptr) << c.what;
        for (const SWrittenChord& chord : second->written.chords)
            EXPECT_EQ(chord.voice, kVoiceSingle) << c.what << ", chord at " << chord.position;
    }
}

// Two voices part inside a short triplet zone and their notes are held past
// its end, where they stop at different times: the voices stay apart after
// the zone, so the one that stops first rests while the other is held.
TEST_F(WrittenRests, VoicesHeldPastATripletZoneStayApart) {
    const std::vector<Played> notes = {{52, 285, 437},   {52, 437, 567},   {55, 762, 1250}, {52, 767, 1224},
                                       {52, 1225, 1697}, {55, 1377, 1647}, {52, 1855, 2345}};
    CSong& song = Open(tx::PianoFile(4, 2, notes, 480000));
    tx::ExpectEngravedMeasuresAddUp(song, "a sax line played a little late");
    const std::vector<SWrittenChord> chords = FirstMeasure();
    for (int voice : {kVoiceUpper, kVoiceLower})
        EXPECT_TRUE(
            std::any_of(chords.begin(), chords.end(),
                        [&](const SWrittenChord& c) { return c.position == 1440 && c.voice == voice && !c.rest; }))
            << "voice " << voice;
}

// A grace note made the stretch two voices; once it is a grace note the
// stretch is written with one voice again, and so are its notes: a lower
// note left behind would start beside the single voice's opening rest.
TEST_F(WrittenRests, StretchMadeSingleAfterGraceNotesTakesItsNotesAlong) {
    // clang-format off
    const std::vector<Played> notes = {
        {59, 0, 287}, {55, 220, 507}, {67, 235, 252}, {67, 252, 540}, {71, 495, 782}, {55, 710, 940},
        {67, 710, 934}, {67, 935, 1430}, {55, 940, 1442}, {66, 955, 1530}, {67, 1430, 2005},
        {55, 1442, 2017}, {64, 1455, 2030}};
    // clang-format on
    CSong& song = Open(tx::PianoFile(4, 2, notes));
    tx::ExpectEngravedMeasuresAddUp(song, "a bass line with a grace note");
    for (const SWrittenChord& chord : FirstMeasure())
        EXPECT_EQ(chord.voice, kVoiceSingle) << "chord at " << chord.position;
}

}  // namespace written_rests_test
