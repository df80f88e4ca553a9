// Region edits and the engraved ornaments and spanning objects: which are
// copied with a region, when ornaments play their notes again, and how
// spanning objects follow inserted and removed measures.
#include <string>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSpanningObject.h"

namespace KE::test {
namespace {

// A measure is 1920 ticks and a beat 480, so L(2, 480) is tick 4320. The shifts and stretches
// expected below are counted in this measure.
const CMeterDef kFour(4, 4);

// An ornament over a span; its copies land where the region copy asks.
class SpanOrnament : public CTrackMeasureOrnament {
public:
    explicit SpanOrnament(CUndoManager* undo) : CTrackMeasureOrnament(undo) {}
    // The link belongs to the list of ornaments on a slice; OrnamentsAt follows it.
    CTrackMeasureOrnament* next = nullptr;
    CLocation start, end;
    int kind = 0;
    int generated = 0;
    // What PerformNotes answers. A copy takes it over, so a source set to false gives a copy that
    // cannot be performed.
    bool playable = true;
    int performed = 0;

    CTrackMeasureOrnament* GetNextOrnament() const override { return next; }
    void SetNextOrnament(CTrackMeasureOrnament* n) override { next = n; }
    void SetRegenerate(int) override {}
    void GetSpan(CLocation& s, CLocation& e, int& included) const override {
        s = start;
        e = end;
        included = 0;
    }
    int GetPositionCode(const CLocation&) const override { return 0; }
    int GetKind() const override { return kind; }
    int IsGeneratedFromOrnament() const override { return generated; }
    void CopyIntoTrack(CUndoManager* undo, CTrack* track, const CLocation& at, const CLocation& sourceEnd,
                       LONG shift) override {
        // Only the kind and the answer are taken over. The generated mark and the count of
        // performances start at 0, so a count of 1 on a copy comes from the paste alone.
        auto* copy = new SpanOrnament(undo);
        copy->kind = kind;
        copy->playable = playable;
        copy->start = at;
        CConductor* c = track->GetConductor();
        // The end is cut at the end of the source region, then carried over in ticks, so it lands
        // right even under other meters. An end at L(0, 960) is tick 960; a shift of 3840 makes it
        // 4800, which is L(2, 960).
        const CLocation last = end < sourceEnd ? end : sourceEnd;
        copy->end = c->GetLocationOfTick(c->GetTickOfLocation(last) + shift);
        // Attached last, when its span is already set, on a slice that is made if the destination
        // has none there.
        track->GetSliceAtLocation(at, undo, SliceCreation::MeasureAndSlice)->AddEngraveObject(undo, copy);
    }
    bool PerformNotes(CUndoManager*, CTrack*) override {
        // Counted before the answer is given, so a refused performance counts too.
        ++performed;
        return playable;
    }
};

// A slur-like object from its start slice to an end; it records what the edits ask of it.
class SpanLine : public CTrackMeasureSpanningObject {
public:
    explicit SpanLine(CUndoManager* undo) : CTrackMeasureSpanningObject(undo) {}
    CTrackMeasureSpanningObject *next = nullptr, *prev = nullptr;
    // Only the offset within the measure is kept. The measure comes from whichever one holds the
    // line, so the start follows when that measure moves.
    CSlice at;
    CLocation end;
    // A running sum over calls, negative when shrinking. StretchBy leaves the end untouched, so a
    // test that needs a new end sets it by hand.
    LONG stretched = 0;
    int adjusted = 0;
    // Points to the list of the test. Left null, a request to copy is passed over without a
    // record.
    std::vector<std::pair<CTrack*, LONG>>* copies = nullptr;

