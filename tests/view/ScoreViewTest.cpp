/*
 * Drives the score view from outside and checks what it shows: the layout calls an update hint
 * leads to, page counts, scroll limits, page turns and the window title. The hint test replaces
 * the layout methods with recorders, while the layout and scroll tests open a song with
 * test::OpenView at a chosen window size. A worker may still be laying out pages when OpenView
 * returns, so tests that need the final page count call WaitForLayout first. The page-turn tests
 * move loaded->now forward by hand, which makes the hold-off between the last scroll and a turn
 * independent of real time.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include <QStringList>
#include "app/shell/CustomStatusBar.h"

#include "app/document/QVDoc.h"
#include "app/document/UpdateHintDoEngraving.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// Records what each document update asks of the view instead of laying out.
class CRecordingView : public CQVView {
public:
    // Both constructor arguments are null: the overrides below take the layout calls, so OnUpdate
    // can be run with no song behind the view.
    CRecordingView() : CQVView(nullptr, nullptr) {}
    QStringList calls;
    void EngraveAndLayout(long measure, bool engrave) override {
        // The bool is written as a digit, so a request up to measure 12 with engrave false is
        // recorded as "engrave 12 0".
        calls << QStringLiteral("engrave %1 %2").arg(measure).arg(engrave);
    }
    void Repaginate(bool all) override { calls << QStringLiteral("repaginate %1").arg(all); }
    void WaitForLayoutAndRefresh() override { calls << QStringLiteral("wait"); }
    void RefreshAfterUndoRedo(bool isUndo) override { calls << QStringLiteral("undo-redo %1").arg(isUndo); }
    void InvalidateScore() override { calls << QStringLiteral("repaint"); }
};

TEST(ScoreViewUpdate, HintCodesActAsTheTable) {
    // A hint object carries the last measure to engrave. One built without a number stands for
    // 10000, which is distinct from passing no object at all, recorded as -1.
    const CUpdateHintDoEngraving upTo12(12);
    const CUpdateHintDoEngraving all;
    // Each row holds a hint code, its optional object and the exact calls expected. An empty list
    // means that the code must leave the view alone.
    struct Case {
        int hint;
        const CUpdateHintDoEngraving* object;
        QStringList expected;
    } cases[] = {
        {0, nullptr, {"repaint"}},
        {1, &upTo12, {"engrave 12 0"}},
        {1, &all, {"engrave 10000 0"}},
        {1, nullptr, {"engrave -1 0"}},
        {2, nullptr, {"engrave -1 0"}},
        {3, nullptr, {"engrave -1 0"}},
        {4, nullptr, {"repaginate 0"}},
        {5, nullptr, {"wait"}},
        {6, nullptr, {}},
        {7, nullptr, {}},
        {8, nullptr, {"undo-redo 1"}},
        {9, nullptr, {"undo-redo 0"}},
        {10, nullptr, {}},
    };
    for (const Case& c : cases) {
        // A new view for each row keeps the calls of one hint out of the next comparison.
        CRecordingView view;
        view.OnUpdate(c.hint, c.object);
        EXPECT_EQ(view.calls, c.expected) << "hint " << c.hint;
    }
}

TEST(ScoreViewLayout, ZeroSizeWindowSaysSoAndLaysNothingOut) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(0, 0), false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->view->LastStatusText(), QStringLiteral("Cannot determine window or page size."));
    EXPECT_EQ(loaded->PageCount(), 0);
    EXPECT_EQ(loaded->view->GetCurrentPage(), nullptr);
    int index = 0, count = 0;
    EXPECT_FALSE(loaded->view->GetPageInfo(index, count));
    // Once the window has a size, the idle step lays the score out.
    loaded->view->resize(600, 400);
    // The test makes the idle step's call itself. The pages are then built by the worker, so the
    // wait has to come before the count is read.
    loaded->view->RefreshIfNoPage();
    loaded->WaitForLayout();
    EXPECT_NE(loaded->view->GetCurrentPage(), nullptr);
    EXPECT_GT(loaded->PageCount(), 0);
}

TEST(ScoreViewLayout, FirstPageShowsOnceTheFirstUpdateReturns) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 400), false);
    ASSERT_TRUE(loaded);
    // The call returns as soon as the first page exists; the worker may still run.
    ASSERT_NE(loaded->view->GetCurrentPage(), nullptr);
    int index = -1, count = 0;
    ASSERT_TRUE(loaded->view->GetPageInfo(index, count));
    EXPECT_EQ(index, 0);
    // A count of -1 means that the worker has not finished. It may also have finished already, so
    // a real count is accepted too.
    EXPECT_TRUE(count == -1 || count >= 1);
    loaded->WaitForLayout();
    // The count is asked for again because the local still holds the value from before the layout
    // ended.
    ASSERT_TRUE(loaded->view->GetPageInfo(index, count));
    EXPECT_EQ(count, loaded->PageCount());
    EXPECT_GT(count, 1);
}

TEST(ScoreViewLayout, StatusBarCountsPagesOnceTheWorkerIsDone) {
    auto loaded = test::OpenView(test::WriteLongSong(600), QSize(500, 300), false);
    ASSERT_TRUE(loaded);
    CCustomStatusBar bar;
    bar.UpdatePagePane(loaded->view.get());
    const QString first = bar.PaneText(CCustomStatusBar::kPagePane);
    // Shown at once: page 1, its count still open while the worker runs.
    EXPECT_TRUE(first == QStringLiteral("page 1 of ...") || first.startsWith(QStringLiteral("page 1 of ")))
        << qPrintable(first);
    loaded->WaitForLayout();
    // The pane has to be updated again after the wait, as its text was made while the total could
    // still be open.
    bar.UpdatePagePane(loaded->view.get());
    EXPECT_EQ(bar.PaneText(CCustomStatusBar::kPagePane), QStringLiteral("page 1 of %1").arg(loaded->PageCount()));
}

TEST(ScoreViewScroll, WindowViewNeverScrollsSideways) {
    // A tall narrow window, a flat wide one and a small one: the music has to be fitted to the
    // width in each shape.
    for (QSize size : {QSize(120, 600), QSize(700, 80), QSize(300, 200)}) {
        auto loaded = test::OpenView(test::MinuetPath(), size, false);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->view->HorizontalBar()->isHidden()) << size.width() << "x" << size.height();
        EXPECT_EQ(loaded->view->Origin().x(), 0);
    }
}

TEST(ScoreViewScroll, PageViewScrollsSidewaysOnlyWhenThePageIsWider) {
    // The same page is wider than a 300 pixel window and narrower than a 2000 pixel one, so only
    // the first needs the sideways bar.
    auto narrow = test::OpenView(test::MinuetPath(), QSize(300, 300), true);
    ASSERT_TRUE(narrow);
    EXPECT_FALSE(narrow->view->HorizontalBar()->isHidden());
    auto wide = test::OpenView(test::MinuetPath(), QSize(2000, 300), true);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->view->HorizontalBar()->isHidden());
    EXPECT_FALSE(wide->view->VerticalBar()->isHidden());
}

TEST(ScoreViewScroll, VerticalStepsHaveAFloorInATinyWindow) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(40, 40), true);
    ASSERT_TRUE(loaded);
    // Without a floor the steps would shrink with the window. With a bar 16 pixels high, (40 - 16)
    // * 9 / 10 is 21, below the floor of 24.
    EXPECT_GE(loaded->view->VerticalPageStep(), 24);
    EXPECT_GE(loaded->view->VerticalLineStep(), 6);
    auto big = test::OpenView(test::MinuetPath(), QSize(600, 500), true);
    ASSERT_TRUE(big);
    // A page step is nine tenths of the height left above the horizontal bar, so some music stays
    // in sight. With a bar 20 pixels high it is 480 * 9 / 10 = 432, and a line step is 432 / 5 =
    // 86.
    EXPECT_EQ(big->view->VerticalPageStep(), (500 - big->view->HorizontalBar()->height()) * 9 / 10);
    EXPECT_EQ(big->view->VerticalLineStep(), big->view->VerticalPageStep() / 5);
}

TEST(ScoreViewScroll, LineDownTurnsThePageOnlyAfterTheHoldOff) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(500, 400), true);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    ASSERT_GT(loaded->PageCount(), 1);
    CQVView& view = *loaded->view;
    QScrollBar* bar = view.VerticalBar();
    ASSERT_FALSE(bar->isHidden());
    // Held arrow key: line scrolls reach the page's end.
    int guard = 0;
    // The origin's y goes negative as the view scrolls down, hence the minus sign. The guard ends
    // the loop if the bottom is never reached.
    while (-view.Origin().y() < bar->maximum() && guard++ < 1000) {
        loaded->now += 30;
        view.OnVScroll(CQVView::kLineDown);
    }
    ASSERT_EQ(-view.Origin().y(), bar->maximum());
    EXPECT_EQ(view.GetCurrentPageIndex(), 0);
    // The limit is tested on both sides: 499 after the last scroll the page stays, at 500 it
    // turns. The refused attempt in between does not restart the hold-off, or one more unit would
    // not be enough.
    loaded->now += 499;
    view.OnVScroll(CQVView::kLineDown);
    EXPECT_EQ(view.GetCurrentPageIndex(), 0) << "turned within the hold-off";
    loaded->now += 1;
    view.OnVScroll(CQVView::kLineDown);
    EXPECT_EQ(view.GetCurrentPageIndex(), 1);
    EXPECT_EQ(view.Origin().y(), 0) << "the next page shows from its top";
    // Line up at the top goes back, to the bottom of the page before.
    loaded->now += 1000;
    view.OnVScroll(CQVView::kLineUp);
    EXPECT_EQ(view.GetCurrentPageIndex(), 0);
    EXPECT_EQ(-view.Origin().y(), bar->maximum());
}

TEST(ScoreViewScroll, NoTurnPastTheFirstOrLastPage) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 300), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CQVView& view = *loaded->view;
    // The clock is moved past the hold-off first, so that only the song's beginning can be what
    // stops the turn.
    loaded->now += 1000;
    view.OnVScroll(CQVView::kLineUp);
    EXPECT_EQ(view.GetCurrentPageIndex(), 0);
    const long last = loaded->PageCount() - 1;
    view.GoToPage(static_cast<int>(last));
    loaded->now += 1000;
    view.OnVScroll(CQVView::kPageDown);
    view.OnVScroll(CQVView::kLineDown);
    EXPECT_EQ(view.GetCurrentPageIndex(), last);
    EXPECT_FALSE(view.IsCommandEnabled(33049));
    EXPECT_TRUE(view.IsCommandEnabled(33050));
}

// A renamed document (Save As) renames the window showing it.
TEST(ScoreViewTitle, FollowsTheDocumentsTitle) {
    // The view takes ownership of the document. The raw pointer kept here is good for as long as
    // the view lives.
    auto document = std::make_unique<CQVDoc>();
    CQVDoc* doc = document.get();
    CCantrixView view(std::move(document));
    doc->SetTitle("Minuet.mid");
    // The extension is dropped from the window's title.
    EXPECT_EQ(view.windowTitle(), "Minuet");
    doc->SetTitle("Minuet in G.ond");
    EXPECT_EQ(view.windowTitle(), "Minuet in G");
}

}  // namespace
}  // namespace CX
