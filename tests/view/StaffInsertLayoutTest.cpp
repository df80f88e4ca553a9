// A staff added to a laid-out score (a take's staff, a second hand) engraves
// only its own measures; the pages must come out as a layout from scratch
// lays them out.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Where every page, system, staff and measure edge lies.
using SLayoutRow = std::vector<long>;

// Flattens the layout into rows that two runs can compare with ==. The first number tags the kind
// of row: -1 page, -2 system, -3 staff, -4 measure. Page 1 holding measures 4 to 9 gives {-1, 1,
// 4, 9}. The rows are copies, so they outlast a later relayout of the same score.
std::vector<SLayoutRow> LayoutOf(KE::CScore& score) {
    std::vector<SLayoutRow> rows;
    for (LONG p = 0; p < score.GetPageCount(); ++p) {
        auto* page = dynamic_cast<KE::CPage*>(score.GetPage(p));
        if (!page) continue;
        rows.push_back({-1, p, page->GetFirstMeasure(), page->GetLastMeasure()});
        for (KE::CSystem* system : page->GetSystems()) {
            const KE::CRect r = system->GetRect();
            rows.push_back({-2, system->GetFirstMeasure(), system->GetLastMeasure(), r.left, r.top, r.right, r.bottom,
                            system->GetBaseline()});
            // The track's address stands for its identity, so rows compare only between layouts of
            // the same loaded song, not between two loads.
            for (KE::CStaff* staff : system->GetStaves())
                rows.push_back({-3, long(reinterpret_cast<std::intptr_t>(staff->GetTrack())), staff->GetTopLine(),
                                staff->GetExtentAbove(), staff->GetExtentBelow(), staff->GetMaxMeasureOffset()});
            // The last measure is inclusive.
            for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m) {
                LONG left = 0, right = 0;
                system->GetMeasureEdges(m, left, right);
                rows.push_back({-4, m, left, right});
            }
        }
    }
    return rows;
}

// The layout as opening the song builds it: every staff engraved again.
std::vector<SLayoutRow> FullLayoutOf(test::CLoadedView& loaded) {
    KE::CScore& score = loaded.Score();
    // The layout thread is stopped before the pages it works on are cleared. This replaces the
    // score's current layout, so callers must take their LayoutOf rows first.
    score.StopLayoutThread();
    score.ClearLayout();
    // Without this, measures engraved by the earlier partial run could be reused, and the
    // comparison would partly check that run against itself.
    loaded.song->MarkAllMeasuresDirty(true);
    score.InvalidateSongLayout();
    loaded.view->EngraveAndLayout(KE::kAllMeasures, true);
    loaded.WaitForLayout();
    return LayoutOf(score);
}

class StaffInsertLayoutTest : public ::testing::TestWithParam<std::tuple<bool, KE::Placement>> {};

TEST_P(StaffInsertLayoutTest, AddedStaffLaysOutAsFromScratch) {
    const auto [pageView, placement] = GetParam();
    auto loaded = test::OpenView(test::WriteLongSong(40), QSize(900, 700), pageView);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CCantrixView& view = *loaded->view;
    view.JoinEditCycle();
    KE::SetCurrentUndoManager(loaded->song->GetUndoManager());
    KE::POSITION pos = nullptr;
    KE::CTrack* notes = nullptr;
    // Stops at the first track other than the conductor that has sounding events.
    for (KE::CTrack* t = loaded->song->GetFirstTrack(pos, 0); t && !notes; t = loaded->song->GetNextTrack(pos))
        if (!t->IsConductor() && t->HasSoundingEvents()) notes = t;
    ASSERT_NE(notes, nullptr);
    const std::vector<SLayoutRow> before = LayoutOf(loaded->Score());
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(view.BeginEdit(QStringLiteral("Add Staff")));
    KE::CUndoManager* undo = loaded->song->GetActiveUndoManager();
    KE::CTrack* added = loaded->song->GetConductor()->CreateTrack(undo, true, placement, notes);
    ASSERT_NE(added, nullptr);
    // The added track has no notes, so a staff allowed to hide while resting could be left out of
    // the pages.
    added->SetHideWhenEmpty(undo, false);
    added->CopyStaffSettings(undo, notes, true);
    view.EndEdit(true);
    // Nothing is cleared or marked dirty here, and 0 is passed instead of kAllMeasures: this is
    // the incremental path under test.
    view.EngraveAndLayout(0, true);
    loaded->WaitForLayout();
    const std::vector<SLayoutRow> inserted = LayoutOf(loaded->Score());
    // Guards against an empty success: if the staff never appeared, both layouts could still
    // agree.
    EXPECT_NE(inserted, before);
    EXPECT_EQ(inserted, FullLayoutOf(*loaded));

    // Undo takes the staff away again: back to the first pages exactly.
    ASSERT_TRUE(loaded->song->GetUndoManager()->Undo());
    view.RefreshAfterUndoRedo(true);
    loaded->WaitForLayout();
    const std::vector<SLayoutRow> undone = LayoutOf(loaded->Score());
    EXPECT_EQ(undone, FullLayoutOf(*loaded));
    // Matching a fresh layout is not enough, as undo could leave the song itself changed; this
    // compares with the rows taken before the edit.
    EXPECT_EQ(undone, before);
    // Cleared while the song that supplied the pointer still exists.
    KE::SetCurrentUndoManager(nullptr);
}

// Two view modes times two placements give four runs, in the tuple order that GetParam unpacks.
INSTANTIATE_TEST_SUITE_P(Views, StaffInsertLayoutTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(KE::Placement::After, KE::Placement::Before)));

}  // namespace
}  // namespace CX
