// Re-barring a range leaves the song exactly as re-barring it one public
// split and join at a time does: the range's engraving marks and play order
// are brought up to date once at its end instead of after every step.
#include "EditFixture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/ListTieReConnect.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE::test {
namespace rebar_steps_test {

// Compares SetMeterOfMeasures with a reference built from single splits and joins, using the file
// bytes as the measure of equality. For each case the reference runs first and its bytes are kept,
// undo returns the song to its original bytes, and the direct call then has to produce the same
// file. Each case relies on that undo, so a failed restore stops the test. The two songs cover
// mixed meters with repeats, and clefs, keys and long ties.
CMeterDef MeterOf(const char* numerator, int denominator) {
    CMeterDef m;
    m.SetFromText(numerator, denominator);
    return m;
}

// The range re-barred through the public split and join, each step keeping
// the whole song up to date on its own.
void RebarStepByStep(CConductor* c, CUndoManager* undo, int first, int last, const CMeterDef& meter,
                     const CMeterDef& grouping, bool moveFinal) {
    const int n = c->GetMeasureCount();
    // A range reaching past the song is cut to it, and one that is then empty changes nothing.
    last = std::min(last, n - 1);
    first = std::max(first, 0);
    if (first > last) return;
    // Decided before any split or join, while n still is the measure count; the final barline
    // moves only if the range reaches the last measure.
    const bool final = moveFinal && last == n - 1 && c->HasFinalBarline();
    const LONG length = meter.GetMeasureTicks();
    CSong* song = c->GetSong();
    const int viewStart = song->GetViewRangeStart();
    const int viewEnd = song->GetViewRangeEnd();
    // Splits and joins renumber measures, so the shown range is remembered in ticks. Its end is
    // kept as the start of the measure after it, and INT_MAX stands for an open end that needs no
    // restoring.
    const LONG viewStartTick = c->GetMeasureStartTick(viewStart);
    const LONG viewEndTick = viewEnd == INT_MAX ? 0 : c->GetMeasureStartTick(viewEnd + 1);
    const LONG s = c->GetMeasureStartTick(first);
    const LONG e = c->GetMeasureStartTick(last + 1);
    CListTieReConnect ties;
    // Old barlines off the new grid will be joined away, so their ties are collected first. From
    // 4/4 to 3/4, the barline at 1920 is off the grid because 1920 % 1440 is 480.
    for (int i = first + 1; i <= last; ++i)
        if ((c->GetMeasureStartTick(i) - s) % length != 0) ties.CollectTiesAtAllTracks(c, CLocation(i, g_sliceZero));
    // Visits each new barline position up to e. Where a barline already stands, or at the end of
    // the range, there is nothing to split and only the ties are collected.
    for (LONG f = s + length; f <= e; f += length) {
        const CLocation at = c->GetLocationOfTick(f);
        if (at.m_slice.IsZero() || f == e)
            ties.CollectTiesAtAllTracks(c, at);
        else
            c->SplitMeasure(undo, at.m_measure, at.m_slice, kBarlineSingle, true);
    }
    // The splits have added measures, so the index of the range's end has to be looked up again.
    const int endIndex = c->GetLocationOfTick(e).m_measure;
    // Runs backwards because a join removes measure i and renumbers those after it; the lower
    // indices still to be visited stay valid. Measure first starts at s, on the grid, and is left
    // out.
    for (int i = endIndex - 1; i > first; --i)
        if ((c->GetMeasureStartTick(i) - s) % length != 0) c->JoinMeasures(undo, i - 1, meter, false, &ties);
    for (int i = first; i < endIndex && i < c->GetMeasureCount(); ++i) {
        CConductorMeasure* m = c->GetMeasureAt(i);
        // Only full measures take the meter here. Two 4/4 measures re-barred to 5/4 give one of
        // 2400 ticks and a rest of 1440 that is skipped.
        if (m->GetLengthTicks() == length) m->SetMeterAndGrouping(undo, meter, grouping);
    }
    song->SetViewRangeStart(undo, c->GetLocationOfTick(viewStartTick).m_measure);
    // The saved tick starts the measure after the last one shown, hence the step back by one, held
    // at zero.
    if (viewEnd != INT_MAX) song->SetViewRangeEnd(undo, std::max(0, c->GetLocationOfTick(viewEndTick).m_measure - 1));
    // Ties are reconnected once the barlines stand in their final places, and the play order is
    // compiled after the final barline has moved.
    ties.Reconnect(undo);
    if (final) c->MoveFinalBarlineToEnd(undo, false, true);
    c->CompileBranchInstructions(undo, /*copyToActive=*/true);
    song->MarkAllMeasuresDirty(true);
}

class RebarStepsTest : public EditFixture {
protected:
    // A pickup, common, short and compound measures; two tracks with notes
    // held and tied over barlines, a repeat with its play-order instructions,
    // a dotted barline and a shown range that does not start at the top.
    void MakeSong() {
        AddMeasures({CMeterDef(1, 4), CMeterDef(4, 4), CMeterDef(4, 4), CMeterDef(4, 4), CMeterDef(3, 4),
                     CMeterDef(4, 4), CMeterDef(4, 4), CMeterDef(6, 8), CMeterDef(6, 8), CMeterDef(4, 4)});
        CTrack* piano = AddTrack("Piano");
        CTrack* bass = AddTrack("Bass", 33);
        // The start tick of the measure after the last is the song's end, 16320 here.
        const LONG end = Conductor()->GetMeasureStartTick(Conductor()->GetMeasureCount());
        for (LONG t = 0; t + 480 <= end; t += 480) {
            // Every third quarter is held for 720 ticks and runs into the next beat. The one at
            // 1920 lasts until 2640, over the barline at 2400.
            const LONG held = (t / 480) % 3 == 1 ? 720 : 240;
            AddNote(piano, t, std::min(end, t + held), 60 + int(t / 480) % 12);
            if ((t / 480) % 4 == 0) AddNote(piano, t + 240, std::min(end, t + 480), 72);
        }
        // Notes of 1200 ticks follow each other without a gap from tick 240, so their attacks
        // drift against the barlines.
        for (LONG t = 240; t + 1200 <= end; t += 1200) AddNote(bass, t, t + 1200, 36 + int(t / 1200) % 7);
        Conductor()->SetRepeatStartAt(2, true, true);
        Conductor()->SetRepeatEndAt(5, true, true);
        Conductor()
            ->GetMeasureAt(3)
            ->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes)
            ->SetStyle(nullptr, kBarlineDotted);
        song.SetViewRangeStart(nullptr, 1);
        song.SetViewRangeEnd(nullptr, 8);
    }
};

