// What a time column finds and makes of the drawn symbols: chord cells,
// chords and rests of a staff measure, objects matching a filter, and the
// barlines at a measure's ends.
#include <gtest/gtest.h>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace symboltest {
namespace {

// Each test gets a fresh scene of two staves and two measures, engraved into one system but never
// laid out, so the columns hold only what the test puts there.
class SliceContent : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSymbolsLayer();
        m_system = m_scene.Engrave(0, 2);
    }
    CVerticalMeasure* Vertical(LONG measure) const { return m_system->GetVerticalMeasure(measure); }
    // Passes true so that a column can be named before any symbol stands in it; the first test
    // relies on this to start from an empty one.
    CVerticalSlice* Column(LONG measure, const CSlice& at) const {
        return Vertical(measure)->GetVerticalSlice(at, true);
    }

    // Two staves and two measures are the least that give a second track in the same column and a
    // neighbour to cross into.
    SymbolScene m_scene{2, 2};
    CSystem* m_system = nullptr;
};

// The steps build on each other: the chord must land in the cell made first, and the counts at the
// end cover every call before them.
TEST_F(SliceContent, FindsOrMakesCellsChordsAndRestsOfAStaffMeasure) {
    CVerticalSlice* slice = Column(0, CSlice::FromTicks(480));
    CMeasure& first = *m_scene.Measure(0, 0);
    CMeasure& second = *m_scene.Measure(0, 1);

    // Without create nothing is made.
    EXPECT_EQ(slice->FindOrCreateChordCell(first, false), nullptr);
    EXPECT_EQ(slice->FindOrCreateChord(first, kVoiceUpper, false), nullptr);
    EXPECT_EQ(slice->FindOrCreateRest(first, kVoiceUpper, false), nullptr);
    // A lookup that left an empty cell behind would show here, so this check has to stay before
    // the first creating call.
    EXPECT_EQ(slice->GetFirstObject(), nullptr);

    CChordCell* cell = slice->FindOrCreateChordCell(first, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetMeasure(), &first);
    EXPECT_EQ(cell->GetVerticalSlice(), slice);
    EXPECT_EQ(slice->FindOrCreateChordCell(first, true), cell);
    // Cells are kept apart by staff measure, so the second staff gets its own cell in the same
    // column.
    CChordCell* other = slice->FindOrCreateChordCell(second, true);
    EXPECT_NE(other, cell);
    EXPECT_EQ(other->GetMeasure(), &second);

    // The chord goes into the cell already made rather than a new one, and asking again gives the
    // same chord, so a voice never gets two.
    CChord* chord = slice->FindOrCreateChord(first, kVoiceUpper, true);
    ASSERT_NE(chord, nullptr);
    EXPECT_FALSE(chord->IsRest());
    EXPECT_EQ(chord->m_voice, kVoiceUpper);
    EXPECT_EQ(chord->GetChordCell(), cell);
    EXPECT_EQ(slice->FindOrCreateChord(first, kVoiceUpper, true), chord);

    // A voice that holds a chord has no rest, and gets none.
    EXPECT_EQ(slice->FindOrCreateRest(first, kVoiceUpper, false), nullptr);
    // The refused call must also leave the cell as it was, with the upper voice's chord alone in
    // it.
    EXPECT_THROW(slice->FindOrCreateRest(first, kVoiceUpper, true), COndrelException);
    EXPECT_EQ(cell->GetChords().size(), 1u);

    CRest* rest = slice->FindOrCreateRest(first, kVoiceLower, true);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->m_voice, kVoiceLower);
    EXPECT_EQ(slice->FindOrCreateRest(first, kVoiceLower, true), rest);
    // A rest is the voice's chord too.
    EXPECT_EQ(slice->FindOrCreateChord(first, kVoiceLower, true), rest);
    // The upper chord and the lower rest make two; the repeated calls added nothing. The other
    // cell stays empty because no chord or rest was asked for in the second staff.
    EXPECT_EQ(cell->GetChords().size(), 2u);
    EXPECT_EQ(other->GetChords().size(), 0u);
}

// The staff measure belongs to measure 1 and the column to measure 0. Looking finds nothing,
// creating throws, and neither leaves an object in the column.
TEST_F(SliceContent, MakesNoCellForAStaffMeasureOfAnotherColumn) {
    CVerticalSlice* slice = Column(0, CSlice::FromTicks(0));
    CMeasure& later = *m_scene.Measure(1, 0);
    EXPECT_EQ(slice->FindOrCreateChordCell(later, false), nullptr);
    EXPECT_THROW(slice->FindOrCreateChordCell(later, true), COndrelException);
    EXPECT_EQ(slice->GetFirstObject(), nullptr);
}

