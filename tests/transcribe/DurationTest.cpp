#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/transcribe/DurationAssigner.h"
#include "scrivel/transcribe/IncompleteNoteList.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/RhythmQuantiser.h"
#include "scrivel/transcribe/StrongestPosition.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/TupletZoneCreation.h"
#include "scrivel/transcribe/WrittenNoteCreation.h"

using namespace KE;
using tx::Note;

namespace {

// The run up to and including the duration pass.
std::unique_ptr<CWrittenTrack> durations(const CTrack& track) {
    CTranscriptionOptions options;
    const CMeasureGrid grid(track.GetConductor());
    auto w = std::make_unique<CWrittenTrack>(&track, grid);
    CNoteClusterArray clusters;
    clusters.GetNotes().GatherTrackNotes(&track, true);
    clusters.BuildClusters(false);
    clusters.ComputeTimes();
    CRhythmQuantiser(clusters, options, grid).QuantiseRhythm();
    CreateWrittenNotes(clusters, *w);
    CreateTupletZones(clusters, *w);
    CDurationAssigner(clusters, *w, 500000, std::max(w->GetMeasureCount(), grid.GetStoredCount())).AssignDurations();
    return w;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// The pieces still sounding, highest first and one per pitch: each is found
// by its pitch, and a piece of another note of that pitch is not it.
TEST(Durations, IncompleteListFindsRemovesAndReplacesByPitch) {
    CWrittenNote notes[5];
    CWrittenSegment pieces[5];
    const int pitches[5] = {60, 72, 48, 67, 60};
    for (int i = 0; i < 5; ++i) {
        notes[i].pitch = pitches[i];
        pieces[i].note = &notes[i];
    }
    CIncompleteNoteList list;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Add(&pieces[i]), &pieces[i]);
    EXPECT_EQ(list.GetEntries(), (std::vector<CWrittenSegment*>{&pieces[1], &pieces[3], &pieces[0], &pieces[2]}));
    EXPECT_TRUE(list.Contains(&pieces[0]));
    EXPECT_FALSE(list.Contains(&pieces[4]));  // the same pitch, another note
    list.Remove(&pieces[4]);
    EXPECT_EQ(list.GetEntries().size(), 4u);
    CWrittenSegment later;
    later.note = &notes[3];
    list.Replace(&pieces[3], &later);
    EXPECT_EQ(list.GetEntries(), (std::vector<CWrittenSegment*>{&pieces[1], &later, &pieces[0], &pieces[2]}));
    list.Remove(&pieces[1]);
    list.Remove(&pieces[2]);
    EXPECT_EQ(list.GetEntries(), (std::vector<CWrittenSegment*>{&later, &pieces[0]}));
    EXPECT_FALSE(list.Contains(&pieces[1]));
    // Struck again while listed: the listed piece leaves and is returned.
    EXPECT_EQ(list.Add(&pieces[4]), &pieces[0]);
    EXPECT_EQ(list.GetEntries(), (std::vector<CWrittenSegment*>{&later}));
}

TEST(Durations, StrongestPositionInAWindow) {
    struct Case {
        int num, den, a, b, expected;
    };
    const Case cases[] = {
        {6, 8, 250, 800, 720},     // a dotted-quarter boundary
        {4, 4, 100, 1000, 960},    // the half
        {4, 4, 500, 900, 720},     // an eighth
        {4, 4, 1000, 3000, 1440},  // b kept inside the measure
        {4, 4, 900, 800, 900},     // a >= b
        {4, 4, 481, 485, 495},     // one 15-tick step: the next step, past b
        {3, 4, 10, 1439, 960},
    };
    for (const Case& c : cases) {
        const CMeterDef meter(c.num, c.den);
        EXPECT_EQ(GetStrongestPositionBetween(meter, meter.GetMeasureTicks(), c.a, c.b), c.expected)
            << c.num << "/" << c.den << " " << c.a << ".." << c.b;
    }
}

TEST(Durations, ReleasesJustPastTheBarlineEndAtIt) {
    tx::SongBuilder b;
    b.Measures(3);
    // 100 ticks past the barline.
    // clang-format off
    CTrack* t = b.Track({{60, 0, 470}, {62, 480, 950}, {64, 960, 1430}, {65, 1440, 2020},
                         {67, 2400, 2870}, {69, 2880, 3350}, {71, 3360, 3830}});
    // clang-format on
    auto w = durations(*t);
    EXPECT_TRUE(contains(tx::Notes(*w), "65@0:1440+480")) << testing::PrintToString(tx::Notes(*w));
    // 300 ticks past it, less than 21/64 of the whole note.
    tx::SongBuilder b2;
    b2.Measures(3);
    CTrack* t2 = b2.Track({{60, 0, 2220}, {62, 2880, 3350}, {64, 3360, 3830}});
    auto w2 = durations(*t2);
    EXPECT_TRUE(contains(tx::Notes(*w2), "60@0:0+1920")) << testing::PrintToString(tx::Notes(*w2));
}

TEST(Durations, HeldNoteIsTiedAtEveryLaterOnset) {
    tx::SongBuilder b;
    b.Measures(2);
    CTrack* t = b.Track({{48, 0, 1430}, {72, 0, 470}, {74, 480, 950}, {76, 960, 1430}, {77, 1440, 1900}});
    auto w = durations(*t);
    const std::vector<std::string> p = tx::Pieces(*w);
    EXPECT_TRUE(contains(p, "0:0 48->0:1440"));
    EXPECT_TRUE(contains(p, "0:480 ~48->0:1440"));
    EXPECT_TRUE(contains(p, "0:960 ~48->0:1440")) << testing::PrintToString(p);
}

TEST(Durations, ShortTiedRemainderOverTheBarlineIsDropped) {
    tx::SongBuilder b;
    b.Measures(3);
    // A chord held a quarter into the next measure, where a new note starts.
    CTrack* t = b.Track({{60, 960, 2400}, {64, 960, 2400}, {67, 1920, 2390}, {69, 2400, 2870}, {71, 2880, 3830}});
    auto w = durations(*t);
    const std::vector<std::string> n = tx::Notes(*w);
    EXPECT_TRUE(contains(n, "60@0:960+960")) << testing::PrintToString(n);
    EXPECT_TRUE(contains(n, "64@0:960+960"));
    // Kept when a note struck with the held one ends earlier.
    tx::SongBuilder b2;
    b2.Measures(3);
    CTrack* t2 = b2.Track({{60, 960, 2400}, {64, 960, 1430}, {67, 1920, 2390}, {69, 2400, 2870}, {71, 2880, 3830}});
    auto w2 = durations(*t2);
    EXPECT_TRUE(contains(tx::Notes(*w2), "60@0:960+1440")) << testing::PrintToString(tx::Notes(*w2));
}

TEST(Durations, NotesPastTheLastMeasureAreContinuedSixMeasuresAtMost) {
    tx::SongBuilder b;
    b.Measures(2);
    CTrack* t = b.Track({{60, 0, 1920 * 20}});
    auto w = durations(*t);
    EXPECT_EQ(w->GetMeasureCount(), 2 + CDurationAssigner::kExtraMeasures);
    int pieces = 0;
    for (const auto& n : w->GetNotes())
        if (!n->deleted) pieces += static_cast<int>(n->pieces.size());
    EXPECT_EQ(pieces, 2 + CDurationAssigner::kExtraMeasures);
}

TEST(Durations, ClustersOnOneLocationAreHandledOnce) {
    tx::SongBuilder b;
    b.Measures(2);
    // Two clusters 40 ms apart that the quantiser writes on one beat.
    CTrack* t = b.Track({{60, 470, 950}, {64, 510, 950}, {67, 960, 1430}, {72, 1440, 1900}});
    auto w = durations(*t);
    const std::vector<std::string> n = tx::Notes(*w);
    EXPECT_TRUE(contains(n, "60@0:480+480")) << testing::PrintToString(n);
    EXPECT_TRUE(contains(n, "64@0:480+480"));
}
