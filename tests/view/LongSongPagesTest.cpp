// A long song opened in a view: its first page shows while the worker lays
// out the rest, and a move past the pages laid out so far waits for them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <functional>

#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

constexpr int kMeasures = 320;

// Close triads round middle C; every 32nd bar whole rests.
QString WriteTiedPiece() {
    const test::SRoundSong song{
        .measures = kMeasures, .lowest = 60, .span = 12, .restEvery = 32, .chordTop = 7, .eighthsFrom = 0, .tiedTo = 4};
    return test::WriteRoundSong(QStringLiteral("first-page-tied.mid"), song);
}

LONG MeasureCount(KE::CScore& score) { return score.GetConductor() ? score.GetConductor()->GetMeasureCount() : 0; }

TEST(LongSongPages, AnOpenedLongSongShowsItsFirstPageAndLaysOutTheRest) {
    // The program's own open path: the view's first layout.
    auto loaded = test::OpenView(WriteTiedPiece(), QSize(900, 700), false);
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded->view->GetCurrentPage(), nullptr);
    loaded->WaitForLayout();
    KE::CScore& score = loaded->Score();
    ASSERT_GT(score.GetPageCount(), 1);
    // Every measure on one page, in order, to the last.
    LONG next = 0;
    for (LONG i = 0; i < score.GetPageCount(); ++i) {
        EXPECT_EQ(score.GetPage(i)->GetFirstMeasure(), next) << "page " << i;
        next = score.GetPage(i)->GetLastMeasure() + 1;
    }
    EXPECT_GE(next, kMeasures);
    EXPECT_EQ(next, MeasureCount(score));
    // No limit is left behind: measures the song gains are laid out too.
    EXPECT_LT(score.GetLastMeasureToLayOut(), 0);
}

TEST(LongSongPages, MovesPastThePagesLaidOutSoFarWaitForTheRest) {
    // Right after opening, while the worker engraves and lays out the rest.
    const QString path = WriteTiedPiece();
    struct Case {
        const char* name;
        std::function<void(CCantrixView&)> move;
    } cases[] = {
        {"Ctrl+End",
         [](CCantrixView& view) {
             QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
             QApplication::sendEvent(&view, &end);
         }},
        {"next page after next page",
         [](CCantrixView& view) {
             for (long before = -2; before != view.GetCurrentPageIndex();) {
                 before = view.GetCurrentPageIndex();
                 view.NextPage(false, CQVView::kPageTop);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = test::OpenView(path, QSize(900, 700), false);
        ASSERT_TRUE(loaded);
        c.move(*loaded->view);
        KE::CScorePage* shown = loaded->view->GetCurrentPage();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetLastMeasure(), MeasureCount(loaded->Score()) - 1);
        loaded->WaitForLayout();
    }
}

}  // namespace
}  // namespace CX
