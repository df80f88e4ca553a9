// Adjustment barlines and re-barlining.
#include "EditFixture.h"

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/RebarlinePlan.h"
#include "scrivel/song/Track.h"

namespace KE::test {
namespace {

// Checks how adjustment barlines placed on the old layout turn into a new one. BuildRebarlinePlan
// turns the marks into entries, ComputeNewTicks gives these their new ticks, and MapTick
// interpolates between entries. Rebarline applies the change to meters, tempi, notes and marks in
// one undo step. Some tests stop at the plan, while others run the whole edit and read the song
// back.
const CMeterDef kFour(4, 4);
const CMeterDef kThree(3, 4);

class RebarliningTest : public EditFixture {
protected:
    EditTranscriber transcriber;

    // The new mark attaches itself to the measure, where Marks finds it, so callers may ignore the
    // returned pointer.
    CEngraveAdjustmentBarline* Mark(int measure, LONG at, int active, int tapped = 0) {
        return new CEngraveAdjustmentBarline(nullptr, Conductor()->GetMeasureAt(measure), T(at), active, tapped);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> Tempi() {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (CMidiEvent* e = Conductor()->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsTempo()) out.emplace_back(e->GetTick(), static_cast<CEventTempo*>(e)->GetTempo());
        return out;
    }
    std::vector<CLocation> Marks() {
        std::vector<CLocation> out;
        for (int i = 0; i < Conductor()->GetMeasureCount(); ++i)
            for (auto* b = Conductor()->GetMeasureAt(i)->GetFirstAdjustmentBarline(); b; b = b->GetNext())
                out.push_back(b->GetLocation());
        return out;
    }
};

TEST_F(RebarliningTest, TwoOldMeasuresBetweenMarksBecomeOneAtTheTempoThatKeepsTheirDuration) {
    AddMeasures(4, kFour);
    CTrack* piano = AddTrack("Piano");
    AddNote(piano, 0, 960, 60);
    AddNote(piano, 1920, 2880, 62);
    AddNote(piano, 3840, 4800, 64);
    AddNote(piano, 5760, 6720, 65);
    // 500000 microseconds per quarter. The 3840 old ticks between the marks last 4 seconds, and to
    // keep that in 1920 ticks the tempo value has to double to 1000000.
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 0, 500000, true);
    Mark(0, 0, 1);
    Mark(2, 0, 1);

    CRebarlinePlan plan;
    ASSERT_TRUE(Conductor()->BuildRebarlinePlan(plan));
    // Has to run before newTick is read below.
    plan.ComputeNewTicks();
    ASSERT_EQ(plan.GetCount(), 3) << "the measure after the last mark adds one";
    EXPECT_EQ(plan.Entries()[0].oldTick, 0);
    EXPECT_EQ(plan.Entries()[1].oldTick, 3840);
    EXPECT_EQ(plan.Entries()[2].oldTick, 5760);
    EXPECT_EQ(plan.Entries()[0].newTick, 0);
    EXPECT_EQ(plan.Entries()[1].newTick, 1920);
    EXPECT_EQ(plan.Entries()[2].newTick, 3840);

    Begin("Do Barline Adjustments");
    Conductor()->Rebarline(Undo(), transcriber, false);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Meters(), (std::vector<std::string>{"4/4", "4/4", "4/4"}));
    EXPECT_EQ(Tempi(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1000000}, {1920, 500000}}));
    std::vector<std::int32_t> attacks;
    for (const PlayedNote& n : Played()) attacks.push_back(n.on);
    // The second note, at 1920, lies halfway between the marks and lands at 960, half of the new
    // measure. The last moves from 5760 to 3840.
    EXPECT_EQ(attacks, (std::vector<std::int32_t>{0, 960, 1920, 3840}));
    // Besides the two moved marks, the measure after them now has one of its own.
    EXPECT_EQ(Marks(), (std::vector<CLocation>{L(0, 0), L(1, 0), L(2, 0)}));
    ExpectSound("after re-barlining");
    const auto bytes = FileBytes();
    // The marks now describe the new layout: running it again keeps it.
    Begin("Do Barline Adjustments");
    Conductor()->Rebarline(Undo(), transcriber, false);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Meters(), (std::vector<std::string>{"4/4", "4/4", "4/4"}));
    EXPECT_EQ(Tempi(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1000000}, {1920, 500000}}));
}

TEST_F(RebarliningTest, InactiveMarksCountBeatsUntilAMeasureIsFull) {
    AddMeasures(3, kFour);
    // The active mark sets 3/4, so three beats fill a measure. The inactive marks at 500 and 1000
    // become beats two and three, and the one at 1500 starts the next measure.
    Mark(0, 0, 1)->SetMeters(nullptr, kThree, kThree.GetDefaultBeatGrouping());
    Mark(0, 500, 0);
    Mark(0, 1000, 0);
    Mark(0, 1500, 0);
    CRebarlinePlan plan;
    ASSERT_TRUE(Conductor()->BuildRebarlinePlan(plan));
    std::vector<CLocation> where;
    std::vector<int> starts;
    for (const SRebarlineEntry& e : plan.Entries()) {
        where.push_back(e.newLocation);
        starts.push_back(e.startsMeasure);
    }
    // Measure 1 starts within a beat of the last mark (1920 - 1500 < 480) and adds nothing.
    EXPECT_EQ(where, (std::vector<CLocation>{L(0, 0), L(0, 480), L(0, 960), L(1, 0), L(2, 0)}));
    EXPECT_EQ(starts, (std::vector<int>{1, 0, 0, 1, 1}));
}

