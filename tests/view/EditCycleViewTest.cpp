// The edit cycle joined to the real score view: undo takes the view back to
// the page where the edit began, and the view lays the song out again once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/shell/StandInSongDocument.h"
#include "app/view/EditCycle.h"
#include "app/view/QVView.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// A real view and its link to the edit cycle on a long song. Unlike the fake view, this one lays
// the song out by itself, so tests have to wait for the layout before they read pages.
class EditCycleViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
    }
    void SetUp() override {
        ASSERT_TRUE(m_doc.Load(QStringLiteral(KE_TEST_DATA_DIR "/long_times.mid")));
        m_view = std::make_unique<CQVView>(nullptr, m_doc.GetSong());
        // The page test needs at least two pages at this size, and checks that it has them.
        m_view->resize(500, 400);
        m_view->SetWindowView();
        m_view->OnInitialUpdate();
        m_link = std::make_unique<CViewEditLink>(*m_view);
    }
    void TearDown() override {
        // The link was made on the view by reference, so it has to go first.
        m_link.reset();
        m_view.reset();
    }

    CStandInSongDocument m_doc;
    std::unique_ptr<CQVView> m_view;
    std::unique_ptr<CViewEditLink> m_link;
};

TEST_F(EditCycleViewTest, UndoTurnsBackToThePageTheEditBeganOn) {
    KE::CScore* score = m_view->GetScore();
    ASSERT_NE(score, nullptr);
    // The page count is settled only once the layout is finished.
    score->WaitForLayout();
    ASSERT_GE(score->GetPageCount(), 2);
    m_view->GoToPage(0);
    const long firstPageMeasure = m_view->GetCurrentPageMeasure();
    KE::CSong* song = m_doc.GetSong();
    const std::string title = song->GetTitle();

    ASSERT_EQ(m_link->Cycle().BeginEdit("Retitle", 0, true), 1);
    song->SetTitle(song->GetActiveUndoManager(), "Retitled");
    // Turning the page inside the edit makes the two saved states differ: page 0 at the beginning,
    // page 1 at the end.
    m_view->GoToPage(1);
    ASSERT_EQ(m_link->Cycle().EndEdit(-1, true), 1);
    // If both pages gave the same measure, the check after undo would pass without any page being
    // turned.
    ASSERT_NE(m_view->GetCurrentPageMeasure(), firstPageMeasure);

    EXPECT_TRUE(m_link->Cycle().OnUndoRedoCommand(CEditCycle::kUndoCommand));
    // Undo makes the view lay the song out again, so the page is read only after that is done.
    score->WaitForLayout();
    EXPECT_EQ(song->GetTitle(), title);
    EXPECT_EQ(m_view->GetCurrentPageMeasure(), firstPageMeasure);
    EXPECT_EQ(m_view->GetCurrentPageIndex(), 0);

    EXPECT_TRUE(m_link->Cycle().OnUndoRedoCommand(CEditCycle::kRedoCommand));
    score->WaitForLayout();
    EXPECT_EQ(song->GetTitle(), "Retitled");
    EXPECT_EQ(m_view->GetCurrentPageIndex(), 1);
}

TEST_F(EditCycleViewTest, HistoryAnEditDiscardsIsFreedOnceTheEditIsShown) {
    KE::CScore* score = m_view->GetScore();
    KE::CSong* song = m_doc.GetSong();
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // An ASSERT that fails in here leaves only this lambda, and the test itself goes on with the
    // next line.
    auto retitle = [&](const char* title) {
        ASSERT_EQ(m_link->Cycle().BeginEdit("Retitle", 0, true), 1);
        song->SetTitle(undo, title);
        ASSERT_EQ(m_link->Cycle().EndEdit(-1, true), 1);
    };
    retitle("First");
    // Undoing "First" leaves it ready for redo. The next edit makes that redo impossible, and this
    // is the history that gets discarded.
    ASSERT_TRUE(m_link->Cycle().OnUndoRedoCommand(CEditCycle::kUndoCommand));
    retitle("Second");
    // The discarded steps are out of reach for redo already, but their memory is still held.
    EXPECT_TRUE(undo->HasDiscarded());
    EXPECT_EQ(undo->GetRedoName(nullptr, 0), -1);

    // Not before the edit is laid out and painted.
    QCoreApplication::processEvents();
    // The order matters: pending events first, then the finished layout, then a grab that paints
    // the view, and last another round of events in which the freeing can take place.
    score->WaitForLayout();
    (void)m_view->grab();
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->HasDiscarded());
    EXPECT_EQ(song->GetTitle(), "Second");
}

}  // namespace
}  // namespace CX
