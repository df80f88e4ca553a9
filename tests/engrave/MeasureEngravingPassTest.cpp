// The measure engraving pass over a song: which measures it engraves, the
// dirty marks it leaves, the populating step's chords, rests, ties and meter
// symbols, chord durations, and the written values the later steps give.
#include "EngraveFixture.h"
#include "MeasureBuilder.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

using namespace KE;
using namespace KE::test;

namespace {

// A chord cut down to what these tests compare: where it stands, its written length, whether it
// rests, and its voice. Heads and ties are left out, so a test that needs them reads the
// SWrittenChord itself.
struct ChordView {
    LONG position;
    LONG written;
    bool rest;
    int voice;
    bool operator==(const ChordView& o) const {
        return position == o.position && written == o.written && rest == o.rest && voice == o.voice;
    }
};
// gtest picks up this operator when two lists of ChordView differ and prints the chords in words
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ChordView& c) {
    return os << "{" << c.position << " " << c.written << (c.rest ? " rest" : "") << " v" << c.voice << "}";
}

// A null measure gives an empty list, so a measure that was not engraved fails the comparison
// instead of crashing the test.
std::vector<ChordView> Chords(const SEngravedMeasure* m) {
    std::vector<ChordView> out;
    if (!m) return out;
    // TimeOrder yields indexes into chords, so the list comes out by time whatever order the
    // chords are stored in.
    for (int i : m->written.TimeOrder()) {
        const SWrittenChord& c = m->written.chords[size_t(i)];
        out.push_back({c.position, c.writtenDuration, c.rest, c.voice});
    }
    return out;
}

}  // namespace

class MeasureEngravingPassTest : public EngraveFixture {
protected:
    CMeasureEngravingPass pass;

    void SetUp() override {
        EngraveFixture::SetUp();
        // The pass is handed the song and no track, so the track under test gets its staff in the
        // current arrangement before any run.
        song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, Placement::After, nullptr);
    }

    // Both ends belong to the range: Run(0, 1) covers two measures. Only the test of the suspend
    // count hands in a score; the others engrave with null.
    SEngravingPassResult Run(int first, int last, CScore* score = nullptr) {
        return pass.EngraveMeasureRange(song, score, first, last, nullptr);
    }
    bool Dirty(int measure) { return M(measure)->IsDirty() != 0; }
};

