// A staff measure's own questions: its signs at the start, meter and key as
// shown, pitches of staff positions, positions of ticks, the chords that
// note entry finds or makes, and what its beams and barline add to the
// staff's outlines.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace layouttest {
namespace {

// A drawn object of a fixed outline, standing for a beam, tie or tuplet.
class FixtureOutline : public COndrel {
public:
    explicit FixtureOutline(CRect bounds) : m_bounds(bounds) {}
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = m_bounds; }
    CRect m_bounds;
};

// A barline of a given outline in system coordinates.
class TallBarline : public CVerticalObject {
public:
    // The object puts itself on the slice as it is built, so a test can write a bare `new
    // TallBarline(...)` and keep no pointer. The outline given is returned unchanged, whatever the
    // slice's own x is.
    TallBarline(CVerticalSlice* slice, CRect bounds) : m_bounds(bounds) { slice->PushVerticalObject(this); }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = m_bounds; }
    CRect m_bounds;
};

CSlice Ticks(LONG ticks) { return CSlice::FromTicks(ticks); }

// Two tracks of four measures are engraved but not laid out, so columns and cells exist while x
// positions are not yet settled. Tests that depend on x either set it by hand or call LayOut
// first.
class StaffMeasure : public ::testing::Test {
protected:
    StaffMeasure() : m_fx(2, 4) {}
    void SetUp() override { m_system = m_fx.Engrave(0, 4); }

    // `staff` counts from the first track staff, so 0 means the first track even when conductor
    // staves stand above it. The system begins at measure 0, and the reference holds only until
    // that measure is replaced.
    CMeasure& At(LONG measure, int staff = 0) {
        return *m_system->GetStaves()[size_t(staff) + FirstTrackStaff()]->GetMeasure(measure);
    }
    // Counts the conductor staves at the head of the list. If no track staff followed, the result
    // would be the list's size, which At must not use as an index.
    size_t FirstTrackStaff() const {
        size_t i = 0;
        while (i < m_system->GetStaves().size() && m_system->GetStaves()[i]->IsConductorStaff()) ++i;
        return i;
    }
    // Keys, clefs and transpositions belong to the song's measure, not to the drawn one. Changing
    // them here reaches the same measure that the drawn one reads from.
    CTrackMeasure& Written(LONG measure, int staff = 0) { return *At(measure, staff).GetTrackMeasureCached(); }
    // Adds a cell the way engraving would, making the column when the slice has none yet. Passing
    // a kind other than kStaffRowKind places the cell on a row off the staff. The pointer returned
    // serves for comparing or deleting the cell.
    FixtureCell* Sign(CMeasure& m, const CSlice& slice, LONG kind = kStaffRowKind) {
        CVerticalSlice* column = m.GetVerticalMeasure()->GetVerticalSlice(slice, true);
        return new FixtureCell(column, &m, kind, CRect(0, -64, 40, 64), false);
    }

    LayoutFixture m_fx;
    CSystem* m_system = nullptr;
    FakeLayoutDC m_dc;
};

TEST_F(StaffMeasure, StartSignsAreTheStaffRowCellsBeforeTheStart) {
    CMeasure& m = At(1);
    EXPECT_EQ(m.FindStartClef(), nullptr);
    EXPECT_EQ(m.FindKeySignature(), nullptr);
    EXPECT_EQ(m.FindMeter(), nullptr);

    // Look-alikes: a clef change before a note, a row above the staff at the clef's place.
    Sign(m, CSlice(480, kSliceDenominator, -10001));
    // The slice is exactly that of a start clef and only the row kind differs, so a search by
    // slice alone would wrongly find this cell.
    Sign(m, CSlice(kSliceBeforeStart, kOrderClef), 3);
    EXPECT_EQ(m.FindStartClef(), nullptr);

    FixtureCell* clef = Sign(m, CSlice(kSliceBeforeStart, kOrderClef));
    FixtureCell* key = Sign(m, CSlice(kSliceBeforeStart, kOrderKeySignature));
    FixtureCell* meter = Sign(m, CSlice(kSliceBeforeStart, kOrderMeter));
    EXPECT_EQ(m.FindStartClef(), clef);
    EXPECT_EQ(m.FindKeySignature(), key);
    EXPECT_EQ(m.FindMeter(), meter);
    EXPECT_EQ(At(2).FindStartClef(), nullptr) << "another measure's";
}