    CTrackMeasureSpanningObject* GetNextInMeasure() const override { return next; }
    void SetNextInMeasure(CTrackMeasureSpanningObject* n) override { next = n; }
    CTrackMeasureSpanningObject* GetPrevInMeasure() const override { return prev; }
    void SetPrevInMeasure(CTrackMeasureSpanningObject* p) override { prev = p; }
    CSlice GetStartSlice() const override { return at; }
    int GetVerticalValue() const override { return 0; }
    bool GetEndLocation(CLocation& e) const override {
        e = end;
        return true;
    }
    void CopyIntoTrack(CUndoManager*, CTrack* track, LONG shift) override {
        // No object is made; the tick where the copy would start is noted. A line at L(0, 480)
        // with a shift of 3840 records 4320.
        const LONG tick = GetConductor()->GetTickOfLocation(CLocation(GetTrackMeasure()->GetIndex(), at));
        if (copies) copies->emplace_back(track, tick + shift);
    }
    void StretchBy(CUndoManager*, LONG ticks) override { stretched += ticks; }
    void AdjustToEdit(CUndoManager*, const CLocation&, const CLocation&, LONG) override { ++adjusted; }
};

class EngravedObjectsTest : public EditFixture {
protected:
    // The pointer is handed back so a test can change the ornament after it is attached and read
    // its counts after the edit.
    SpanOrnament* Ornament(CTrack* track, const CLocation& at, const CLocation& end) {
        auto* o = new SpanOrnament(nullptr);
        o->start = at;
        o->end = end;
        track->GetSliceAtLocation(at, nullptr, SliceCreation::MeasureAndSlice)->AddEngraveObject(nullptr, o);
        return o;
    }
    SpanLine* Line(CTrack* track, const CLocation& at, const CLocation& end) {
        auto* o = new SpanLine(nullptr);
        o->at = at.m_slice;
        o->end = end;
        o->copies = &copies;
        // Lines hang on the measure, ornaments on a slice, so no slice is made at the start of a
        // line.
        track->GetMeasure(at.m_measure, nullptr, CreateMissing::Yes)->AddEngraveObject(nullptr, o);
        return o;
    }
    static std::vector<SpanOrnament*> OrnamentsAt(CTrack* track, const CLocation& at) {
        std::vector<SpanOrnament*> out;
        CTrackMeasureSlice* s = track->GetSliceAtLocation(at, nullptr, SliceCreation::None);
        // Nothing is created by looking: a place without a slice gives an empty list. The cast
        // holds because these tests add no other class of ornament.
        for (CTrackMeasureOrnament* o = s ? s->GetFirstOrnament() : nullptr; o; o = o->GetNextOrnament())
            out.push_back(static_cast<SpanOrnament*>(o));
        return out;
    }
    // Shared by the lines made through Line, in the order in which they are asked to copy.
    std::vector<std::pair<CTrack*, LONG>> copies;
};

// Measure 0 is pasted onto measure 2, a shift of 3840 ticks. The region runs from its start up to,
// but not including, its end, on both sides.
TEST_F(EngravedObjectsTest, ACopiedRegionTakesItsOrnamentsAndTheirNotesArePlayedAgain) {
    AddMeasures(6, kFour);
    CTrack* source = AddTrack("Source");
    CTrack* destination = AddTrack("Destination");
    AddNote(source, 480, 960, 60);
    AddNote(source, 1920, 2400, 62);
    SpanOrnament* trill = Ornament(source, L(0, 480), L(0, 960));
    // Sits at the same place as the trill but is marked as generated, so it must be left out of
    // the copy.
    Ornament(source, L(0, 480), L(0, 960))->generated = 1;
    // Starts at the region's end: stays behind.
    Ornament(source, L(1, 0), L(1, 480));
    // Already in the destination: inside the pasted region its notes are made
    // again, unless its kind makes none; what an earlier performance made goes.
    SpanOrnament* inRegion = Ornament(destination, L(2, 1440), L(2, 1920));
    SpanOrnament* silent = Ornament(destination, L(2, 1440), L(2, 1920));
    // Differs from the ornament before it in kind alone, so its count of 0 below can only come
    // from the kind.
    silent->kind = 12;
    // Starts exactly where the pasted region ends, so it checks that the boundary itself is
    // outside.
    SpanOrnament* outside = Ornament(destination, L(3, 0), L(3, 480));
    Ornament(destination, L(2, 0), L(2, 480))->generated = 1;

    SCopyRegionOptions options;
    destination->CopyRegion(nullptr, nullptr, source, options, L(0, 0), L(1, 0), L(2, 0));

    const std::vector<SpanOrnament*> copied = OrnamentsAt(destination, L(2, 480));
    // One and not two: the generated ornament of the source did not come along.
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0]->start, L(2, 480));
    EXPECT_EQ(copied[0]->end, L(2, 960));
    EXPECT_EQ(copied[0]->performed, 1);
    // The generated ornament that stood in the destination has been removed by the paste.
    EXPECT_TRUE(OrnamentsAt(destination, L(2, 0)).empty());
    EXPECT_EQ(inRegion->performed, 1);
    EXPECT_EQ(silent->performed, 0);
    EXPECT_EQ(outside->performed, 0);
    EXPECT_EQ(trill->performed, 0) << "the source plays as before";
    // Both are still there, the generated one included, so the clearing touches the destination
    // only.
    EXPECT_EQ(OrnamentsAt(source, L(0, 480)).size(), 2u);
}

