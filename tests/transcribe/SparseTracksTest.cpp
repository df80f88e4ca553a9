// Tracks that play a little early in a long song: what the transcription
// keeps of their empty measures, and what their track measures show there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../SongBytes.h"
#include "../smf/SmfTestSupport.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

using namespace KE;
using smf::Bytes;
using smf::Ev;

namespace sparse_tracks_test {

// A format-1 file of 4/4 measures: per track, quarter notes as (measure, pitch).
Bytes sparseFile(const std::vector<std::vector<std::pair<int, int>>>& tracks) {
    Bytes out = smf::cat(
        {smf::header(1, int(tracks.size()) + 1, 480), smf::track({{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}})});
    for (size_t t = 0; t < tracks.size(); ++t) {
        const int ch = int(t);
        std::vector<Ev> events = {{0, smf::meta(3, "Part " + std::to_string(t))}};
        for (auto [measure, pitch] : tracks[t]) {
            events.push_back({std::uint32_t(measure * 1920), smf::on(ch, pitch)});
            events.push_back({std::uint32_t(measure * 1920 + 480), smf::off(ch, pitch)});
        }
        std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
        out = smf::cat({out, smf::track(events)});
    }
    return out;
}

class SparseTracks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
};

// The written form of a track keeps its measures up to its last note; the
// track measures after it are there all the same, in the clef and key the
// track had there before (a low part stays in the bass clef to the end).
TEST_F(SparseTracks, EmptyMeasuresAfterATracksLastNoteKeepItsClefAndKey) {
    // F#2 and C#3 ask for the bass clef; the notes of A major in the last
    // measure give the song three sharps.
    auto song = smf::load(
        sparseFile({{{0, 42}, {1, 49}}, {{0, 73}}, {{11, 69}, {11, 73}, {11, 74}, {11, 76}, {11, 78}, {11, 80}}}));
    ASSERT_TRUE(song);
    CTranscribedTracks written;
    ASSERT_EQ(TranscribeSong(*song, CTranscriptionOptions(), STranscribeSongArgs(), &written), 1);
    const std::vector<CTrack*> tracks = smf::tracksOf(*song);
    ASSERT_EQ(tracks.size(), 3u);
    const int measures = song->GetConductor()->GetMeasureCount();
    ASSERT_EQ(measures, 12);

    EXPECT_EQ(written.at(tracks[0])->GetMeasureCount(), 2);
    EXPECT_EQ(written.at(tracks[1])->GetMeasureCount(), 1);
    EXPECT_EQ(written.at(tracks[2])->GetMeasureCount(), measures);
    const std::vector<int> clefs = {kClefBass, kClefTreble, kClefTreble};
    for (size_t t = 0; t < tracks.size(); ++t) {
        ASSERT_EQ(tracks[t]->GetMeasureCount(), measures);
        for (int i = 0; i < measures; ++i) {
            CTrackMeasure* m = tracks[t]->GetMeasure(i, nullptr, CreateMissing::No);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->GetClef(), clefs[t]) << "track " << t << " measure " << i;
            EXPECT_EQ(m->GetWrittenKey().m_count, 3) << "track " << t << " measure " << i;
            EXPECT_EQ(m->GetWrittenKey().m_kind, kKeySharps) << "track " << t << " measure " << i;
        }
    }
}

