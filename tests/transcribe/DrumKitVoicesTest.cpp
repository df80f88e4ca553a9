// A drum kit read from a MIDI file and transcribed as opening it does: hands
// in the upper voice, feet in the lower, every hit written without a tie and
// every voice filling its measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../smf/SmfTestSupport.h"
#include "TranscribedFile.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/transcribe/DrumVoices.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace drum_kit_voices_test {

constexpr int kDrums = 9;
constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kPedalHat = 44, kCrash = 49;

// One hit: key, onset and release in ticks (480 a quarter).
struct Hit {
    int key, on, off;
};

Bytes drumFile(const std::vector<Hit>& hits, int measures) {
    std::vector<Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    conductor.push_back({std::uint32_t(measures * 1920), smf::meta(1, "end")});
    std::vector<Ev> events = {{0, smf::meta(3, "Drums")}};
    for (const Hit& h : hits) {
        events.push_back({std::uint32_t(h.on), smf::on(kDrums, h.key)});
        events.push_back({std::uint32_t(h.off), smf::off(kDrums, h.key)});
    }
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

// What a drummer reads in one voice of a measure: "n@tick/ticks" for a
// chord (keys highest first, with "~" on a tied head), "r@tick/ticks" for a rest.
std::vector<std::string> readVoice(const SWrittenMeasure& m, int voice) {
    std::vector<const SWrittenChord*> chords;
    for (const SWrittenChord& c : m.chords)
        if (c.voice == voice && !c.IsSmall()) chords.push_back(&c);
    std::stable_sort(chords.begin(), chords.end(),
                     [](const SWrittenChord* a, const SWrittenChord* b) { return a->position < b->position; });
    std::vector<std::string> out;
    for (const SWrittenChord* c : chords) {
        std::string s = c->rest ? "r" : "";
        for (const SWrittenHead& h : c->heads) {
            if (s.size()) s += ",";
            s += std::to_string(h.pitch);
            if (h.tiedFrom.IsSet() || h.tiedTo.IsSet() || h.tiedFromEarlierMeasure || h.tiedToNextMeasure) s += "~";
        }
        out.push_back(s + "@" + std::to_string(c->position) + "/" + std::to_string(c->writtenDuration));
    }
    return out;
}

class DrumKitVoices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }

    // The program's defaults, as ImportedSongPages opens a file.
    void Open(const Bytes& file) {
        m_song = tx::TranscribeFile(file, tx::ImportDefaults());
        ASSERT_NE(m_song, nullptr);
        for (CTrack* t : smf::tracksOf(*m_song))
            if (t->IsDrumTrack()) m_drums = t;
        ASSERT_NE(m_drums, nullptr);
        m_pass.EngraveMeasureRange(*m_song, nullptr, 0, m_song->GetConductor()->GetMeasureCount() - 1, nullptr);
    }
    const SWrittenMeasure& Measure(int index) {
        const SEngravedMeasure* m = m_pass.FindMeasure(m_drums, index);
        EXPECT_NE(m, nullptr) << index;
        static const SWrittenMeasure none;
        return m ? m->written : none;
    }

    std::unique_ptr<CSong> m_song;
    CTrack* m_drums = nullptr;
    CMeasureEngravingPass m_pass;
};

TEST(DrumKeys, TheFeetPlayBassDrumsAndThePedalHiHat) {
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(IsFootDrumKey(key), key == 35 || key == kKick || key == kPedalHat) << key;
}

