// The score operations that work on the laid-out pages, the dirty measures
// the engraving pass rebuilds, and the entry point that engraves and lays
// out a song.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/layout/DirtyMeasures.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/ScoreOperations.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace layouttest {
namespace {

// Three tracks of 80 measures are engraved and laid out anew for each test. At least four pages
// are required so that a change on the third page has finished pages before it and after it.
class ScoreOperations : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Engrave(0, 80);
        m_fx.LayOut();
        ASSERT_GE(m_fx.PageCount(), 4);
    }
    // Looks through the systems of all pages, so false means that the track has no staff left
    // anywhere in the layout, not just on one page.
    bool HasStaffOf(const CTrack* track) {
        for (LONG i = 0; i < m_fx.PageCount(); ++i)
            for (CSystem* s : m_fx.Page(i)->GetSystems())
                if (s->FindStaffOfTrack(track)) return true;
        return false;
    }
    LayoutFixture m_fx{3, 80};
};

// The change falls on the second measure of page 2, and that page goes as a whole together with
// those after it, leaving pages 0 and 1. Layout states are reset from the changed measure on,
// while the engraving flags reach back to measure 0, on a page that is kept.
TEST_F(ScoreOperations, ASongWideChangeDropsThePagesFromItsMeasure) {
    LONG measure = m_fx.Page(2)->GetFirstMeasure() + 1;
    RepaginateAfterSongChange(m_fx.Score(), measure);
    EXPECT_EQ(m_fx.PageCount(), 2);
    // `measure - 2` is the last measure of page 1, the nearest one that lies on a kept page.
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(measure - 2)->GetLayoutState(), kLayoutDone);
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(measure)->GetLayoutState(), kLayoutChanged);
    EXPECT_TRUE(m_fx.m_tracks[0]->GetMeasure(0, nullptr, CreateMissing::No)->IsDirty());
}

TEST_F(ScoreOperations, MeasuresNeedingEngravingAreMarkedForLayout) {
    // Flags left over from the fixture's own engraving would count as changes, so both the tracks'
    // and the conductor's measures are cleared first.
    for (CTrack* t : m_fx.m_tracks)
        for (LONG m = 0; m < 80; ++m) t->GetMeasure(m, nullptr, CreateMissing::No)->SetDirtyFlag(false);
    for (LONG m = 0; m < 80; ++m) m_fx.Conductor()->GetMeasureAt(m)->SetDirtyFlag(false);
    LONG first = 0;
    // The return value is the index of the last measure, 79, even when nothing is dirty. `first`
    // receives the lowest dirty measure, or -1 when there is none, and overwrites the 0 it started
    // with.
    EXPECT_EQ(MarkChangedMeasuresForLayout(m_fx.Score(), first), 79);
    EXPECT_EQ(first, -1);
    m_fx.m_tracks[1]->GetMeasure(12, nullptr, CreateMissing::No)->SetDirtyFlag(true);
    m_fx.m_tracks[2]->GetMeasure(30, nullptr, CreateMissing::No)->SetDirtyFlag(true);
    // A single dirty track is enough to mark a measure for layout. The marks are set per measure
    // and not from the first one onwards, so 13 stays done between 12 and 30.
    MarkChangedMeasuresForLayout(m_fx.Score(), first);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(12)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(30)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(13)->GetLayoutState(), kLayoutDone);
}