TEST_F(EngravedObjectsTest, AnOrnamentWhoseNotesCannotBeTiedRefusesTheCopy) {
    AddMeasures(4, kFour);
    CTrack* source = AddTrack("Source");
    CTrack* destination = AddTrack("Destination");
    AddNote(source, 0, 480, 60);
    // The refusal is set on the source but takes effect on the copy, which inherits it and is then
    // asked to perform.
    Ornament(source, L(0, 0), L(0, 480))->playable = false;
    SCopyRegionOptions options;
    try {
        destination->CopyRegion(nullptr, nullptr, source, options, L(0, 0), L(1, 0), L(2, 0));
        FAIL() << "the copy went through";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 13282);
        // The text counts measures and beats from one and names the place in the destination: L(2,
        // 0) reads as measure 3 beat 1.
        EXPECT_EQ(e.GetMessage(), "Cannot tie notes for ornament at measure 3 beat 1 tick 0");
    }
}

TEST_F(EngravedObjectsTest, SpanningObjectsWhollyInTheRegionAreCopiedWithTheShift) {
    AddMeasures(6, kFour);
    CTrack* source = AddTrack("Source");
    CTrack* destination = AddTrack("Destination");
    Line(source, L(0, 0), L(0, 960));
    Line(source, L(0, 480), L(1, 0));    // ends at the region's end: copied
    Line(source, L(0, 960), L(1, 480));  // ends after it: stays
    Line(source, L(1, 0), L(1, 480));    // starts at the end: stays
    // The region covers ticks 0 to 1920. A line must start before the end, but may stop exactly on
    // it.
    destination->CopyEngravedSpanningObjects(nullptr, source, L(0, 0), L(1, 0), 3840, 0);
    // Order is part of the comparison: the line at 480 is asked before the one at 0, although it
    // was added after it.
    EXPECT_EQ(copies, (std::vector<std::pair<CTrack*, LONG>>{{destination, 3840 + 480}, {destination, 3840}}));
    // The list grows across calls, so it is emptied before the second copy.
    copies.clear();
    // Objects starting at the skip offset within their measure stay behind.
    destination->CopyEngravedSpanningObjects(nullptr, source, L(0, 0), L(1, 0), 3840, 480);
    // With a skip offset of 480 the line at L(0, 480) drops out and only the one at 0 is left, at
    // 3840.
    EXPECT_EQ(copies, (std::vector<std::pair<CTrack*, LONG>>{{destination, 3840}}));
}

TEST_F(EngravedObjectsTest, SpanningObjectsReachingPastInsertedOrRemovedMeasuresStretch) {
    AddMeasures(6, kFour);
    CTrack* track = AddTrack("Piano");
    SpanLine* across = Line(track, L(0, 0), L(3, 480));
    SpanLine* inside = Line(track, L(1, 0), L(1, 960));
    // Ends exactly where the new measure goes in, which does not count as reaching past it.
    SpanLine* toBarline = Line(track, L(1, 480), L(2, 0));
    SpanLine* later = Line(track, L(3, 0), L(4, 0));

    // One measure goes in before measure 2, so the line from measure 0 to measure 3 has to grow by
    // 1920.
    track->InsertMeasures(nullptr, 2, 1, false, nullptr);
    EXPECT_EQ(across->stretched, 1920);
    EXPECT_EQ(inside->stretched, 0);
    EXPECT_EQ(toBarline->stretched, 0);
    EXPECT_EQ(later->stretched, 0) << "it moves with its measure";

    across->stretched = 0;
    // Same insertion with the fourth argument true, which leaves the lines alone.
    track->InsertMeasures(nullptr, 2, 1, true, nullptr);
    EXPECT_EQ(across->stretched, 0) << "kept as they are when asked";

    // Removing measures 1 and 2: only an object of an earlier measure that reaches into them shrinks.
    across->end = L(4, 0);
    // Two measures of 1920 go, so the line that ended at L(4, 0) loses 3840.
    track->RemoveMeasures(nullptr, 1, 2, false);
    EXPECT_EQ(across->stretched, -3840);
}

TEST_F(EngravedObjectsTest, ClearingARegionLetsEverySpanningObjectFollow) {
    AddMeasures(4, kFour);
    CTrack* track = AddTrack("Piano");
    SpanLine* a = Line(track, L(0, 0), L(0, 960));
    SpanLine* b = Line(track, L(2, 0), L(3, 0));
    // One line ends before the cleared measure and the other starts right at its end. Neither lies
    // inside, yet each is asked exactly once and may decide for itself.
    track->ClearRegion(nullptr, nullptr, L(1, 0), L(2, 0), true);
    EXPECT_EQ(a->adjusted, 1);
    EXPECT_EQ(b->adjusted, 1);
}

}  // namespace
}  // namespace KE::test