TEST_F(RebarStepsTest, TheRangeEndsAsStepByStepAndUndoRestoresTheFile) {
    MakeSong();
    const std::vector<std::uint8_t> original = FileBytes();
    struct Case {
        int first, last;
        CMeterDef meter;
        bool moveFinal;
    } const cases[] = {
        {0, 9, CMeterDef(3, 4), true},      {0, 9, CMeterDef(6, 8), true}, {1, 9, MeterOf("3+2", 8), true},
        {0, 9, MeterOf("2+2+3", 8), false}, {1, 5, CMeterDef(2, 4), true}, {2, 3, CMeterDef(5, 4), true},
        {4, 8, CMeterDef(4, 4), true},      {6, 9, CMeterDef(1, 4), true}, {3, 7, CMeterDef(9, 8), false},
        {0, 0, CMeterDef(4, 4), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + ".." + std::to_string(k.last) + " to " + k.meter.FormatNumerator() +
                     "/" + std::to_string(k.meter.m_den));
        const CMeterDef grouping = k.meter.GetDefaultBeatGrouping();
        Begin("Set Time Signature");
        RebarStepByStep(Conductor(), Undo(), k.first, k.last, k.meter, grouping, k.moveFinal);
        ASSERT_EQ(End(), 1);
        const std::vector<std::uint8_t> stepped = FileBytes();
        // Kept besides the bytes so that a mismatch in the meters is reported as readable text.
        const std::vector<std::string> meters = Meters();
        UndoAll();
        ASSERT_EQ(FileBytes(), original);

        Begin("Set Time Signature");
        ASSERT_EQ(Conductor()->SetMeterOfMeasures(k.first, k.last, k.meter, grouping, k.moveFinal), 1);
        ASSERT_EQ(End(), 1);
        EXPECT_EQ(Meters(), meters);
        EXPECT_TRUE(FileBytes() == stepped) << "the song differs from the step-by-step re-barring";
        ExpectSound("after re-barring");
        UndoAll();
        ASSERT_EQ(FileBytes(), original) << "undo restores the file";
    }
}