TEST_F(DrumKitVoices, ARockBeatIsWrittenHandsUpAndFeetDown) {
    // Hi-hat eighths, snare on 2 and 4, kick on 1 and 3 with a pickup kick on
    // the last eighth; the crash opens the second measure. Releases are short,
    // as drum machines play them; the crash rings into the second measure.
    std::vector<Hit> hits;
    for (int i = 0; i < 16; ++i)
        hits.push_back({i == 8 ? kCrash : kClosedHat, 240 * i, 240 * i + (i == 8 ? 1800 : 60)});
    for (int bar = 0; bar < 2; ++bar) {
        hits.push_back({kSnare, bar * 1920 + 480, bar * 1920 + 540});
        hits.push_back({kSnare, bar * 1920 + 1440, bar * 1920 + 1500});
        hits.push_back({kKick, bar * 1920, bar * 1920 + 60});
        hits.push_back({kKick, bar * 1920 + 960, bar * 1920 + 1020});
    }
    hits.push_back({kKick, 1680, 1740});
    hits.push_back({kPedalHat, 1920 + 1680, 1920 + 1740});
    Open(drumFile(hits, 2));

    EXPECT_EQ(readVoice(Measure(0), kVoiceUpper),
              (std::vector<std::string>{"42@0/240", "42@240/240", "42,38@480/240", "42@720/240", "42@960/240",
                                        "42@1200/240", "42,38@1440/240", "42@1680/240"}));
    // The kick on 3 lasts to the pickup kick; the pickup to the barline.
    EXPECT_EQ(readVoice(Measure(0), kVoiceLower), (std::vector<std::string>{"36@0/960", "36@960/720", "36@1680/240"}));
    // The crash rings on, but it is written as the eighth up to the next hat.
    EXPECT_EQ(readVoice(Measure(1), kVoiceUpper),
              (std::vector<std::string>{"49@0/240", "42@240/240", "42,38@480/240", "42@720/240", "42@960/240",
                                        "42@1200/240", "42,38@1440/240", "42@1680/240"}));
    EXPECT_EQ(readVoice(Measure(1), kVoiceLower), (std::vector<std::string>{"36@0/960", "36@960/720", "44@1680/240"}));
    for (int i = 0; i < 2; ++i)
        for (const SWrittenChord& c : Measure(i).chords) {
            if (c.rest) continue;
            EXPECT_EQ(c.stemDirection, c.voice == kVoiceUpper ? 1 : 2) << i << ":" << c.position;
        }
}

TEST_F(DrumKitVoices, AHitLastsAsFarAsItIsWrittenWithoutATieAndRestsFillTheVoice) {
    struct Case {
        const char* what;
        std::vector<Hit> hits;
        std::vector<std::string> upper, lower;
    };
    const Case cases[] = {
        {"a lone kick on beat 2: a rest, then one dotted half; the hands rest all measure",
         {{kKick, 480, 540}},
         {"r@0/1920"},
         {"r@0/480", "36@480/1440"}},
        {"a snare on the second eighth held long: an eighth, a quarter, then rests",
         {{kSnare, 240, 1900}, {kKick, 0, 60}},
         {"r@0/240", "38@240/240", "r@480/480", "r@960/960"},
         {"36@0/1920"}},
        {"a crash on the last eighth held over the barline: no tie into the next measure",
         {{kCrash, 1680, 3000}, {kKick, 1920, 1980}},
         {"r@0/960", "r@960/480", "r@1440/240", "49@1680/240"},
         {"r@0/1920"}},
    };
    for (const Case& c : cases) {
        Open(drumFile(c.hits, 2));
        EXPECT_EQ(readVoice(Measure(0), kVoiceUpper), c.upper) << c.what;
        EXPECT_EQ(readVoice(Measure(0), kVoiceLower), c.lower) << c.what;
        EXPECT_EQ(readVoice(Measure(0), kVoiceSingle), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(DrumKitVoices, ARestDoesNotRunIntoTriplets) {
    // A shuffle: hat triplets over the first half, the kick on 1 and on the
    // last triplet of beat 2. The kick's rest stops at beat 2, where the next
    // triplet starts, rather than run into it untied.
    Open(drumFile({{kClosedHat, 0, 60},
                   {kClosedHat, 320, 380},
                   {kClosedHat, 480, 540},
                   {kClosedHat, 800, 860},
                   {kKick, 0, 60},
                   {kKick, 800, 860},
                   {kSnare, 960, 1020}},
                  1));
    EXPECT_EQ(readVoice(Measure(0), kVoiceUpper),
              (std::vector<std::string>{"42@0/320", "42@320/160", "42@480/320", "42@800/160", "38@960/960"}));
    EXPECT_EQ(readVoice(Measure(0), kVoiceLower),
              (std::vector<std::string>{"36@0/160", "r@160/320", "r@480/320", "36@800/160", "r@960/960"}));
}

TEST_F(DrumKitVoices, AHatJustBeforeAKickIsNoGraceNote) {
    // A hi-hat an eighth before a kick that comes a 32nd late: two hits of
    // two voices, not a grace note and its main note.
    Open(drumFile({{kClosedHat, 480, 540}, {kKick, 540, 600}, {kSnare, 960, 1020}}, 1));
    for (const SWrittenChord& c : Measure(0).chords) EXPECT_FALSE(c.IsSmall()) << c.position;
    EXPECT_EQ(readVoice(Measure(0), kVoiceLower),
              (std::vector<std::string>{"r@0/480", "r@480/60", "36@540/420", "r@960/960"}));
}

}  // namespace drum_kit_voices_test
