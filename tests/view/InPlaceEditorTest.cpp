// The in-place text editor's lifetime against its view, and what an emptied
// text leaves in the song.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MIText.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX::inplaceeditortest {

// Opens the minuet in window view and joins the edit cycle only once the layout has finished, so
// the edits and the undo below start from settled pages. A failed open comes back as the empty
// pointer for the caller's ASSERT_TRUE to report.
std::unique_ptr<test::CLoadedView> OpenMinuet() {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
    if (!loaded) return loaded;
    loaded->WaitForLayout();
    loaded->view->JoinEditCycle();
    return loaded;
}

// Starts a new search on the page now shown and stops at its first lyric. The current page is used
// unchecked, so a page must be laid out first.
KE::COndrel* FirstLyricOnPage(test::CLoadedView& v) {
    KE::CDescendentIterator it;
    return v.view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1, true);
}

// Waits for the layout first, because after an edit or an undo the page may still be in the
// making. One iterator carries the search from the first lyric to the next, so entry 0 is the
// lyric FirstLyricOnPage finds.
std::vector<std::string> LyricsOnPage(test::CLoadedView& v) {
    v.WaitForLayout();
    std::vector<std::string> texts;
    KE::CDescendentIterator it;
    for (KE::COndrel* o =
             v.view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1, true);
         o; o = v.view->GetCurrentPage()->GetNextDescendent(it))
        texts.push_back(o->GetText()->GetTextPtr());
    return texts;
}

TEST(InPlaceEditorTest, ClosingTheViewWhileTypingIsSafe) {
    // A song closed while a lyric is being typed: the view goes with its score
    // and the editor's open edit and handle, and nothing is touched afterwards.
    auto minuet = OpenMinuet();
    ASSERT_TRUE(minuet);
    KE::COndrel* lyric = FirstLyricOnPage(*minuet);
    ASSERT_NE(lyric, nullptr);
    CEditTextCtl& editor = CEditTextCtl::For(*minuet->view);
    ASSERT_TRUE(editor.BeginTextEdit(lyric, false, Qt::black, 1, 0));
    QTest::keyClicks(&editor, QStringLiteral("xy"));
    // A QPointer turns null when its object is destroyed; the plain reference could not tell that
    // the editor has gone.
    QPointer<CEditTextCtl> watched(&editor);
    minuet->view.reset();
    // Delivers what is still queued, so that a late event for the closed view or editor would show
    // up here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
    // The song the view showed is still whole and its edit was not left open.
    EXPECT_FALSE(minuet->song->GetActiveUndoManager()->IsTransactionOpen());
}

TEST(InPlaceEditorTest, ErasedLyricLeavesTheSongInOneUndoableStep) {
    auto minuet = OpenMinuet();
    ASSERT_TRUE(minuet);
    const std::vector<std::string> before = LyricsOnPage(*minuet);
    // With two lyrics or more, the list expected after the erasure is not empty.
    ASSERT_GE(before.size(), 2u);
    std::vector<std::uint8_t> original, erased, undone;
    minuet->song->SaveToMemory(original);
    KE::CUndoManager& undo = *minuet->song->GetActiveUndoManager();
    const int steps = undo.GetCount();

    CEditTextCtl& editor = CEditTextCtl::For(*minuet->view);
    ASSERT_TRUE(editor.BeginTextEdit(FirstLyricOnPage(*minuet), false, Qt::black, 0, 0));
    editor.selectAll();
    QTest::keyClick(&editor, Qt::Key_Delete);
    EXPECT_TRUE(editor.CommitEdit(true));
    EXPECT_EQ(undo.GetCount(), steps + 1);
    // Only the first lyric may be missing: from {a, b, c} the page must keep {b, c}, in the same
    // order.
    EXPECT_EQ(LyricsOnPage(*minuet), std::vector<std::string>(before.begin() + 1, before.end()));
    minuet->song->SaveToMemory(erased);
    EXPECT_NE(erased, original) << "the engraved lyric goes, not only its drawing";

    minuet->view->EditLink()->Cycle().UndoRedo(true, 1);
    minuet->song->SaveToMemory(undone);
    // Compares the saved bytes, so one undo must bring back the whole song and not just the
    // lyric's text.
    EXPECT_EQ(undone, original);
    EXPECT_EQ(LyricsOnPage(*minuet), before);
}

}  // namespace CX::inplaceeditortest