// The grouping 2+2+3 adds up to the seven eighths of the meter and is read back separately, as the
// alternate meter. Measure 1 lies before the change and must keep 4/4.
TEST_F(StaffMeasure, MeterAndItsGroupingComeFromTheConductor) {
    const CMeterDef sevenEighths(7, 8);
    CMeterDef grouping;
    grouping.SetFromText("2+2+3", 8);
    m_fx.Conductor()->GetMeasureAt(2)->SetMeterAndGrouping(nullptr, sevenEighths, grouping);
    // The columns were engraved in SetUp, before the meter changed, so the vertical measure is
    // given the new meter by hand.
    At(2).GetVerticalMeasure()->SetMeter(sevenEighths);

    EXPECT_EQ(At(2).GetMeter(), sevenEighths);
    EXPECT_EQ(At(2).GetAlternateMeter(), grouping);
    EXPECT_EQ(At(1).GetMeter(), CMeterDef(4, 4));
}

// The written key of two sharps, D major, sounds a tone lower as C major, without accidentals. The
// part's setting alone decides which of the two is shown; the track's measure stays the same
// throughout.
TEST_F(StaffMeasure, TheKeyShownFollowsThePartsConcertPitch) {
    // A B-flat instrument: it sounds a tone lower than written.
    m_fx.m_tracks[0]->SetTransposition(nullptr, -2);
    Written(1).SetKeySignature(nullptr, 2, kKeySharps, true);
    const CKeySigDef sounding = Written(1).GetSoundingKey();
    // If both keys were equal, the two display checks below could not tell the written key from
    // the sounding one.
    ASSERT_NE(sounding, CKeySigDef(2, kKeySharps));

    EXPECT_FALSE(At(1).ShowsConcertPitch());
    EXPECT_EQ(At(1).GetKeyForDisplay(), CKeySigDef(2, kKeySharps));
    m_fx.Part()->SetShowTransposedPitches(nullptr, 0);
    EXPECT_TRUE(At(1).ShowsConcertPitch());
    EXPECT_EQ(At(1).GetKeyForDisplay(), sounding);
}

// Staff positions count diatonic steps down from the top line at 0, so on the treble staff 4 is B
// and 8 is E on the bottom line. The accidental is applied to the plain letter, not added to what
// the key does: position 0 with a sharp gives 77 + 1 = 78 although the key already sharpens F.
TEST_F(StaffMeasure, PitchWithAnAccidentalReplacesTheKeys) {
    Written(1).SetKeySignature(nullptr, 2, kKeySharps, true);
    // Tick 1440 is the last quarter of the 4/4 measure, so the cases at tick 0 still read the
    // treble clef.
    Written(1).SetMidMeasureClef(Ticks(1440), kClefBass);

    struct Case {
        LONG tick, staffPosition, accidental, pitch;
    } cases[] = {
        {0, 0, 16, 77},    // the top line's F stays natural under F sharp
        {0, 0, 1, 78},     // sharp
        {0, 8, 2, 66},     // double sharp on E
        {0, 4, 4, 70},     // flat on B
        {0, 4, 5, 69},     // double flat
        {0, 4, 12, 70},    // courtesy flat
        {0, 3, 3, 72},     // natural C
        {0, 8, 41, 64},    // a drum-head shape counts as the natural
        {1440, 0, 1, 58},  // the bass clef's A sharp
        {0, 30, 16, 26},   // D four octaves below the top line's
    };
    // For position 30, 28 steps are four octaves, from 77 down to 29, and two more steps reach D
    // at 26.
    for (const Case& c : cases)
        EXPECT_EQ(At(1).GetPitchWithAccidental(Ticks(c.tick), c.staffPosition, c.accidental), c.pitch)
            << "tick " << c.tick << " position " << c.staffPosition << " accidental " << c.accidental;
    // Sixty steps up is more than eight octaves, past 77 + 96 = 173, so the result is cut to 127.
    // The same distance downwards falls below zero and is cut to 0.
    EXPECT_EQ(At(1).GetPitchWithAccidental(Ticks(0), -60, 2), 127) << "kept to MIDI pitches";
    EXPECT_EQ(At(1).GetPitchWithAccidental(Ticks(0), 60, 5), 0);
}

