// Commands that change the song's length, as a user gives them in the
// program: the pages afterwards reach the song's last measure and are those
// that laying out the whole song afresh gives.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "ProgramFixture.h"
#include "app/dialogs/MeterDlg.h"
#include "app/shell/CommandId.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

// Each page's first and last measure, and each system's with its staff count.
using SPageShape = std::vector<std::tuple<long, long, std::vector<std::tuple<long, long, size_t>>>>;

SPageShape PageShapeOf(KE::CScore& score) {
    SPageShape shape;
    for (LONG i = 0; i < score.GetPageCount(); ++i) {
        auto* page = dynamic_cast<KE::CPage*>(score.GetPage(i));
        std::vector<std::tuple<long, long, size_t>> systems;
        if (page)
            for (KE::CSystem* system : page->GetSystems())
                systems.emplace_back(system->GetFirstMeasure(), system->GetLastMeasure(), system->GetStaves().size());
        shape.emplace_back(score.GetPage(i)->GetFirstMeasure(), score.GetPage(i)->GetLastMeasure(), systems);
    }
    return shape;
}

class SongLengthPagesTest : public ProgramFixture {
protected:
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    long Measures() const { return View()->GetSong()->GetConductor()->GetMeasureCount(); }

    void Undo() {
        // What Ctrl+Z in the view runs.
        ASSERT_EQ(View()->EditLink()->Cycle().UndoRedo(true, 1), 1);
        SettleLayout();
    }

    // The pages the view shows, to the song's last measure, and as a layout
    // of the song as it is now from scratch gives them (as opening it does).
    void ExpectPagesOfAFreshLayout(const char* what) {
        SCOPED_TRACE(what);
        CQVView* view = View();
        ASSERT_NE(view, nullptr);
        KE::CScore& score = *view->GetScore();
        view->WaitForLayoutAndRefresh();
        const SPageShape pages = PageShapeOf(score);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(std::get<1>(pages.back()), Measures() - 1) << "the song's last measure is not on the last page";
        EXPECT_NE(view->GetCurrentPage(), nullptr);

        score.StopLayoutThread();
        score.ClearLayout();
        view->GetSong()->MarkAllMeasuresDirty(true);
        score.InvalidateSongLayout();
        view->EngraveAndLayout(KE::kAllMeasures, true);
        view->WaitForLayoutAndRefresh();
        EXPECT_EQ(pages, PageShapeOf(score));
    }
};

TEST_F(SongLengthPagesTest, MeasuresAddedOrTakenAwayLayOutAsTheWholeSongDoes) {
    // Long enough for a few pages: measures moved past a page's end must follow.
    ASSERT_TRUE(StartOn(SmallSong(24)));
    SettleLayout();
    ASSERT_NE(View(), nullptr);
    const long measures = Measures();

    ASSERT_TRUE(InsertMeasures("qam", 0, 2));
    ASSERT_EQ(Measures(), measures + 2);
    ExpectPagesOfAFreshLayout("two added at the end");

    ASSERT_TRUE(InsertMeasures("qim", 5, 2));
    ASSERT_EQ(Measures(), measures + 4);
    ExpectPagesOfAFreshLayout("two inserted at measure 5");

    Undo();
    ASSERT_EQ(Measures(), measures + 2);
    ExpectPagesOfAFreshLayout("the insert undone");

    // Without a region the dialog offers the song's last measure.
    ASSERT_TRUE(TypeWithDialog("qrm", [](QDialog& dialog) { dialog.accept(); }));
    ASSERT_EQ(Measures(), measures + 1);
    ExpectPagesOfAFreshLayout("the last measure removed");

    Undo();
    ASSERT_EQ(Measures(), measures + 2);
    ExpectPagesOfAFreshLayout("the removal undone");
}

}  // namespace
}  // namespace CX