// The note lasts 720 ticks, from 480 to 1200. It is cut at the beat at 960 into 480 + 240, and the
// silence after it is cut at 1440 into 240 + 480. With the quarter rest at the start the lengths
// add up to 480 + 480 + 240 + 240 + 480 = 1920, one full 4/4 measure.
TEST_F(MeasureEngravingPassTest, DottedQuarterOnTheSecondBeatIsAQuarterTiedToAnEighth) {
    Note(0, 480, 67, L(0, 1200));
    Run(0, 0);
    const SEngravedMeasure* m = pass.FindMeasure(track, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(Chords(m), (std::vector<ChordView>{{0, 480, true, 0},
                                                 {480, 480, false, 0},
                                                 {960, 240, false, 0},
                                                 {1200, 240, true, 0},
                                                 {1440, 480, true, 0}}));
    // By time, entry 0 is the opening rest, entry 1 the quarter at 480 and entry 2 the eighth at
    // 960.
    const std::vector<int> order = m->written.TimeOrder();
    const SWrittenChord& cut = m->written.chords[size_t(order[2])];
    ASSERT_EQ(cut.heads.size(), 1u);
    // tiedFrom links to a head of the same measure here; a tie that crosses a barline shows in the
    // flags tiedToNextMeasure and tiedFromEarlierMeasure instead.
    EXPECT_TRUE(cut.heads[0].tiedFrom.IsSet()) << "the eighth is tied from the quarter";
    EXPECT_EQ(cut.heads[0].staffPosition, m->written.chords[size_t(order[1])].heads[0].staffPosition);
}

// A measure is engraved when it is both inside the range and dirty. The count in the result is of
// measures, not notes: measure 1 is empty and still counts, which makes two for the first run.
TEST_F(MeasureEngravingPassTest, EngravesTheRangeAndLeavesLaterMeasuresDirty) {
    Note(0, 0, 60, L(0, 1920));
    Note(3, 0, 62, L(3, 960));
    SEngravingPassResult r = Run(0, 1);
    EXPECT_EQ(r.engraved, 2);
    EXPECT_FALSE(Dirty(0));
    EXPECT_FALSE(Dirty(1));
    EXPECT_TRUE(Dirty(2));
    EXPECT_TRUE(Dirty(3));
    // A measure that no run has reached has no result at all, which FindMeasure reports as null
    // rather than as an empty measure.
    EXPECT_EQ(pass.FindMeasure(track, 3), nullptr);

    // Nothing changed: nothing is engraved again.
    EXPECT_EQ(Run(0, 1).engraved, 0);
    // Brought into view later, the dirty measures are engraved then.
    r = Run(2, 3);
    // Measure 2 was never given a note, yet it is engraved with measure 3, because new measures
    // start out dirty.
    EXPECT_EQ(r.engraved, 2);
    ASSERT_TRUE(pass.FindMeasure(track, 3));
    EXPECT_FALSE(Dirty(3));

    // An edit marks its measure; only that one is engraved again.
    Note(1, 0, 64, L(1, 480));
    EXPECT_TRUE(Dirty(1));
    // The range spans four measures, but 0, 2 and 3 are clean from the runs before, so the count
    // of one can only be measure 1.
    r = Run(0, 3);
    EXPECT_EQ(r.engraved, 1);
    EXPECT_FALSE(pass.FindMeasure(track, 1)->written.chords.empty());
}

// The pass holds the score's layout while it works, and every run has to end with the suspend
// count it began with: 0 stays 0, and 1 stays 1 when the caller already holds the layout.
TEST_F(MeasureEngravingPassTest, TheEngravingCountIsRaisedAndLoweredOnceAndNeverBelowZero) {
    CScore score(&song, nullptr);
    Run(0, 7, &score);
    EXPECT_EQ(score.GetSuspendCount(), 0);
    score.SuspendLayout(true);
    Run(0, 7, &score);
    EXPECT_EQ(score.GetSuspendCount(), 1) << "a hold from outside stays";
    score.SuspendLayout(false);
    // A part that shows no staff of a track lowers nothing more.
    POSITION pos = nullptr;
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    // Hiding each staff of the arrangement leaves the pass with no track staff to engrave, the
    // case in which lowering the count without having raised it would show.
    for (CStaffDescription* staff = part->GetFirstStaffDescription(pos, 1); staff;
         staff = part->GetNextStaffDescription(pos, 0))
        staff->SetHiddenState(nullptr, 1);
    EXPECT_FALSE(part->HasVisibleTrackStaff());
    Run(0, 7, &score);
    EXPECT_EQ(score.GetSuspendCount(), 0);
    // A fresh hold has to bring the count to exactly 1. Had the run before left it one too low,
    // this would expose it even if the reading above were 0.
    score.SuspendLayout(true);
    EXPECT_EQ(score.GetSuspendCount(), 1);
    score.SuspendLayout(false);
}

// One song covers four cases, one per measure: a tie going out, a tie coming in, a rest after a
// note, and a measure without notes.
TEST_F(MeasureEngravingPassTest, RestsTiesAndMeterSymbols) {
    Note(0, 960, 60, L(1, 960))->NormaliseTies(nullptr);  // a half note tied over the barline
    Note(2, 0, 64, L(2, 480));                            // a voice that falls silent after a quarter
    Run(0, 3);
    const SEngravedMeasure* m0 = pass.FindMeasure(track, 0);
    const SEngravedMeasure* m1 = pass.FindMeasure(track, 1);
    ASSERT_TRUE(m0 && m1);
    // The flags are gathered over all heads of a measure, so the checks do not depend on how the
    // half note is split or where its chord is stored.
    bool tiedOut = false, tiedIn = false;
    for (const SWrittenChord& c : m0->written.chords)
        for (const SWrittenHead& h : c.heads) tiedOut = tiedOut || h.tiedToNextMeasure;
    for (const SWrittenChord& c : m1->written.chords)
        for (const SWrittenHead& h : c.heads) tiedIn = tiedIn || h.tiedFromEarlierMeasure;
    EXPECT_TRUE(tiedOut);
    EXPECT_TRUE(tiedIn);

    const SEngravedMeasure* m2 = pass.FindMeasure(track, 2);
    const std::vector<ChordView> chords = Chords(m2);
    // Only the first rest is pinned down. How the 1440 ticks after the quarter are divided into
    // further rests is left open, hence at least two chords and not an exact number.
    ASSERT_GE(chords.size(), 2u);
    EXPECT_FALSE(chords[0].rest);
    EXPECT_TRUE(chords[1].rest);
    EXPECT_EQ(chords[1].position, 480) << "a rest where the voice falls silent";

    const SEngravedMeasure* m3 = pass.FindMeasure(track, 3);
    // An empty measure holds a single rest chord flagged as a whole-measure rest, not a row of
    // rests that fill the beats.
    ASSERT_EQ(m3->written.chords.size(), 1u);
    EXPECT_TRUE(m3->written.chords[0].wholeMeasureRest);

    EXPECT_TRUE(m0->showMeter) << "the first measure of the range shows its meter";
    EXPECT_EQ(m0->shownMeter, CMeterDef(4, 4));
    // Measures 1 and 3 carry the same 4/4 as the measure before them, so no symbol is repeated.
    EXPECT_FALSE(m1->showMeter);
    EXPECT_FALSE(m3->showMeter);
}

// The chords go in with duration 0, so the lengths read afterwards come from SetChordDurations
// alone. A chord is closed by the next chord of its own voice, by a change between one and two
// voices, or by the measure end at 1920.
TEST(ChordDurations, EachChordLastsUntilTheChordThatClosesIt) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping());
    const int single = AddChord(m, 0, 0, {60});
    const int upper = AddChord(m, 960, 0, {67}, 1);
    const int lower = AddChord(m, 960, 0, {48}, 2);
    // This chord closes the upper voice's chord at 1440 (1440 - 960 = 480) but not the lower one,
    // which runs on to 1920 and gets 960.
    const int upper2 = AddChord(m, 1440, 0, {69}, 1);
    SetChordDurations(m);
    EXPECT_EQ(m.chords[size_t(single)].duration, 960) << "ends at the first two-voice cell";
    EXPECT_EQ(m.chords[size_t(upper)].duration, 480);
    EXPECT_EQ(m.chords[size_t(lower)].duration, 960) << "the last chord lasts to the measure end";
    EXPECT_EQ(m.chords[size_t(upper2)].duration, 480);
}

