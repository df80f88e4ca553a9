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

// Four measures over and over: chords, eighths, a note tied over the
// barline, and the rest of it followed by two quarters; every 32nd bar
// whole rests, so that some measures hold nothing to engrave but rests.
QString WriteTiedPiece() {
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    test::SChordWriter writer{track};
    unsigned& wait = writer.wait;
    auto note = [&](const std::vector<int>& pitches, unsigned length) { writer.Chord(pitches, length); };
    for (int m = 0; m < kMeasures; ++m) {
        const int base = 60 + (m * 5) % 12;
        if (m % 32 == 31) {
            wait += 1920;
            continue;
        }
        switch (m % 4) {
        case 0:
            for (int b = 0; b < 4; ++b) note({base, base + 4, base + 7}, 480);
            break;
        case 1:
            for (int e = 0; e < 8; ++e) note({base + (e * 3) % 9}, 240);
            break;
        case 2:
            note({base}, 480);
            note({base + 2}, 480);
            note({base + 4}, 1920);
            break;
        default:
            note({base + 5}, 480);
            note({base + 7}, 480);
            break;
        }
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(test::ScratchPath(QStringLiteral("first-page-tied.mid")), track);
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
    EXPECT_EQ(score.GetLastMeasureToLayOut(), next - 1);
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