// The forms kept for key detection read one grid of the song's measures, not
// a copy each; a form of other measures keeps its own.
TEST_F(SparseTracks, FormsOfOneSongShareItsGridAndOthersKeepTheirOwn) {
    auto song = smf::load(sparseFile({{{0, 60}}, {{5, 64}}, {{9, 67}}}));
    ASSERT_TRUE(song);
    CTranscribedTracks written;
    ASSERT_EQ(TranscribeSong(*song, CTranscriptionOptions(), STranscribeSongArgs(), &written), 1);
    const std::vector<CTrack*> tracks = smf::tracksOf(*song);
    ASSERT_EQ(tracks.size(), 3u);
    for (CTrack* t : tracks) {
        ASSERT_TRUE(written.at(t));
        EXPECT_EQ(&written.at(t)->GetGrid(), &written.at(tracks[0])->GetGrid());
    }
    EXPECT_EQ(written.at(tracks[0])->GetGrid().GetStoredCount(), song->GetConductor()->GetMeasureCount());

    const CMeterDef four(4, 4), three(3, 4);
    CWrittenTrack first(tracks[0], CMeasureGrid(std::vector<CMeterDef>{four, four, three}));
    CWrittenTrack same(tracks[1], CMeasureGrid(std::vector<CMeterDef>{four, four, three}));
    CWrittenTrack other(tracks[2], CMeasureGrid(std::vector<CMeterDef>{four, three, four}));
    same.ShareGridOf(first);
    other.ShareGridOf(first);
    EXPECT_EQ(&same.GetGrid(), &first.GetGrid());
    EXPECT_NE(&other.GetGrid(), &first.GetGrid());
    EXPECT_EQ(other.GetGrid().GetMeter(1), three);
}

// What ends the run of dropped measures: anything a fresh track measure
// would not show by itself.
TEST_F(SparseTracks, ABareMeasureGoesOnlyWhenItShowsWhatCarriesOver) {
    auto song = smf::load(sparseFile({{{3, 60}}}));
    ASSERT_TRUE(song);
    const CMeasureGrid grid(song->GetConductor());
    struct Case {
        const char* name;
        void (*change)(CWrittenMeasure& before, CWrittenMeasure& last);
        int kept;
    };
    const std::vector<Case> cases = {
        {"bare", [](CWrittenMeasure&, CWrittenMeasure&) {}, 1},
        {"other clef", [](CWrittenMeasure&, CWrittenMeasure& last) { last.clef = kClefBass; }, 4},
        {"clef carried from a change",
         [](CWrittenMeasure& before, CWrittenMeasure& last) {
             before.clefChanges.push_back({480, kClefBass});
             last.clef = kClefBass;
         },
         3},
        {"clef change",
         [](CWrittenMeasure&, CWrittenMeasure& last) {
             last.clefChanges.push_back({960, kClefBass});
         },
         4},
        {"octave line",
         [](CWrittenMeasure&, CWrittenMeasure& last) {
             last.octaveLines.push_back({0, 480, 0});
         },
         4},
        {"key", [](CWrittenMeasure&, CWrittenMeasure& last) { last.key.set = true; }, 4},
        {"split voices", [](CWrittenMeasure&, CWrittenMeasure& last) { last.SetSplitRegion(0, 960, true); }, 4},
        {"triplets", [](CWrittenMeasure&, CWrittenMeasure& last) { last.SetTupletZone(0, 960, 3); }, 4},
        {"a slice", [](CWrittenMeasure&, CWrittenMeasure& last) { last.FindOrCreateSlice(0); }, 4},
    };
    for (const Case& c : cases) {
        CWrittenTrack written(smf::tracksOf(*song).at(0), grid);
        written.GetOrCreateMeasure(3);
        c.change(*written.GetMeasure(2), *written.GetMeasure(3));
        written.DropTrailingBareMeasures();
        EXPECT_EQ(written.GetMeasureCount(), c.kept) << c.name;
    }
}