TEST_F(MeasureEngravingPassTest, VoicesMeetingASingleVoiceChordMakeNoEmptyChordsOrRests) {
    // Two voices hand over to a chord of the single voice: no rests there.
    Note(0, 0, 72, L(0, 960), kVoiceUpper);
    // Upper and lower voice both end at 960 in measure 0, just where the single-voice chord
    // begins. Neither voice may then be filled up with a rest to the measure end, so three chords
    // are expected and no more.
    Note(0, 0, 64, L(0, 960), kVoiceLower);
    Note(1, 960, 67, L(1, 1920));
    Note(1, 960, 79, L(1, 1920));
    // A single-voice note starting with an upper one that ends with it joins its chord.
    Note(1, 0, 76, L(1, 960), kVoiceUpper);
    // This note has no voice of its own choosing but shares start and end with the upper note, so
    // the two become one chord of voice 1. The check on two heads below proves that the note was
    // merged and not dropped.
    Note(1, 0, 60, L(1, 960));
    Note(0, 960, 67, L(0, 1920));
    Run(0, 1);
    EXPECT_EQ(Chords(pass.FindMeasure(track, 0)),
              (std::vector<ChordView>{{0, 960, false, 1}, {0, 960, false, 2}, {960, 960, false, 0}}));
    const SEngravedMeasure* m1 = pass.FindMeasure(track, 1);
    EXPECT_EQ(Chords(m1), (std::vector<ChordView>{{0, 960, false, 1}, {960, 960, false, 0}}));
    EXPECT_EQ(m1->written.chords[size_t(m1->written.TimeOrder()[0])].heads.size(), 2u);
}