// Three columns are set up: one with a chord on the first staff and a rest on the second, one with
// a meter on the first staff, and one with a barline.
TEST_F(SliceContent, MatchesObjectsByKindAndTrack) {
    m_scene.AddChord(0, 0, 0, kVoiceSingle, {{60, 6}}, 0);
    m_scene.AddRest(0, 1, 0, kVoiceSingle, 0);
    m_scene.AddMeter(0, CMeterDef(4, 4));
    // The barline is made on the whole vertical measure, not on a staff, which is why a track in
    // the filter does not rule it out.
    new CBarline(Vertical(0), CSlice(kSliceAfterEnd, kOrderEndBarline), nullptr);
    CVerticalSlice* notes = Column(0, CSlice::FromTicks(0));
    CVerticalSlice* meter = Column(0, CSlice(kSliceBeforeStart, kOrderMeter));
    CVerticalSlice* barline = Column(0, CSlice(kSliceAfterEnd, kOrderEndBarline));
    CTrack* first = m_scene.m_tracks[0];
    CTrack* second = m_scene.m_tracks[1];

    struct Case {
        const char* name;
        // The first four values ask for notes, rests, other cells and barlines, in that order; the
        // last limits the match to one track, and null takes them all.
        CSliceObjectFilter filter;
        bool notes, meter, barline;
    };
    // Kind and track must be met by the same object. The notes column holds a chord and also has
    // something on the second staff, yet notes of the second staff do not match, since only a rest
    // stands there.
    const Case cases[] = {
        {"nothing asked", {}, false, false, false},
        {"notes", {true, false, false, false, nullptr}, true, false, false},
        {"notes of the staff with the rest", {true, false, false, false, second}, false, false, false},
        {"rests of that staff", {false, true, false, false, second}, true, false, false},
        {"rests of the staff with the chord", {false, true, false, false, first}, false, false, false},
        {"other cells", {false, false, true, false, nullptr}, false, true, false},
        {"other cells of a staff without one", {false, false, true, false, second}, false, false, false},
        {"barlines, whatever the track", {false, false, false, true, second}, false, false, true},
        {"everything", {true, true, true, true, nullptr}, true, true, true},
    };
    // Every filter is put to all three columns, so a match in the wrong column fails as well as a
    // missing one.
    for (const Case& c : cases) {
        EXPECT_EQ(notes->HasMatchingObject(c.filter), c.notes) << c.name;
        EXPECT_EQ(meter->HasMatchingObject(c.filter), c.meter) << c.name;
        EXPECT_EQ(barline->HasMatchingObject(c.filter), c.barline) << c.name;
    }
}

// Moving on to the next note or rest: columns of other objects are passed over.
TEST_F(SliceContent, FindsTheNextAndPreviousNoteOrRestAcrossMeasures) {
    // The chord and the rest stand on different staves, and the null track in the filter lets the
    // search find both. The barline ending measure 0 and the meter opening measure 1 lie between
    // them.
    m_scene.AddChord(0, 0, 960, kVoiceSingle, {{60, 6}}, 0);
    m_scene.AddMeter(1, CMeterDef(4, 4));
    m_scene.AddRest(1, 1, 480, kVoiceSingle, 0);
    new CBarline(Vertical(0), CSlice(kSliceAfterEnd, kOrderEndBarline), nullptr);
    CSliceSearch search;
    search.across = search.realOnly = search.includeEqual = true;
    search.filter = CSliceObjectFilter{true, true, false, false, nullptr};

    // Tick 961 is just past the chord, so measure 0 has only its barline left. The search goes on
    // into measure 1, passes the meter and stops at the rest.
    CVerticalSlice* next = Vertical(0)->FindSliceFrom(CSlice::FromTicks(961), search);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetVerticalMeasure(), Vertical(1));
    EXPECT_EQ(next->GetPosition(), CSlice::FromTicks(480));
    // Starting exactly on the chord returns the chord's own column, because includeEqual is set.
    EXPECT_EQ(Vertical(0)->FindSliceFrom(CSlice::FromTicks(960), search), Column(0, CSlice::FromTicks(960)));

    // The same way back: from one tick before the rest, over the meter and the barline, to the
    // chord at 960.
    CVerticalSlice* previous = Vertical(1)->FindSliceBackFrom(CSlice::FromTicks(479), search);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetVerticalMeasure(), Vertical(0));
    EXPECT_EQ(previous->GetPosition(), CSlice::FromTicks(960));
}

TEST_F(SliceContent, FindsTheBarlinesAMeasureStartsAndEndsAt) {
    const CSlice start(kSliceBeforeStart, kOrderStartBarline);
    const CSlice end(kSliceAfterEnd, kOrderEndBarline);
    // Only measure 0 gets a barline at its start, so measure 1 has to take its start from
    // elsewhere.
    auto* systemStart = new CBarline(Vertical(0), start, nullptr);
    auto* firstEnd = new CBarline(Vertical(0), end, nullptr);
    auto* secondEnd = new CBarline(Vertical(1), end, nullptr);
    // Gives tick 0 a column with a chord in it, so the null expected there comes from the kind of
    // object and not from a missing column.
    m_scene.AddChord(0, 0, 0, kVoiceSingle, {{60, 6}}, 0);

    EXPECT_EQ(Vertical(0)->FindBarlineAtSlice(start), systemStart);
    EXPECT_EQ(Vertical(0)->FindBarlineAtSlice(end), firstEnd);
    EXPECT_EQ(Vertical(1)->FindBarlineAtSlice(end), secondEnd);
    // The lookup by position stays within its own measure; only GetStartBarline turns to the
    // measure before.
    EXPECT_EQ(Vertical(1)->FindBarlineAtSlice(start), nullptr);
    // A column with no barline.
    EXPECT_EQ(Vertical(0)->FindBarlineAtSlice(CSlice::FromTicks(0)), nullptr);

    // The system's first measure starts at the system's barline, the next at
    // the end barline of the one before.
    EXPECT_EQ(Vertical(0)->GetStartBarline(), systemStart);
    EXPECT_EQ(Vertical(1)->GetStartBarline(), firstEnd);
}

}  // namespace
}  // namespace symboltest
