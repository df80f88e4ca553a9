// "Show all staves" brings back every staff of the part: those hidden in it
// and those the layout leaves out because their track rests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace staffshowalltest {

class StaffShowAllTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_view = m_loaded->view.get();
        m_view->JoinEditCycle();
    }
    KE::CSong& Song() { return *m_loaded->song; }
    KE::CStaffArrangement* Part() { return Song().GetCurrentStaffArrangement(); }
    std::string UndoName() {
        char name[256] = {};
        if (Song().GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0) return {};
        return name;
    }
    // Whether the first system on the current page draws a staff of the track.
    bool Drawn(const KE::CTrack* track) {
        m_loaded->WaitForLayout();
        auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
        if (!page || page->GetSystems().empty()) return false;
        KE::CStaff* staff = page->GetSystems().front()->FindStaffOfTrack(track);
        return staff && !staff->IsHiddenInSystem();
    }

    std::unique_ptr<test::CLoadedView> m_loaded;
    CCantrixView* m_view = nullptr;
    CScriptedPrompt m_prompt;
};

TEST_F(StaffShowAllTest, HiddenAndSilentStavesShowAndTheStepUndoes) {
    std::vector<KE::CTrack*> tracks;
    Part()->CollectStaffTracks(tracks, true, true);
    ASSERT_GE(tracks.size(), 2u) << "the minuet has two staves";
    KE::CTrack* hidden = tracks[0];
    Part()->FindStaffDescriptionOfTrack(hidden)->SetHiddenState(nullptr, KE::kStaffHidden);
    // A new track without notes, allowed to hide while it rests (the default).
    KE::CTrack* silent = Song().GetTrackList()->AddTrack(nullptr, KE::Placement::After, tracks.back());
    silent->EnsureMeasureCount(nullptr, Song().GetConductor()->GetMeasureCount());
    Part()->AddStaffDescription(nullptr, silent, KE::Placement::After, nullptr);
    ASSERT_TRUE(silent->GetHideWhenEmpty());
    ASSERT_TRUE(Song().GetHideRestingStaves());
    m_view->EngraveAndLayout(0, true);
    ASSERT_FALSE(Drawn(hidden));
    ASSERT_FALSE(Drawn(silent));
    ASSERT_TRUE(Drawn(tracks[1]));

    KE::CStaffArrangement* before = Part();
    const int partCount = Song().GetPartList()->GetCount();
    m_view->OnCommand(CCantrixView::kCmdShowAllStaves);
    EXPECT_EQ(UndoName(), "Show All Staves");
    for (KE::CTrack* track : {hidden, tracks[1], silent}) EXPECT_TRUE(Drawn(track)) << track->GetName();
    // A copy shows them; the part the user had stays as it was.
    EXPECT_NE(Part(), before);
    EXPECT_EQ(Song().GetPartList()->GetCount(), partCount + 1);
    EXPECT_TRUE(before->FindStaffDescriptionOfTrack(hidden)->IsHidden());

    m_view->OnCommand(2198);  // undo
    EXPECT_EQ(Part(), before);
    EXPECT_EQ(Song().GetPartList()->GetCount(), partCount);
    EXPECT_TRUE(silent->GetHideWhenEmpty());
    EXPECT_FALSE(Drawn(hidden));
    EXPECT_FALSE(Drawn(silent)) << "the resting staff is left out again";
    EXPECT_TRUE(Drawn(tracks[1]));

    // Again: the song now has no such part, so a copy again; then from the
    // old part once more, the copy's equal is taken instead of a third.
    m_view->OnCommand(CCantrixView::kCmdShowAllStaves);
    KE::CStaffArrangement* all = Part();
    ASSERT_NE(all, before);
    Song().SetCurrentStaffArrangement(nullptr, before);
    m_view->OnCommand(CCantrixView::kCmdShowAllStaves);
    EXPECT_EQ(Part(), all);
    EXPECT_EQ(Song().GetPartList()->GetCount(), partCount + 1);

    // Nothing left to show: no step is recorded.
    const int steps = Song().GetActiveUndoManager()->GetCount();
    m_view->OnCommand(CCantrixView::kCmdShowAllStaves);
    EXPECT_EQ(Song().GetActiveUndoManager()->GetCount(), steps);
    EXPECT_TRUE(m_prompt.Prompts().empty());
}

}  // namespace staffshowalltest
}  // namespace CX