TEST_F(RebarliningTest, AMeasureAfterTheLastMarkCountsFromABeatAfterIt) {
    for (LONG gap : {479, 480}) {
        SCOPED_TRACE(gap);
        CSong other(nullptr, nullptr, nullptr, 0);
        CConductor* conductor = other.GetConductor();
        conductor->AddMeasures(nullptr, kFour, kFour.GetDefaultBeatGrouping(), 2, FinalBarline::Stays);
        // With a gap of 479 the mark is at 1441 and measure 1 starts less than a beat later, so
        // only the mark has an entry. At 480 the measure adds its own.
        new CEngraveAdjustmentBarline(nullptr, conductor->GetMeasureAt(0), T(1920 - gap), 1, 0);
        CRebarlinePlan plan;
        ASSERT_TRUE(conductor->BuildRebarlinePlan(plan));
        EXPECT_EQ(plan.GetCount(), gap < 480 ? 1 : 2);
    }
}

TEST_F(RebarliningTest, TappedOnlyWithoutTappedMarksOnlyDropsTheMarks) {
    AddMeasures(3, kFour);
    CTrack* piano = AddTrack("Piano");
    AddNote(piano, 480, 960, 60);
    const auto before = Played();
    // Neither mark is tapped, so with the tapped-only argument true there is nothing to re-bar
    // from, and meters and notes stay as they were.
    Mark(1, 0, 1);
    Mark(2, 960, 0);
    Begin("Do Barline Adjustments");
    Conductor()->Rebarline(Undo(), transcriber, true);
    ASSERT_EQ(End(), 1);
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(Meters(), (std::vector<std::string>{"4/4", "4/4", "4/4"}));
    EXPECT_EQ(Played(), before);
}

TEST_F(RebarliningTest, MappingTicks) {
    CRebarlinePlan one;
    one.Entries().push_back(SRebarlineEntry{L(0, 0), 960, 100, 1, kFour});
    // The mapping carries the position from one MapTick call to the next, and the calls here pass
    // ascending ticks. A lone entry gives no ratio, so each tick maps to its new tick, 100.
    SRebarlineMapping mapping = one.StartMapping();
    EXPECT_EQ(one.MapTick(0, mapping), 100);
    EXPECT_EQ(one.MapTick(99999, mapping), 100);

    // Two entries at one old tick leave an empty segment that maps without dividing by zero.
    CRebarlinePlan plan;
    plan.Entries() = {{L(0, 0), 0, 0, 1, kFour},
                      {L(1, 0), 1920, 960, 1, kFour},
                      {L(2, 0), 1920, 1920, 1, kFour},
                      {L(3, 0), 3840, 3840, 1, kFour}};
    // A fresh mapping is needed because the earlier one was started on another plan.
    mapping = plan.StartMapping();
    EXPECT_EQ(plan.MapTick(-480, mapping), -240) << "before the plan: the first segment's ratio";
    // The first segment squeezes 1920 old ticks into 960, so 960 becomes 480.
    EXPECT_EQ(plan.MapTick(960, mapping), 480);
    // Where two entries share an old tick, the first one's new tick is used.
    EXPECT_EQ(plan.MapTick(1920, mapping), 960);
    // Past the empty segment the ratio is one, counted from the second entry at 1920.
    EXPECT_EQ(plan.MapTick(2880, mapping), 2880);
    EXPECT_EQ(plan.MapTick(4800, mapping), 4800) << "after the plan: the last segment's ratio";
    int index = 1;
    // The search starts at the given index and moves it on to the entry found, from 1 to 2.
    EXPECT_EQ(plan.FindEntryAt(index, L(2, 0)), &plan.Entries()[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(plan.GetLastMeasureIndex(), 3);
}

TEST_F(RebarliningTest, AMappedTempoBeforeTheStartGoesToTickZeroScaled) {
    AddMeasures(2, kFour);
    new CEventTempo(nullptr, Conductor()->GetEventStream(), 0, 600000, true);
    // The plan starts at the mark, old tick 960, so the tempo at 0 lies before it and must not end
    // up at a negative tick.
    Mark(0, 960, 1);
    Begin("Do Barline Adjustments");
    Conductor()->Rebarline(Undo(), transcriber, false);
    ASSERT_EQ(End(), 1);
    ASSERT_FALSE(Tempi().empty());
    EXPECT_EQ(Tempi().front().first, 0);
}

TEST_F(RebarliningTest, ResettingMarksPutsOneActiveMarkAtEveryMeasureStart) {
    AddMeasures({kFour, kThree});
    // This inactive mark is not at a measure start, so the reset has to remove it as well as add
    // the new ones.
    Mark(0, 480, 0);
    Begin("Set Adjustment Barlines to Current");
    Conductor()->ResetAdjustmentBarlines(Undo());
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(Marks(), (std::vector<CLocation>{L(0, 0), L(1, 0)}));
    CEngraveAdjustmentBarline* second = Conductor()->GetMeasureAt(1)->GetFirstAdjustmentBarline();
    EXPECT_TRUE(second->IsActive());
    // The new mark takes its meter from its own measure, 3/4, not from the one before.
    EXPECT_EQ(second->GetMeter(), kThree);
    CLocation first;
    ASSERT_TRUE(Conductor()->GetFirstAdjustmentBarlineLocation(first, true));
    EXPECT_EQ(first, L(0, 0));
}

}  // namespace
}  // namespace KE::test