// Position 8 is the treble staff's E, 64. A shift of one octave would turn it into 52 or 76, so
// the second check shows that the pitch calculation applies no shift either.
TEST_F(StaffMeasure, WithoutSymbolsNoOctaveLineShifts) {
    EXPECT_EQ(At(1).GetOctaveShift(Ticks(0)), 0);
    EXPECT_EQ(At(1).GetPitchWithAccidental(Ticks(0), 8, 16), 64);
}

// The index is the number of letters below the top line's letter, with octaves dropped: E on the
// bottom line is eight steps down, and 8 modulo 7 is 1. The key chooses the spelling of a black
// key, so pitch 70 is A sharp (5) under sharps but B flat (4) under flats.
TEST_F(StaffMeasure, LetterIndexCountsDownFromTheTopLine) {
    Written(1).SetMidMeasureClef(Ticks(960), kClefBass);
    Written(1).SetKeySignature(nullptr, 2, kKeySharps, true);
    Written(2).SetKeySignature(nullptr, 2, kKeyFlats, true);
    Written(3).SetClef(nullptr, kClefPercussion);
    struct Case {
        LONG measure, tick, pitch, index;
    } cases[] = {
        {1, 0, 77, 0},    // F on the treble staff's top line
        {1, 0, 64, 1},    // E on its bottom line
        {1, 0, 60, 3},    // middle C below it
        {1, 0, 70, 5},    // A sharp under two sharps
        {2, 0, 70, 4},    // B flat under two flats
        {2, 0, 66, 6},    // G flat, not F sharp
        {2, 0, 64, 1},    // E natural, though the key flattens it
        {1, 960, 57, 0},  // the bass clef's top line
        {1, 960, 43, 1},  // G on its bottom line
        {3, 0, 64, 0},    // no letters on a percussion staff
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.measure).GetLetterIndex(c.pitch, Ticks(c.tick)), c.index)
            << "measure " << c.measure << " tick " << c.tick << " pitch " << c.pitch;
}

TEST_F(StaffMeasure, TicksAreLocatedInsideTheMeasure) {
    m_fx.LayOut();
    // The system is looked up again through the score because layout may have put the measure into
    // another system than the one m_system points to.
    auto* system = dynamic_cast<CSystem*>(m_fx.Score().FindSystemOfMeasure(1));
    ASSERT_NE(system, nullptr);
    CMeasure& m = *system->FindStaffOfTrack(m_fx.m_tracks[0])->GetMeasure(1);
    CVerticalMeasure& vm = *m.GetVerticalMeasure();
    const LONG start = m.GetTrackMeasureCached()->GetStartTick();
    // Measure 0 is four quarters of 480 ticks. LocateTick takes ticks counted from the start of
    // the song, while the slices used here count from the start of the measure.
    ASSERT_EQ(start, 1920);
    const LONG x480 = vm.GetVerticalSlice(Ticks(480), false)->GetX();
    const LONG x960 = vm.GetVerticalSlice(Ticks(960), false)->GetX();
    ASSERT_LT(x480, x960);

    EXPECT_EQ(m.LocateTick(start + 480), x480);
    // Tick 720 lies halfway between the columns at 480 and 960, so its x is interpolated to the
    // middle between them.
    EXPECT_EQ(m.LocateTick(start + 720), (x480 + x960) / 2);
    EXPECT_EQ(m.LocateTick(start - 100), m.LocateTick(start)) << "kept at the start";
    EXPECT_EQ(m.LocateTick(start + 5000), m.LocateTick(start + 1920)) << "kept at the end";

    LONG left = -1, right = -1;
    // A range that touches the measure is clipped to it and reported as true. One that ends before
    // the measure, starts after it or runs backwards gives false.
    EXPECT_TRUE(m.GetXOfTickRange(start + 480, start + 960, left, right));
    EXPECT_EQ(left, x480);
    EXPECT_EQ(right, x960);
    EXPECT_TRUE(m.GetXOfTickRange(start - 960, start + 480, left, right)) << "reaching in from before";
    EXPECT_EQ(left, m.LocateTick(start));
    EXPECT_EQ(right, x480);
    EXPECT_FALSE(m.GetXOfTickRange(0, start - 1, left, right)) << "wholly before";
    EXPECT_FALSE(m.GetXOfTickRange(start + 1921, start + 3000, left, right)) << "wholly after";
    EXPECT_FALSE(m.GetXOfTickRange(start + 960, start + 480, left, right)) << "reversed";
}