// The grace note is stored in measure 0, at ticks 1890 to 1920, but drawn in measure 1, before its
// first beat. Measure 1 therefore depends on notes of measure 0, and its own dirty mark is not
// enough to tell when it is out of date.
TEST_F(MeasureEngravingPassTest, GraceNotesLeadingIntoAMeasureFollowEditsOfTheMeasureBefore) {
    Note(0, 0, 60, L(0, 1890));
    CEngraveNote* grace = Note(0, 1890, 67, L(0, 1920));
    Note(1, 0, 64, L(1, 1920));
    // A lower voice holds a note through the grace note and over the barline.
    Note(0, 0, 48, L(1, 960), 2)->NormaliseTies(nullptr);
    new CEngraveGraceNoteGroup(nullptr, S(1, 0), L(0, 1890), L(1, 0), kGraceBeforeBeat, kGraceStemAuto, 1);
    Run(0, 3);
    // The note of pitch 48 sounds through the grace note's span. Taking the grace note out of
    // measure 0 must not cut this note short or lose its tie.
    bool heldOver = false;
    for (const SWrittenChord& c : pass.FindMeasure(track, 0)->written.chords)
        for (const SWrittenHead& h : c.heads) heldOver = heldOver || (h.pitch == 48 && h.tiedToNextMeasure);
    EXPECT_TRUE(heldOver) << "the held note stays tied over the barline";
    // Collects the small chords of a measure as pairs of position and first pitch. Positions count
    // from the measure's own start, so a chord before the barline is negative: 1890 - 1920 = -30.
    auto graceChords = [&](int measure) {
        std::vector<std::pair<LONG, int>> out;
        for (const SWrittenChord& c : pass.FindMeasure(track, measure)->written.chords)
            if (c.IsSmall()) out.push_back({c.position, c.heads.at(0).pitch});
        return out;
    };
    EXPECT_TRUE(graceChords(0).empty());
    EXPECT_EQ(graceChords(1), (std::vector<std::pair<LONG, int>>{{-30, 67}}));

    // Only the first measure's notes change; the second shows them anew.
    grace->SetPitch(nullptr, 69);
    ASSERT_TRUE(Dirty(0));
    ASSERT_FALSE(Dirty(1));
    // Two measures are engraved though only measure 0 is dirty: the pass adds measure 1 because
    // its grace chord is taken from measure 0.
    EXPECT_EQ(Run(0, 3).engraved, 2);
    EXPECT_EQ(graceChords(1), (std::vector<std::pair<LONG, int>>{{-30, 69}}));
}

namespace {

// The pass's results of one track, in the open.
struct ResultsProbe : CMeasureEngravingPass {
    using Results = STrackResults;
};

}  // namespace