// A song transcribed for a caller that alone holds it keeps its tracks'
// measures of nothing as their state: the same song, in a fraction of the
// measures.
TEST_F(SparseTracks, MeasuresOfNothingKeptAsStateMakeTheSameSong) {
    // Early notes in a low part, later ones in keys and clefs of their own, a chord of three.
    const Bytes file = sparseFile({{{0, 42}, {1, 49}}, {{5, 73}}, {{20, 69}, {20, 73}, {20, 76}}, {}, {{39, 40}}});
    std::vector<test::FileBytes> saved;
    std::vector<std::vector<std::uint8_t>> exported;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept as state" : "all measures");
        auto song = smf::load(file);
        ASSERT_TRUE(song);
        CTranscriptionOptions options;
        options.keepBlankMeasuresAsState = keep;
        ASSERT_EQ(TranscribeSong(*song, options, STranscribeSongArgs(), nullptr), 1);
        const auto heldCount = [&song] {
            int held = 0;
            for (CTrack* track : smf::tracksOf(*song))
                for (int i = 0; i < track->GetMeasureCount(); ++i)
                    held += track->GetMeasureArray()->GetHeldMeasure(i) != nullptr;
            return held;
        };
        int measures = 0;
        for (CTrack* track : smf::tracksOf(*song)) measures += track->GetMeasureCount();
        ASSERT_GE(measures, 4 * 40);
        const int held = heldCount();
        if (keep)
            EXPECT_LE(held, 10);
        else
            EXPECT_EQ(held, measures);
        saved.push_back(test::SaveSong(*song));
        // Saving (with the engraved layer's part of the file) and exporting a
        // MIDI file keep them kept.
        EXPECT_EQ(heldCount(), held);
        std::vector<std::uint8_t> midi;
        ASSERT_TRUE(SaveSongAsMidiFile(*song, midi, CMidiExportOptions()));
        exported.push_back(midi);
        EXPECT_EQ(heldCount(), held);
    }
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(exported[0], exported[1]);
}

// Measures of nothing written as their state straight away come out as those
// the transcription makes and keeps afterwards, element by element (clef,
// keys, flags), and the passes after the writing still find the notes past
// them: a grace note before a downbeat after silence, a trill further on.
TEST_F(SparseTracks, MeasuresOfNothingWrittenAsStateMatchThoseStoodInAfter) {
    Bytes file = sparseFile({{{0, 42}, {1, 49}}, {{5, 73}}});
    std::vector<Ev> events = {{0, smf::meta(3, "Ornaments")}, {0, smf::on(2, 76)}, {480, smf::off(2, 76)}};
    const auto note = [&events](std::uint32_t tick, std::uint32_t length, int pitch) {
        events.push_back({tick, smf::on(2, pitch)});
        events.push_back({tick + length, smf::off(2, pitch)});
    };
    note(6 * 1920 - 40, 30, 74);
    note(6 * 1920, 960, 72);
    for (int k = 0; k < 16; ++k) note(std::uint32_t(10 * 1920 + 60 * k), 55, k % 2 ? 74 : 72);
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    file = smf::cat({file, smf::track(events)});
    file[11] = 4;  // the header's track count, low byte

    std::vector<std::vector<std::vector<const SBlankMeasureState*>>> states;
    std::vector<test::FileBytes> saved;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "written as state" : "stood in after");
        auto song = smf::load(file);
        ASSERT_TRUE(song);
        CTranscriptionOptions options;
        options.keepBlankMeasuresAsState = keep;
        ASSERT_EQ(TranscribeSong(*song, options, STranscribeSongArgs(), nullptr), 1);
        const std::vector<CTrack*> tracks = smf::tracksOf(*song);
        ASSERT_EQ(tracks.size(), 3u);
        CTrack& ornaments = *tracks[2];
        EXPECT_TRUE(CTrackGraceNotes::FindGroupAt(ornaments, CLocation(6, g_sliceZero)));
        EXPECT_TRUE(FindEngraveOrnamentInRange(ornaments, CLocation(10, g_sliceZero), CLocation(11, g_sliceZero), false,
                                               nullptr));
        states.emplace_back();
        for (CTrack* track : tracks) {
            CTrackMeasureArray* measures = track->GetMeasureArray();
            if (!keep) measures->StandInBlankMeasures();
            states.back().emplace_back();
            for (int i = 0; i < measures->GetSize(); ++i) states.back().back().push_back(measures->GetState(i));
        }
        saved.push_back(test::SaveSong(*song));
    }
    // Kept states are shared: equal states are one record.
    EXPECT_EQ(states[0], states[1]);
    EXPECT_TRUE(saved[0] == saved[1]);
}

}  // namespace sparse_tracks_test
