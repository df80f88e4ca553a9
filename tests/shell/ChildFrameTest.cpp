/*
 * Drives song windows inside a real main frame, with fake views and documents that record what the
 * shell asks of them. The document manager calls a factory for each new song, wraps the view it
 * gets in a child frame, and the tests then close, tile or type into that window. Closing passes
 * through the printing question first and the document's save question second, and either can keep
 * the window open. Commands enter by number through OnCmdMsg and keys through the focused view, so
 * focus matters in the keyboard tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include "MainFrameFakes.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "app/shell/CantrixDocManager.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"

namespace CX::test {
namespace {

// The fakes hold raw pointers to their documents, so documents is declared before frame and
// outlives it. The views vector only observes; it deletes nothing.
struct ChildFrameTest : ::testing::Test {
    ChildFrameTest() {
        frame.resize(900, 700);
        frame.show();
        // Keyboard focus works only in an active window, and the key tests below rely on it.
        QApplication::setActiveWindow(&frame);
    }
    CChildFrame* NewSong() { return docs.OnFileNew(); }
    int Children() const { return static_cast<int>(frame.MdiArea()->subWindowList().size()); }

    std::vector<std::unique_ptr<FakeDocument>> documents;
    std::vector<FakeView*> views;
    CCantrixMainFrame frame;
    // Each call adds one document and one view, so views[i] belongs to documents[i] as long as
    // songs come only from this manager.
    CCantrixDocManager docs{&frame, [this](bool) {
                                documents.push_back(std::make_unique<FakeDocument>());
                                views.push_back(new FakeView(EViewKind::Score, documents.back().get()));
                                return views.back();
                            }};
};

TEST_F(ChildFrameTest, FirstNewIsMaximisedLaterOnesKeepTheArrangement) {
    docs.SetMaximizeNext(true);
    frame.SetMouseMode(CCantrixMainFrame::kAdd);
    CChildFrame* first = NewSong();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->isMaximized());
    // The request to maximise is used up by the first window that opens.
    EXPECT_FALSE(docs.MaximizeNext());
    EXPECT_EQ(10000, views[0]->engravedFrom);
    EXPECT_EQ(CCantrixMainFrame::kSelect, frame.MouseMode());

    // The first window is restored so that the next one meets an arrangement that is not maximised
    // and has to keep it.
    first->showNormal();
    CChildFrame* second = NewSong();
    EXPECT_FALSE(second->isMaximized());

    // From the clipboard: the build flag, no re-engraving.
    CCantrixDocManager clip(&frame, [this](bool build) -> CShellView* {
        EXPECT_TRUE(build);
        views.push_back(new FakeView(EViewKind::Score));
        return views.back();
    });
    clip.SetMaximizeNext(true);
    CChildFrame* third = clip.NewDocumentFromClipboard();
    EXPECT_TRUE(third->isMaximized());
    EXPECT_EQ(-1, views.back()->engravedFrom);

    // When the factory yields no view, no window opens and the request to maximise stays set for
    // the next attempt.
    CCantrixDocManager failing(&frame, [](bool) -> CShellView* { return nullptr; });
    failing.SetMaximizeNext(true);
    EXPECT_EQ(nullptr, failing.OnFileNew());
    EXPECT_TRUE(failing.MaximizeNext());
}

TEST_F(ChildFrameTest, ClosingAPrintingViewAsksAndNoKeepsIt) {
    CScriptedPrompt prompt;
    CChildFrame* child = NewSong();
    views[0]->printing = true;
    prompt.Queue(EPromptAnswer::No);
    EXPECT_FALSE(child->close());
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(CChildFrame::kPrintingQuestion, prompt.Prompts()[0].text);
    EXPECT_EQ(EPromptButtons::YesNo, prompt.Prompts()[0].buttons);
    // After No the save question must not have come up at all, as the printing question is asked
    // before it.
    EXPECT_EQ(0, documents[0]->saveAsked);
    EXPECT_EQ(1, Children());

    prompt.Queue(EPromptAnswer::Yes);
    EXPECT_TRUE(child->close());
    EXPECT_EQ(1, documents[0]->saveAsked);
}

TEST_F(ChildFrameTest, CloseWindowCommandTakesTheSavePrompt) {
    NewSong();
    documents[0]->allowClose = false;
    // The command counts as handled even though the document refuses and the window stays open.
    EXPECT_TRUE(frame.OnCmdMsg(40015));
    EXPECT_EQ(1, documents[0]->saveAsked);
    EXPECT_EQ(1, Children());

    documents[0]->allowClose = true;
    QTest::keyClick(views[0], Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(2, documents[0]->saveAsked);
    // A deferred delete is not carried out by plain processEvents here, so it is delivered by hand
    // before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(0, Children());
}

TEST_F(ChildFrameTest, StartPageKeepsItsWindow) {
    auto* page = new FakeView(EViewKind::StartPage, nullptr, "Start Page");
    CChildFrame* child = frame.AddChild(page);
    frame.SetStartPage(child);
    for (QAction* a : child->systemMenu()->actions())
        EXPECT_FALSE(a->text().contains("Close")) << a->text().toStdString();
    EXPECT_FALSE(child->windowFlags() & Qt::WindowCloseButtonHint);

    // Alt+Space opens no window menu, and on the start page does nothing.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(child->systemMenu()->isVisible());
    EXPECT_TRUE(page->practice.empty());
    // The key must not arrive at the view as an ordinary space either.
    EXPECT_EQ(0, std::count(page->keys.begin(), page->keys.end(), int(Qt::Key_Space)));
}

TEST_F(ChildFrameTest, AltSpaceStartsPracticeOnAScore) {
    CChildFrame* child = NewSong();
    views[0]->setFocus();
    // Without focus on the view the key press would prove nothing, so the test stops here if it is
    // missing.
    ASSERT_EQ(views[0], QApplication::focusWidget());
    QTest::keyClick(views[0], Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(std::vector<int>{1}, views[0]->practice);
    EXPECT_FALSE(child->systemMenu()->isVisible());
    EXPECT_EQ(0, std::count(views[0]->keys.begin(), views[0]->keys.end(), int(Qt::Key_Space)));
}

TEST_F(ChildFrameTest, TilingFreesTheWindowsAndLeavesTheStartPageOut) {
    CChildFrame* start = frame.AddChild(new FakeView(EViewKind::StartPage, nullptr, "Start Page"));
    frame.SetStartPage(start);
    frame.ShowSongTabs(true);
    EXPECT_TRUE(frame.SongTabsShown());
    CChildFrame* a = NewSong();
    CChildFrame* b = NewSong();
    // Taken after both songs are open, so that a later difference can come only from tiling.
    const QRect startBefore = start->geometry();

    frame.OnCmdMsg(34002);  // vertically: side by side
    EXPECT_FALSE(frame.SongTabsShown());
    EXPECT_EQ(startBefore, start->geometry());
    EXPECT_EQ(a->geometry().top(), b->geometry().top());
    // QRect::right() is left + width - 1. A window at 0 with a width of 450 has right 449, and its
    // neighbour starts at 450, so adding 1 checks for neither gap nor overlap. The same holds for
    // bottom() below.
    EXPECT_EQ(a->geometry().right() + 1, b->geometry().left());

    frame.OnCmdMsg(34001);  // horizontally: one above the other
    EXPECT_EQ(a->geometry().left(), b->geometry().left());
    EXPECT_EQ(a->geometry().bottom() + 1, b->geometry().top());

    frame.OnCmdMsg(43967);  // the song-tabs command puts the tabs back
    EXPECT_TRUE(frame.SongTabsShown());
    // Choosing a song's tab after tiling maximises its window again.
    EXPECT_TRUE(frame.ActivateSongTab(views[0]));
    EXPECT_TRUE(a->isMaximized());
}

}  // namespace
}  // namespace CX::test