TEST_F(ScoreOperations, ColumnsSpaceAndTransposition) {
    // The end of the range is exclusive: measures 2 and 3 give four note columns each, and the
    // column at the start of measure 4 is left out. In the same way 480 to 1440 counts 480 and
    // 960. Leading space and barline columns are not counted.
    EXPECT_EQ(CountSlicesInRange(m_fx.Score(), CLocation(2, CSlice::FromTicks(0)), CLocation(4, CSlice::FromTicks(0))),
              8);
    EXPECT_EQ(
        CountSlicesInRange(m_fx.Score(), CLocation(2, CSlice::FromTicks(480)), CLocation(2, CSlice::FromTicks(1440))),
        2);

    // The space is stored in the conductor's measure, so it can be read back from there without a
    // new layout.
    AdjustHorizontalSpace(m_fx.Score(), 120, 5, CSlice::FromTicks(0), CSlice::FromTicks(960));
    CConductorMeasureHorzSpace* cursor = nullptr;
    EXPECT_EQ(m_fx.Conductor()->GetMeasureAt(5)->SumHorzSpace(CSlice::FromTicks(0), CSlice::FromTicks(960), cursor),
              120);

    for (CTrack* t : m_fx.m_tracks) t->SetTransposition(nullptr, -2);
    m_fx.Part()->SetShowTransposedPitches(nullptr, 1);
    // An offset exists only when the tracks shown agree on it: -2 for all three gives -2, and one
    // track at 3 makes it 0. It is also 0 when the part does not show transposed pitches.
    EXPECT_EQ(GetTransposedDisplayOffset(m_fx.Score()), -2);
    m_fx.m_tracks[2]->SetTransposition(nullptr, 3);
    EXPECT_EQ(GetTransposedDisplayOffset(m_fx.Score()), 0);
    m_fx.m_tracks[2]->SetTransposition(nullptr, -2);
    m_fx.Part()->SetShowTransposedPitches(nullptr, 0);
    EXPECT_EQ(GetTransposedDisplayOffset(m_fx.Score()), 0);
}

TEST_F(ScoreOperations, ControllerValuesAtThePagesFirstMeasures) {
    CTrack* track = m_fx.m_tracks[0];
    // The event joins the track's stream at the start of the song, well before the page asked
    // about. The value must therefore be carried forward from earlier measures to be found.
    new CEventControlChange(nullptr, track->GetEventStream(), 0, 7, 100, true);
    LONG onPage = m_fx.Page(1)->GetFirstMeasure() + 2;
    // The call returns nothing here; its result is left in the track's cached controller value and
    // event, which the checks below read.
    ApplyToVisibleTracksAt(m_fx.Score(), CLocation(onPage, CSlice::FromTicks(0)), RUNTIME_CLASS(CEventControlChange),
                           7);
    EXPECT_EQ(track->GetCachedControllerValue(), 100);
    EXPECT_NE(track->GetCachedControllerEvent(), nullptr);
}

TEST_F(ScoreOperations, RemovingStaves) {
    RemoveTrackStaves(m_fx.Score(), m_fx.m_tracks[1]);
    EXPECT_FALSE(HasStaffOf(m_fx.m_tracks[1]));
    EXPECT_TRUE(HasStaffOf(m_fx.m_tracks[0]));
    // This call works the other way round from the one above: tracks named in the list keep their
    // staves and the others lose them.
    RemoveStavesNotInList(m_fx.Score(), {m_fx.m_tracks[2]});
    EXPECT_FALSE(HasStaffOf(m_fx.m_tracks[0]));
    EXPECT_TRUE(HasStaffOf(m_fx.m_tracks[2]));
}

// Records the page indexes in the order of the calls, so a page that is skipped, repeated or out
// of order shows up in the comparison. The view flag is that of the last call.
class PageTextLog : public CLayoutHooks {
public:
    void RebuildPageTexts(CPage& page, bool pageView, CLayoutDC*) override {
        m_pages.push_back(page.GetPageIndex());
        m_pageView = pageView;
    }
    std::vector<LONG> m_pages;
    bool m_pageView = false;
};

TEST_F(ScoreOperations, EveryPageGetsNewPageTexts) {
    PageTextLog log;
    // The flag is raised beforehand so that the last check can show that rebuilding the page texts
    // clears it.
    m_fx.m_song.SetPageTextsChanged(1);
    RebuildAllPageTexts(m_fx.Score(), nullptr, true, &log);
    std::vector<LONG> all;
    for (LONG i = 0; i < m_fx.PageCount(); ++i) all.push_back(i);
    EXPECT_EQ(log.m_pages, all);
    EXPECT_TRUE(log.m_pageView);
    EXPECT_EQ(m_fx.m_song.GetPageTextsChanged(), 0);
}