TEST_F(StaffMeasure, TheObjectNearestToASliceGivesItsX) {
    CMeasure& m = At(1);
    CVerticalMeasure& vm = *m.GetVerticalMeasure();
    LONG x = 0;
    // Nothing has been laid out, so the columns get distinct x values, 100 apart. Without them a
    // wrong choice of column could still return the expected number.
    for (CVerticalSlice* s : vm.GetSlices()) s->SetX(x += 100);
    vm.SetLeftRight(0, 600);
    const LONG x480 = vm.GetVerticalSlice(Ticks(480), false)->GetX();
    const LONG x960 = vm.GetVerticalSlice(Ticks(960), false)->GetX();
    const LONG barline = vm.GetVerticalSlice(CSlice(kSliceAfterEnd, kOrderEndBarline), false)->GetX();

    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, Ticks(480)), x480);
    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, Ticks(600)), x480);
    // Tick 720 is 240 ticks from both columns and the earlier one wins. One tick later the
    // distances are 241 and 239, so the choice moves to the column at 960.
    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, Ticks(720)), x480) << "the earlier of two as near";
    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, Ticks(721)), x960);
    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, CSlice(kSliceAfterEnd, kOrderEndBarline)), barline);
    // Positions before the start do not fall back on the nearest note column: a missing sign gives
    // 0.
    EXPECT_EQ(m.FindObjectNearSlice(&m_dc, CSlice(kSliceBeforeStart, kOrderMeter)), 0) << "no meter column";
    // A staff with nothing on its row takes the position's own x.
    CMeasure& empty = *m_system->GetStaves()[FirstTrackStaff()]->ReplaceMeasure(&At(2));
    EXPECT_EQ(empty.FindObjectNearSlice(&m_dc, Ticks(480)), empty.GetVerticalMeasure()->GetXOfPosition(Ticks(480)));
}

TEST_F(StaffMeasure, StaffBandStartsAtTheTopOfTheStaffContent) {
    CMeasure& m = At(1);
    m.GetVerticalMeasure()->SetLeftRight(500, 900);
    // The extent of 120 above the staff appears in the bounds as a top of -120, and the width is
    // 900 - 500 = 400. The band keeps that width but moves its origin to the top of the content,
    // so its top is 0.
    m.GetStaff()->SetExtents(120, 300);
    CRect bounds;
    m.GetBounds(bounds, &m_dc, 0, false);
    ASSERT_EQ(bounds, CRect(0, -120, 400, 300));
    EXPECT_EQ(m.GetStaffBand(&m_dc), CRect(0, 0, 400, 120 + 300 + m_dc.GetStaffHeight()));
}

TEST_F(StaffMeasure, ForcedContentKeepsAMeasureFromBeingEmpty) {
    // Engraved measures already hold notes, so a fresh one is put in the place of measure 1 to
    // start from nothing.
    CMeasure& m = *m_system->GetStaves()[FirstTrackStaff()]->ReplaceMeasure(&At(1));
    EXPECT_TRUE(m.IsEmpty());
    Sign(m, CSlice(kSliceBeforeStart, kOrderClef));
    Sign(m, CSlice(kSliceBeforeStart, kOrderKeySignature));
    Sign(m, Ticks(960), 3);
    EXPECT_FALSE(m.HasForcedContent()) << "start signs and rows off the staff";
    EXPECT_TRUE(m.IsEmpty());

    FixtureCell* change = Sign(m, CSlice(960, kSliceDenominator, -10001));
    EXPECT_TRUE(m.HasForcedContent()) << "a clef change";
    EXPECT_FALSE(m.IsEmpty());
    // Deleting the cell must also take it out of the measure's own records, otherwise the measure
    // would go on counting as filled.
    change->DeleteHierarchy(true, true, 0, 0);
    EXPECT_TRUE(m.IsEmpty());

    auto* text = new FixtureOutline(CRect(0, 0, 10, 10));
    m.AddFreeText(text);
    EXPECT_TRUE(m.HasForcedContent()) << "a free text";
    // Taking the text off hands it back to the test, which then deletes it. Deleting it first
    // would leave the measure holding a dead pointer.
    m.RemoveFreeText(text);
    delete text;
    EXPECT_FALSE(At(2).IsEmpty()) << "notes";
}