// Clef and key changes inside the range, long notes tied over several
// barlines, and ranges whose length the new meter does not divide (a
// partial last measure); redo gives the re-barred file again.
TEST_F(RebarStepsTest, ClefsKeysTiesAndPartialMeasuresEndAsStepByStepWithRedo) {
    AddMeasures(12, CMeterDef(4, 4));
    CTrack* piano = AddTrack("Piano");
    CTrack* cello = AddTrack("Cello", 42);
    const LONG end = Conductor()->GetMeasureStartTick(12);
    // Each note lasts 1440 ticks and a new one starts every 960, so neighbours overlap by 480; the
    // last is cut at the song's end.
    for (LONG t = 0; t + 960 <= end; t += 960) AddNote(piano, t + 240, std::min(end, t + 1680), 64 + int(t / 960) % 5);
    // The first cello note crosses five barlines and the second crosses six.
    AddNote(cello, 0, 5 * 1920 + 480, 43);
    AddNote(cello, 5 * 1920 + 480, end, 38);
    cello->SetClefForMeasures(nullptr, 4, 11, kClefBass);
    for (int i = 6; i < 12; ++i) {
        CTrackMeasure* m = piano->GetMeasure(i, nullptr, CreateMissing::No);
        ASSERT_NE(m, nullptr);
        m->SetKeySignature(nullptr, 2, 1, true);
        // All measures from 6 on carry the key, but only the first of them is flagged as the
        // change.
        if (i == 6) m->SetKeyChangeFlag(nullptr, true);
    }
    const std::vector<std::uint8_t> original = FileBytes();
    struct Case {
        int first, last;
        CMeterDef meter;
    } const cases[] = {
        {0, 11, CMeterDef(3, 4)}, {0, 11, CMeterDef(5, 4)}, {1, 10, CMeterDef(6, 8)},
        {2, 8, CMeterDef(7, 8)},  {3, 7, CMeterDef(2, 2)},  {5, 11, MeterOf("3+3+2", 8)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + ".." + std::to_string(k.last) + " to " + k.meter.FormatNumerator() +
                     "/" + std::to_string(k.meter.m_den));
        const CMeterDef grouping = k.meter.GetDefaultBeatGrouping();
        Begin("Set Time Signature");
        RebarStepByStep(Conductor(), Undo(), k.first, k.last, k.meter, grouping, true);
        ASSERT_EQ(End(), 1);
        const std::vector<std::uint8_t> stepped = FileBytes();
        UndoAll();
        ASSERT_EQ(FileBytes(), original);

        Begin("Set Time Signature");
        ASSERT_EQ(Conductor()->SetMeterOfMeasures(k.first, k.last, k.meter, grouping, true), 1);
        ASSERT_EQ(End(), 1);
        EXPECT_TRUE(FileBytes() == stepped) << "the song differs from the step-by-step re-barring";
        ExpectSound("after re-barring");
        UndoAll();
        ASSERT_EQ(FileBytes(), original) << "undo restores the file";
        ASSERT_TRUE(Undo()->Redo());
        EXPECT_TRUE(FileBytes() == stepped) << "redo gives the re-barred file";
        // Takes back the redo, since the next case must start from the original song.
        UndoAll();
    }
}

}  // namespace rebar_steps_test
}  // namespace KE::test