// Nothing is engraved beforehand, unlike in the other tests, so the entry point has to do both
// steps itself. The drawing context is handed over by unique_ptr, which is why the second call
// makes a new one.
TEST(EngraveAndRepaginate, BareMeasuresOfASongAreLaidOut) {
    EnsureGuiApplication();
    LayoutFixture fx(2, 50);
    CRepaginationRequest request;
    request.pageWidth = fx.m_pageWidth;
    request.pageHeight = fx.m_pageHeight;
    EngraveAndRepaginate(fx.m_song, fx.Score(), std::make_unique<FakeLayoutDC>(), request, nullptr);
    // Pages may be read only after this wait. A failure during layout is kept by the score and has
    // to be asked for, hence the check that follows.
    fx.Score().WaitForLayout();
    EXPECT_EQ(TakeLayoutFailure(fx.Score()), nullptr);
    ASSERT_GE(fx.PageCount(), 1);
    EXPECT_EQ(fx.Score().GetLastMeasureIndex(), 49);
    EXPECT_GT(fx.Page(0)->GetSystemCount(), 1);

    // Appended measures are engraved after the laid-out ones.
    fx.Conductor()->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 60, FinalBarline::Stays);
    // The tracks are brought to the same 60 measures as the conductor. The number is the new total
    // and not the count added, as the last index of 59 shows.
    for (CTrack* t : fx.m_tracks) t->EnsureMeasureCount(nullptr, 60);
    EngraveAndRepaginate(fx.m_song, fx.Score(), std::make_unique<FakeLayoutDC>(), request, nullptr);
    fx.Score().WaitForLayout();
    EXPECT_EQ(fx.Score().GetLastMeasureIndex(), 59);
}

}  // namespace
}  // namespace layouttest

namespace layouttest {
namespace {

// Dirty flags are cleared first so that the measures flagged below are the only reason for
// anything to be thrown away.
TEST(DirtyMeasures, TheDrawnContentOfDirtyMeasuresIsThrownAway) {
    LayoutFixture fx(2, 8);
    fx.Engrave(0, 8);
    fx.LayOut();
    for (CTrack* t : fx.m_tracks)
        for (LONG m = 0; m < 8; ++m) t->GetMeasure(m, nullptr, CreateMissing::No)->SetDirtyFlag(false);
    for (LONG m = 0; m < 8; ++m) fx.Conductor()->GetMeasureAt(m)->SetDirtyFlag(false);
    auto* system = dynamic_cast<CSystem*>(fx.Score().FindSystemOfMeasure(3));
    ASSERT_NE(system, nullptr);
    CMeasure* keep = system->GetStaves()[1]->GetMeasure(3);
    CMeasure* dirty = system->GetStaves()[0]->GetMeasure(3);
    ASSERT_FALSE(dirty->GetCellsOfKind(kStaffRowKind).empty());

    // One staff's measure: only it is emptied; the columns stay for the other staff.
    fx.m_tracks[0]->GetMeasure(3, nullptr, CreateMissing::No)->SetDirtyFlag(true);
    PrepareDirtyMeasures(fx.m_song, fx.Score(), 0, 7);
    CMeasure* fresh = system->GetStaves()[0]->GetMeasure(3);
    // The drawn measure is replaced by a new object, not emptied in place. The old pointer may no
    // longer be valid after the call and is used here for its address alone.
    EXPECT_NE(fresh, dirty);
    EXPECT_TRUE(fresh->GetCellsOfKind(kStaffRowKind).empty());
    EXPECT_EQ(system->GetStaves()[1]->GetMeasure(3), keep);
    EXPECT_EQ(keep->GetCellsOfKind(kStaffRowKind).size(), 4u);
    // Both staves share these columns. The one at 480 must outlive the first staff's cells as long
    // as the clean second staff still has a note on it.
    CVerticalMeasure* vm = system->GetVerticalMeasure(3);
    EXPECT_NE(vm->GetVerticalSlice(CSlice::FromTicks(480), false), nullptr);

    // Both staves: the note columns go, the leading space and barline stay.
    fx.m_tracks[1]->GetMeasure(3, nullptr, CreateMissing::No)->SetDirtyFlag(true);
    // The first staff's flag is still set, so now no clean staff needs the note columns of measure
    // 3. The vertical measure itself stays, and `vm` can still be used.
    PrepareDirtyMeasures(fx.m_song, fx.Score(), 0, 7);
    EXPECT_EQ(vm->GetVerticalSlice(CSlice::FromTicks(480), false), nullptr);
    EXPECT_EQ(vm->GetSlices().size(), 2u);
}

}  // namespace
}  // namespace layouttest
