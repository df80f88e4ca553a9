// A long MIDI file opened in the program: its first page shows while the rest
// of the song waits to be engraved, and once the idle slices have engraved it
// every measure lies on one page, in order, to the song's last.
#include <gtest/gtest.h>

#include <QApplication>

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
    ASSERT_TRUE(StartOn(song));
    CQVView* view = ActiveView();
    ASSERT_TRUE(view);
    // One event at a time, so that the first page is seen before the slices end.
    ASSERT_TRUE(WaitFor([view] {
        QApplication::processEvents(QEventLoop::AllEvents);
        return view->GetCurrentPage() != nullptr;
    }));
    EXPECT_TRUE(view->IsEngravingInSlices());
    KE::CScore* score = view->GetScore();
    ASSERT_TRUE(score);
    const LONG measures = view->GetSong()->GetConductor()->GetMeasureCount();
    EXPECT_LT(score->GetLastMeasureIndex(), measures - 1);

    ASSERT_TRUE(WaitFor([view] { return !view->IsEngravingInSlices(); }));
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
