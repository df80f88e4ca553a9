// A long MIDI file opened in the program: its first page shows while the rest
// of the song waits to be engraved, and once the idle slices have engraved it
// every measure lies on one page, in order, to the song's last.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include "ProgramFixture.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

class OpenLongSongPagesTest : public ProgramFixture {};

TEST_F(OpenLongSongPagesTest, TheFirstPageShowsBeforeTheRestIsEngravedAndTheRestFollows) {
    const QString song = WriteFile(QStringLiteral("long.mid"), CEndToEndSession::LongSong(400));
    ASSERT_TRUE(program->Start({}));
    watcher = std::make_unique<CWindowWatcher>();
    watcher->Watch(program->App().GetMainWindow());
    // The file opens as the program opens the files a user names; the test
    // runs the idle slices itself, so that it sees the first page before the
    // rest however fast they would run.
    ASSERT_TRUE(program->App().OpenDocumentFile(song));
    CQVView* view = nullptr;
    for (QMdiSubWindow* sub : program->Frame()->MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub))
            if (auto* shown = dynamic_cast<CQVView*>(child->View())) view = shown;
    ASSERT_TRUE(view);
    view->DriveSlicesByHand(8);
    ASSERT_TRUE(WaitFor([view] { return view->GetCurrentPage() != nullptr; }));
    EXPECT_TRUE(view->IsEngravingInSlices());
    KE::CScore* score = view->GetScore();
    ASSERT_TRUE(score);
    const LONG measures = view->GetSong()->GetConductor()->GetMeasureCount();
    EXPECT_LT(score->GetLastMeasureIndex(), measures - 1);
    // Idle turns engrave nothing by themselves now.
    QApplication::processEvents();
    EXPECT_TRUE(view->IsEngravingInSlices());

    for (int slice = 0; slice < measures && view->EngraveNextSlice(); ++slice) {
    }
    EXPECT_FALSE(view->IsEngravingInSlices());
    view->WaitForLayoutAndRefresh();
    LONG next = 0;
    for (LONG i = 0; i < score->GetPageCount(); ++i) {
        EXPECT_EQ(score->GetPage(i)->GetFirstMeasure(), next) << "page " << i;
        next = score->GetPage(i)->GetLastMeasure() + 1;
    }
    EXPECT_EQ(next, measures);
}

}  // namespace
}  // namespace CX