// A request that merely looks for a chord reports its absence as null. Once something would have
// to be made, the missing symbols are an error and the call throws, as filling with a measure rest
// does.
TEST_F(StaffMeasure, WithoutSymbolsNothingIsMade) {
    CMeasure& m = At(1);
    CMeasure::SChordRequest request;
    EXPECT_EQ(m.FindOrCreateChord(Ticks(0), request), nullptr);
    request.create = true;
    EXPECT_THROW(m.FindOrCreateChord(Ticks(0), request), COndrelException);
    EXPECT_THROW(m.FillWithMeasureRest(), COndrelException);
}

// The outlines are relative to the measure, whose left edge is at 1000, so the beam covers 1010 to
// 1210, the tie 1050 to 1120 and the tuplet 1000 to 1080. Where they overlap the larger extent
// counts: at 1050 the beam's 150 beats the tuplet's 30.
TEST_F(StaffMeasure, BeamsTiesAndTupletsWidenTheStaffRow) {
    CMeasure& m = At(1);
    m.GetVerticalMeasure()->SetLeftRight(1000, 1400);
    auto* beam = new FixtureOutline(CRect(10, -150, 200, -100));
    auto* tie = new FixtureOutline(CRect(50, 20, 120, 90));
    auto* tuplet = new FixtureOutline(CRect(0, -30, 80, 10));
    m.AddBeam(beam);
    m.AddTie(tie);
    m.AddTuplet(tuplet);
    // An empty outline has its corner at the measure's origin. The extents expected below are
    // those of the other three objects alone.
    m.AddBeam(new FixtureOutline(CRect()));

    CBlockRegion above, below;
    m.AddBeamsAndTuplets(&m_dc, above, below);
    EXPECT_EQ(above.GetExtentAt(1100), 150) << "the beam, at the measure's x in the system";
    EXPECT_EQ(above.GetExtentAt(1050), 150) << "over the tuplet";
    EXPECT_EQ(above.GetExtentAt(1005), 30) << "the tuplet";
    EXPECT_EQ(below.GetExtentAt(1060), 90) << "the tie";
    EXPECT_EQ(below.GetExtentAt(1005), 10);
    // The beam spans this x but ends at -100, above the top line, so it adds nothing below.
    EXPECT_EQ(below.GetExtentAt(1150), 0);
}

TEST_F(StaffMeasure, TheEndBarlineWidensOnlyTheFirstStaff) {
    CVerticalMeasure& vm = *At(1).GetVerticalMeasure();
    vm.SetLeftRight(1000, 1400);
    CVerticalSlice* column = vm.GetVerticalSlice(CSlice(kSliceAfterEnd, kOrderEndBarline), false);
    ASSERT_NE(column, nullptr);
    // With the measure at 1000 and the column at 390, the barline covers 1390 to 1402. That is why
    // 1395 is probed inside it and 1385 just before it.
    column->SetX(390);
    CStaff* first = At(1, 0).GetStaff();
    CStaff* second = At(1, 1).GetStaff();
    first->SetTopLine(200);
    second->SetTopLine(800);
    // Down through both staves, and a little above the first.
    new TallBarline(column, CRect(0, 180, 12, 1060));

    CBlockRegion above, below;
    At(1, 0).AddBeamsAndTuplets(&m_dc, above, below);
    // The barline starts at 180 and the first staff's top line is at 200, which leaves 20 above.
    // It runs on to 1060, but the part below is cut at the staff's height so that it does not push
    // the next staff away.
    EXPECT_EQ(above.GetExtentAt(1395), 20);
    EXPECT_EQ(below.GetExtentAt(1395), m_dc.GetStaffHeight()) << "only its part on the staff";
    EXPECT_EQ(below.GetExtentAt(1385), 0);

    CBlockRegion above2, below2;
    // The same barline also crosses the second staff, yet nothing is added there, since the first
    // staff has already accounted for it.
    At(1, 1).AddBeamsAndTuplets(&m_dc, above2, below2);
    EXPECT_TRUE(above2.IsEmpty());
    EXPECT_TRUE(below2.IsEmpty());
}

}  // namespace
}  // namespace layouttest
