/*
 * Tests how a beat and a meter are found in notes played without a grid, first stage by stage and
 * then as a whole. The early tests feed bare note clusters in milliseconds to the pulse analysis,
 * or a ready grid of accents to the choice of meter. The last ones build a song and run the full
 * inference on its track list. There the event times must be turned into milliseconds first,
 * because the inference reads them as such and writes musical ticks back into the same events.
 */
#include <gtest/gtest.h>

#include "TranscribeTestSupport.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/transcribe/EventTimesToMilliseconds.h"
#include "scrivel/transcribe/MeterFromPulses.h"
#include "scrivel/transcribe/MeterInference.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/PulseAnalysis.h"

using namespace KE;
using tx::Note;

namespace {

// Notes at the given onsets (ms), each lasting until shortly before the next.
void addNotes(CNoteClusterArray& a, const std::vector<int>& onsets, const std::vector<int>& velocities = {}) {
    // All notes share one pitch, so only onsets and loudness can suggest a pulse. Each ends 20 ms
    // before the next, the last after 300 ms, and the velocities repeat in a cycle. The clusters
    // are built once, after the last note is in.
    for (size_t i = 0; i < onsets.size(); ++i) {
        STranscribeNote n;
        n.workStart = n.tick = onsets[i];
        n.workEnd = n.endTick = i + 1 < onsets.size() ? onsets[i + 1] - 20 : onsets[i] + 300;
        n.pitch = 60;
        n.velocity = velocities.empty() ? 80 : velocities[i % velocities.size()];
        a.GetNotes().GetNotes().push_back(n);
    }
    a.BuildClusters(false);
}

std::vector<int> steadyOnsets(int count, int step) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(i * step);
    return out;
}

// Reads the times as they stand: milliseconds after addNotes, ticks once the beat path has been
// built.
std::vector<int> clusterTimes(const CNoteClusterArray& a) {
    std::vector<int> out;
    for (const CNoteCluster& c : a.GetClusters()) out.push_back(c.time);
    return out;
}

std::string meterText(const SInferredMeter& m) {
    return m.meter.FormatNumerator() + "/" + std::to_string(m.meter.GetDenominator());
}

}  // namespace

TEST(MeterInference, TolerancesAndValidLengths) {
    EXPECT_EQ(CPulseAnalysis::GetTolerance(100), 25);
    EXPECT_EQ(CPulseAnalysis::GetTolerance(125), 31);
    // The fraction shrinks as the length grows. In whole numbers 375 * 16 / 875 is 6, so 500 gives
    // 500 * 26 / 128 = 101. Up to 125 it is a quarter of the length, and from 1000 on it stays at
    // 125.
    EXPECT_EQ(CPulseAnalysis::GetTolerance(500), 500 * (32 - 375 * 16 / 875) / 128);
    EXPECT_EQ(CPulseAnalysis::GetTolerance(1000), 125);
    EXPECT_EQ(CPulseAnalysis::GetTolerance(2000), 125);
    // With 480 ticks to a quarter these are plain and triplet note values.
    for (int v : {15, 30, 60, 480, 20, 40, 160, 320, 1920}) EXPECT_TRUE(CPulseAnalysis::IsValidLength(v)) << v;
    // Dotted values such as 720 and 1440 are refused, as are zero and 10, which is shorter than
    // the smallest value accepted above.
    for (int v : {0, 10, 45, 90, 100, 720, 1440}) EXPECT_FALSE(CPulseAnalysis::IsValidLength(v)) << v;
}

TEST(MeterInference, SteadyPerformancesGiveTheirBeatLength) {
    struct Case {
        int stepMs;
        int ticks;
    };
    // Steps of 500 ms are taken as quarters, but steps of 300 ms as eighths, which puts the
    // quarter at 600 ms.
    for (const Case c : {Case{500, 480}, Case{300, 240}}) {
        CNoteClusterArray a;
        addNotes(a, steadyOnsets(24, c.stepMs), {100, 60, 80, 60});
        CPulseAnalysis p(a);
        // The five steps run in this order, each working on what the earlier ones left in the
        // analysis; the new times can be read from the clusters only after the last.
        p.ComputePulseQualities();
        p.BuildDurationChains();
        p.BuildRoleLinks();
        p.ChooseBestLinks();
        p.BuildBeatPath();
        ASSERT_FALSE(p.GetChains().empty());
        const std::vector<int> times = clusterTimes(a);
        for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], c.ticks) << c.stepMs << " " << i;
    }
}