// A track's results are kept as runs of one result: setting a measure in a
// run splits it, an equal neighbour joins it again, and letting go of the
// measures before one or adding some before the first keeps the rest in
// place; a plain slot per measure is the model.
TEST(EngravedResultRuns, EveryChangeReadsAsASlotPerMeasure) {
    // Kind 0 is a null pointer, a measure without a result. Kinds 1 to 3 are separate objects, so
    // a lookup can be checked by comparing pointers.
    std::vector<CMeasureEngravingPass::CSharedEngravedMeasure> kinds(1);
    for (int k = 1; k <= 3; ++k) {
        auto m = std::make_shared<SEngravedMeasure>();
        m->written.index = k;
        kinds.push_back(std::move(m));
    }
    // One operation out of three: Set when set is 0 or more, Extend when set is -1 and kind is 0,
    // and StartAt when both are negative.
    struct Step {
        const char* what;
        int set;  // -1 none
        int kind;
        int start;  // StartAt when set < 0 and kind < 0
    };
    // The steps build on one another, so a step put in, moved or dropped changes what the later
    // ones test. For example, measures 3 to 5 form one run of kind 1 when measure 4 becomes kind
    // 2, which splits it into three; setting measure 4 back joins them again.
    const std::vector<Step> steps = {
        {"extend", -1, 0, -1},
        {"first kind", 3, 1, 0},
        {"joins after", 4, 1, 0},
        {"joins again", 5, 1, 0},
        {"splits a run", 4, 2, 0},
        {"joins both", 4, 1, 0},
        {"run's start", 3, 3, 0},
        {"run's end", 5, 3, 0},
        {"past the end", 11, 2, 0},
        {"same again", 11, 2, 0},
        {"the gap", 7, 1, 0},
        {"before a run", 10, 2, 0},
        {"a run's last", 6, 2, 0},
        {"let go", -1, -1, 4},
        {"inside a run", -1, -1, 5},
        {"add before", -1, -1, 1},
        {"at the start", 1, 2, 0},
        {"alone, to the next", 7, 0, 0},
        {"alone, to the one before", 6, 3, 0},
        {"past all", -1, -1, 20},
        {"after a gap", 22, 3, 0},
    };
    // Results and model live through the whole table; each step changes both in the same way and
    // then compares them measure by measure.
    ResultsProbe::Results results;
    std::vector<int> model;  // kind by measure; -1 before `first`
    int first = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.set >= 0) {
            results.Set(step.set, kinds[size_t(step.kind)]);
            // Setting a measure past the end fills the gap with measures without a result: setting
            // 11 with nine measures present makes 9 and 10 kind 0.
            if (model.size() <= size_t(step.set)) model.resize(size_t(step.set) + 1, 0);
            model[size_t(step.set)] = step.kind;
        } else if (step.kind == 0) {
            results.Extend(9);
            if (model.size() < 9) model.resize(9, 0);
        } else {
            results.StartAt(step.start);
            if (model.size() < size_t(step.start)) model.resize(size_t(step.start), 0);
            // Measures let go become -1, which differs from 0: both read as null, but only kind 0
            // lies between first and end and counts towards the runs.
            for (int i = 0; i < step.start; ++i) model[size_t(i)] = -1;
            // When the start moves back, the measures gained have no result. Going from 5 to 1
            // turns measures 1 to 4 into kind 0; their earlier results do not come back.
            for (int i = step.start; i < first; ++i) model[size_t(i)] = 0;
            first = step.start;
        }
        ASSERT_EQ(results.first, first);
        // Starting past everything leaves an empty span with first and end equal, 20 and 20 in the
        // step that lets go of all measures.
        ASSERT_EQ(results.end, int(std::max(model.size(), size_t(first))));
        size_t runs = 0;
        // The lookups begin at -1 and go two past the end, since a measure outside the span must
        // read as null too.
        for (int i = -1; i < int(model.size()) + 2; ++i) {
            const int kind = i >= 0 && size_t(i) < model.size() ? model[size_t(i)] : -1;
            EXPECT_EQ(results.Find(i), kind > 0 ? kinds[size_t(kind)].get() : nullptr) << "measure " << i;
            // A run begins at the first kept measure or where the kind changes. The test for first
            // comes before the look at the measure before, which keeps the index from going below
            // 0 when first is 0.
            if (kind >= 0 && (i == first || model[size_t(i) - 1] != kind)) ++runs;
        }
        EXPECT_EQ(results.RunCount(), runs);
    }
}