TEST(MeterInference, MeterFromTheAccentsOfTheGrid) {
    {  // Three eighths per beat, two beats per group: 6/8.
        // The strong accent returns every six pulses and a weaker one falls halfway, so the six
        // eighths divide into two groups of three.
        const int q[6] = {40, 1, 1, 2, 1, 1};
        std::vector<std::int32_t> times, qualities;
        for (int k = 0; k < 48; ++k) {
            times.push_back(k * 240);
            qualities.push_back(q[k % 6]);
        }
        const SInferredMeter m = ChooseMeterFromPulses(times, qualities);
        EXPECT_EQ(meterText(m), "6/8");
        EXPECT_EQ(m.phase, 0);
    }
    {  // Two eighths per beat, three beats, two groups: 6/4 (only the beats are played).
        const int q[6] = {40, 1, 1, 4, 1, 1};
        std::vector<std::int32_t> times, qualities;
        for (int k = 0; k < 36; ++k) {
            // The grid starts a quarter late, so the first strong accent lies at tick 480, and
            // that is the phase expected below.
            times.push_back(480 + k * 480);
            qualities.push_back(q[k % 6]);
        }
        const SInferredMeter m = ChooseMeterFromPulses(times, qualities);
        EXPECT_EQ(meterText(m), "6/4");
        EXPECT_EQ(m.phase, 480);
    }
}

TEST(MeterInference, SongWithoutNotesIsLeftAloneAndOneClusterIsAnError) {
    tx::SongBuilder empty;
    empty.Measures(4);
    empty.Track({});
    // Without notes there is nothing to infer, and the four measures of the conductor must remain.
    EXPECT_FALSE(InferMeterAndPulse(*empty.Song().GetTrackList(), nullptr).inferred);
    EXPECT_EQ(empty.conductor()->GetMeasureCount(), 4);

    tx::SongBuilder one;
    one.Measures(4);
    // Both notes start together and form one cluster, so there is no distance between onsets to
    // measure a pulse by.
    one.Track({{60, 0, 400}, {64, 0, 400}});
    EXPECT_THROW(InferMeterAndPulse(*one.Song().GetTrackList(), nullptr), COndrelException);
}

TEST(MeterInference, SteadyPerformanceIsRetimedOntoTheBeat) {
    tx::SongBuilder b;
    b.Measures(10).Tempo(0, 600000);  // 600 ms a quarter while recorded
    std::vector<Note> notes;
    for (int i = 0; i < 32; ++i) {
        // Every third note comes 12 ticks late, which is 15 ms at 600 ms a quarter, to imitate an
        // uneven player.
        const int tick = i * 480 + (i % 3 == 1 ? 12 : 0);
        if (i % 4 == 0) {
            // A low, loud chord on every first beat.
            for (int p : {36, 43, 48}) notes.push_back({p, tick, tick + 400, 120});
        } else {
            notes.push_back({72, tick, tick + 400, 50});
        }
    }
    CTrack* t = b.Track(notes);
    ConvertEventTimesToMilliseconds(*b.Song().GetTrackList(), nullptr);
    // Reads the track afresh at each call, so it gives milliseconds before the inference and ticks
    // after it. Pitches 43 and 48 are skipped so that a chord counts once, by its 36, leaving 32
    // onsets for 32 beats.
    auto onsets = [&] {
        std::vector<int> out;
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsNoteOn() && static_cast<CEventNoteOn*>(e)->GetPitch() != 43 &&
                static_cast<CEventNoteOn*>(e)->GetPitch() != 48)
                out.push_back(e->GetTick());
        return out;
    };
    // This note is not a late one: 960 ticks at 1.25 ms each are 1200 ms.
    EXPECT_EQ(onsets()[2], 1200);  // the third beat, in ms
    const SMeterInferenceResult r = InferMeterAndPulse(*b.Song().GetTrackList(), nullptr);
    ASSERT_TRUE(r.inferred);
    EXPECT_EQ(meterText(r.meter), "4/4");
    // The ten measures set up for the recording give way to a single one that carries the inferred
    // meter.
    ASSERT_EQ(b.conductor()->GetMeasureCount(), 1);
    EXPECT_EQ(b.conductor()->GetMeasureAt(0)->GetMeter(), CMeterDef(4, 4));
    const std::vector<int> beats = onsets();
    ASSERT_EQ(beats.size(), 32u);
    // On the beat, within what the performance itself wavered.
    for (size_t i = 1; i < beats.size(); ++i) EXPECT_NEAR(beats[i] - beats[i - 1], 480, 15) << i;
    // The loud low chord has to land on a bar line, not merely on some beat.
    EXPECT_EQ(beats[0] % 1920, 0);
    ASSERT_FALSE(r.tempi.empty());
    // The tempo is in microseconds a quarter and must come within five percent of the 600 ms
    // played.
    EXPECT_NEAR(r.tempi.front().second, 600000, 30000);
}
