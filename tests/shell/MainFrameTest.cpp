/*
 * Runs the main frame against fake documents and views and checks what the user would see: window
 * placement, the undo and window lists, the part selector, status bar panes, error messages and
 * settings. Menus are not opened with the mouse; the tests call the methods that ready them, or
 * emit the menu's signal, and then read the actions. Work that normally waits for idle time is set
 * off by UpdateIdleControls, and posted messages need a turn of the event loop before their effect
 * can be checked. Commands are given by number, either through OnCmdMsg or by triggering the
 * action that carries the id.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <functional>
#include <thread>
#include <vector>

#include "MainFrameFakes.h"
#include "SettingsTestFixture.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/NumberedEvent.h"
#include "app/shell/ShellDocument.h"
#include "platform/core/MessageTarget.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/RepaginationJob.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX::test {
namespace {

// Separators come out as "-", so tests can look for them in the list like any other entry.
QStringList Texts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST(MainFramePlacementTest, MinimisedWindowComesBackMaximised) {
    {
        // The first frame is gone before the second is made, so the placement can only have come
        // through the settings.
        CCantrixMainFrame frame;
        frame.setGeometry(40, 50, 700, 500);
        frame.setWindowState(Qt::WindowMinimized);
        frame.SavePlacement();
    }
    CCantrixMainFrame frame;
    frame.RestorePlacement();
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
    // Although the window comes back maximised, its geometry still carries the size it had before
    // it was minimised.
    EXPECT_EQ(QSize(700, 500), frame.geometry().size());

    frame.setWindowState(Qt::WindowNoState);
    frame.setGeometry(40, 50, 640, 480);
    frame.SavePlacement();
    CCantrixMainFrame again;
    again.RestorePlacement();
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(QRect(40, 50, 640, 480), again.geometry());

    // A damaged entry changes nothing.
    CSettingsStore().WriteProfileString("WindowAndToolBarPositions", "WindowPos", "0,1,x");
    CCantrixMainFrame third;
    const QRect before = third.geometry();
    third.RestorePlacement();
    EXPECT_EQ(before, third.geometry());
    EXPECT_FALSE(third.windowState() & Qt::WindowMaximized);
}

struct UndoMenuTest : ::testing::Test {
    UndoMenuTest() {
        frame.AddChild(new FakeView(EViewKind::Score, &doc));
        edit = frame.MenuBar()->FindMenu("&Edit");
    }
    // Declared before the frame, so the document outlives the frame and the views in it that point
    // to the document.
    FakeDocument doc;
    CCantrixMainFrame frame;
    QMenu* edit = nullptr;
};

TEST_F(UndoMenuTest, ThirteenEditsGiveTwelveEntriesNewestFirst) {
    ASSERT_NE(nullptr, edit);
    for (int i = 1; i <= 13; ++i) doc.Edit(i);
    // True means the menu held the placeholder and its list was filled in. The two checks after it
    // make sure that no placeholder text is left for the user to see.
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    const QStringList texts = Texts(edit);
    EXPECT_FALSE(texts.contains("EDITMENU"));
    EXPECT_FALSE(texts.contains("---"));
    QStringList undo;
    for (const QString& t : texts)
        if (t.startsWith("Undo ")) undo << t;
    // The list stops at twelve, so with thirteen edits the oldest, Edit 1, is left out and Edit 2
    // comes last.
    ASSERT_EQ(12, undo.size());
    EXPECT_EQ("Undo Edit 13   (Ctrl + Z)", undo[0]);
    // Only the newest entry names the shortcut, as Ctrl + Z undoes just that one.
    EXPECT_EQ("Undo Edit 12", undo[1]);
    EXPECT_EQ("Undo Edit 2", undo[11]);
    // Nothing to redo: no separator after the undo entries.
    EXPECT_FALSE(texts.mid(texts.indexOf(undo[11])).contains("-"));

    // Entry 35102 undoes three.
    QAction* third = frame.MenuBar()->FindAction(35102);
    ASSERT_NE(nullptr, third);
    third->trigger();
    EXPECT_EQ(10, doc.value.value);

    // Showing the menu again rebuilds the list, now with the redo entries.
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    const QStringList after = Texts(edit);
    EXPECT_TRUE(after.contains("Undo Edit 10   (Ctrl + Z)"));
    EXPECT_TRUE(after.contains("Redo Edit 11   (Ctrl + Y)"));
    EXPECT_TRUE(after.contains("Redo Edit 13"));
    // A count of one shows that the rebuild took the former rows out and did not add to them.
    EXPECT_EQ(1, after.count("Undo Edit 10   (Ctrl + Z)"));
    // The second redo entry takes two steps, Edit 11 and Edit 12, so the value goes from 10 to 12.
    frame.MenuBar()->FindAction(35201)->trigger();
    EXPECT_EQ(12, doc.value.value);
}

TEST_F(UndoMenuTest, NothingToUndoGivesOneEntry) {
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    QStringList entries;
    for (const QString& t : Texts(edit))
        if (t.startsWith("(No") || t.startsWith("Undo") || t.startsWith("Redo")) entries << t;
    EXPECT_EQ(QStringList{"(No transactions ready to be undone)"}, entries);

    QMenu other;
    // The placeholder is matched by exact case. A menu without it is reported as not handled and
    // stays as it was.
    other.addAction("editmenu");
    EXPECT_FALSE(frame.OnPrepareOneMenuLevel(&other));
    EXPECT_EQ(QStringList{"editmenu"}, Texts(&other));
}

TEST_F(UndoMenuTest, RegionMenuPositionAndWindowList) {
    const QList<QAction*> top = frame.MenuBar()->actions();
    const int pos = frame.FindRegionMenuPosition();
    ASSERT_GT(pos, 0);
    // The position found is the one just after the Region menu, hence the step back by one.
    EXPECT_EQ("&Region", top[pos - 1]->text());

    // With the view from the fixture this makes eleven windows, more than the list takes.
    for (int i = 0; i < 10; ++i) frame.AddChild(new FakeView(EViewKind::Score, &doc, QString("Song %1").arg(i)));
    QMenu* window = frame.MenuBar()->FindMenu("&Window");
    ASSERT_NE(nullptr, window);
    frame.MenuBar()->BuildWindowList(window);
    int entries = 0;
    for (QAction* a : window->actions())
        if (a->data().toInt() >= CCantrixMenuBar::kFirstWindowEntry) ++entries;
    // The list ends at nine windows, and no "More" entry stands in for the other two.
    EXPECT_EQ(9, entries);
    EXPECT_FALSE(Texts(window).join('|').contains("More"));
}

// Opened again with nothing changed, the undo list and the window list keep
// their rows (the menu is not laid out again); what changed shows.
TEST_F(UndoMenuTest, ListsAreMadeAgainOnlyWhenTheyChanged) {
    doc.Edit(1);
    ASSERT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    QAction* newest = frame.MenuBar()->FindAction(CShellDocument::kFirstUndoEntry);
    ASSERT_NE(nullptr, newest);
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    // The same action object, not just the same text, shows that the row was kept.
    EXPECT_EQ(newest, frame.MenuBar()->FindAction(CShellDocument::kFirstUndoEntry));
    doc.Edit(2);
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    EXPECT_EQ("Undo Edit 2   (Ctrl + Z)", frame.MenuBar()->FindAction(CShellDocument::kFirstUndoEntry)->text());
    EXPECT_EQ("Undo Edit 1", frame.MenuBar()->FindAction(CShellDocument::kFirstUndoEntry + 1)->text());
    // Undoing moves Edit 2 from the undo list to the redo list, so the next preparation has to
    // notice a change even though no edit was added.
    frame.MenuBar()->FindAction(CShellDocument::kFirstUndoEntry)->trigger();
    EXPECT_TRUE(frame.OnPrepareOneMenuLevel(edit));
    EXPECT_TRUE(Texts(edit).contains("Redo Edit 2   (Ctrl + Y)"));

    frame.AddChild(new FakeView(EViewKind::Score, &doc, "Other"));
    QMenu* window = frame.MenuBar()->FindMenu("&Window");
    ASSERT_NE(nullptr, window);
    // Collects the entries afresh at each call, since a rebuild may replace the actions and leave
    // older pointers dangling.
    auto entries = [window] {
        std::vector<QAction*> found;
        for (QAction* a : window->actions())
            if (a->data().toInt() >= CCantrixMenuBar::kFirstWindowEntry) found.push_back(a);
        return found;
    };
    frame.MenuBar()->BuildWindowList(window);
    const std::vector<QAction*> built = entries();
    ASSERT_EQ(2u, built.size());
    EXPECT_EQ("&2 Other", built[1]->text());
    // The window added last is the active one, and the check mark follows the active window.
    EXPECT_TRUE(built[1]->isChecked());
    frame.MenuBar()->BuildWindowList(window);
    // Compares pointers, so a list rebuilt with equal texts would fail here.
    EXPECT_EQ(built, entries());
    // Another window active: the check moves.
    const QList<QMdiSubWindow*> subs = frame.MdiArea()->subWindowList();
    frame.MdiArea()->setActiveSubWindow(subs[0]);
    frame.MenuBar()->BuildWindowList(window);
    EXPECT_TRUE(entries()[0]->isChecked());
    EXPECT_FALSE(entries()[1]->isChecked());
    // A new title, a window closed: the list follows.
    subs[1]->setWindowTitle("Renamed");
    frame.MenuBar()->BuildWindowList(window);
    EXPECT_EQ("&2 Renamed", entries()[1]->text());
    delete subs[1];
    frame.MenuBar()->BuildWindowList(window);
    ASSERT_EQ(1u, entries().size());
    // With the second window gone, the numbering of what remains still begins at the first entry.
    EXPECT_EQ(CCantrixMenuBar::kFirstWindowEntry, entries()[0]->data().toInt());
}

TEST_F(UndoMenuTest, PartSelectorFollowsTheScoreView) {
    QComboBox* combo = frame.MenuBar()->PartCombo();
    ASSERT_NE(nullptr, combo);
    // The two names the fake view starts with.
    EXPECT_EQ(2, combo->count());

    // Parts a dialog or wizard changes reach the selector at the next idle update.
    auto* view = dynamic_cast<FakeView*>(frame.GetActiveScoreView());
    ASSERT_NE(nullptr, view);
    view->parts << QStringLiteral("Violin");
    // The new part is chosen as well, so both the list and the current entry have to follow in one
    // update.
    view->currentPart = 2;
    frame.UpdateIdleControls();
    EXPECT_EQ(3, combo->count());
    EXPECT_EQ(QStringLiteral("Violin"), combo->currentText());
    // The number of parts stays the same here and only a name differs, so comparing counts would
    // miss it.
    view->parts[2] = QStringLiteral("Viola");
    frame.UpdateIdleControls();
    EXPECT_EQ(QStringLiteral("Viola"), combo->currentText());

    frame.AddChild(new FakeView(EViewKind::StartPage, nullptr, "Start"));
    // The frame is never shown in this test, so isVisible would be false in any case. isVisibleTo
    // tells whether the selector itself has been hidden.
    EXPECT_FALSE(combo->isVisibleTo(frame.MenuBar()));
    EXPECT_FALSE(frame.MenuBar()->IsSongMenu());
}

TEST_F(UndoMenuTest, PlaceUnderTheMouseIsHitTestedOnlyWhenSomethingMoved) {
    auto* view = dynamic_cast<FakeView*>(frame.GetActiveScoreView());
    ASSERT_NE(nullptr, view);
    // The context is filled with fixed values first, so that later updates compare against a known
    // state.
    view->underMouse.live = false;
    view->underMouse.pageIndex = 0;
    view->underMouse.measureCount = 12;
    frame.UpdateIdleControls();
    const int first = view->underMouseAsked;
    EXPECT_GT(first, 0);
    // Commands that move neither the mouse nor the page ask nothing again.
    for (int i = 0; i < 5; ++i) frame.UpdateIdleControls();
    EXPECT_EQ(first, view->underMouseAsked);
    EXPECT_EQ("Piano", frame.GetStatusBar()->PaneText(CCustomStatusBar::kTrackPane));
    // Another scroll, page, measures on the page or layout of it: asked again, once each.
    int asked = first;
    // Each step changes one field alone, which shows that every one of these four is compared.
    const std::vector<std::function<void(CShellView::SUnderMouse&)>> moves{
        [](CShellView::SUnderMouse& c) { c.scrollY = 40; },
        [](CShellView::SUnderMouse& c) { c.pageIndex = 1; },
        [](CShellView::SUnderMouse& c) { c.measureCount = 11; },
        [](CShellView::SUnderMouse& c) { ++c.generation; },
    };
    for (const auto& move : moves) {
        move(view->underMouse);
        frame.UpdateIdleControls();
        frame.UpdateIdleControls();
        // Two updates follow each change but the count goes up by one: the second update finds the
        // context it already knows.
        EXPECT_EQ(++asked, view->underMouseAsked);
    }
    // While a playback moves the place by itself: asked at every update.
    view->underMouse.live = true;
    frame.UpdateIdleControls();
    frame.UpdateIdleControls();
    // Nothing in the context differs between these two updates; the live flag alone makes both
    // ask.
    EXPECT_EQ(asked + 2, view->underMouseAsked);
}

TEST_F(UndoMenuTest, MenusAreReadiedInIdleStepsOnceAPageShows) {
    auto* view = dynamic_cast<FakeView*>(frame.GetActiveScoreView());
    ASSERT_NE(nullptr, view);
    std::vector<QMenu*> menus;
    for (QAction* top : frame.MenuBar()->actions())
        if (top->menu()) menus.push_back(top->menu());
    // Goes by index because submenus are appended while the loop runs, which would invalidate
    // iterators. The growing list also brings in submenus of submenus.
    for (size_t i = 0; i < menus.size(); ++i)
        for (QAction* a : menus[i]->actions())
            if (a->menu()) menus.push_back(a->menu());
    ASSERT_GT(menus.size(), 8u);
    auto readied = [&] {
        size_t n = 0;
        // Qt sets this attribute once a widget has been created at the window-system level, which
        // can happen without it being shown. That makes it a sign of a readied menu.
        for (QMenu* m : menus) n += m->testAttribute(Qt::WA_WState_Created) ? 1 : 0;
        return n;
    };
    // No page yet: nothing is readied.
    view->hasPages = false;
    frame.UpdateIdleControls();
    QCoreApplication::processEvents();
    EXPECT_EQ(0u, readied());
    // In steps once a page shows, until all are.
    view->hasPages = true;
    frame.UpdateIdleControls();
    EXPECT_GE(readied(), 1u);
    // Allows at most one turn of the event loop for each menu, so the loop ends even if some menu
    // is never readied.
    for (size_t step = 0; step < menus.size() && readied() < menus.size(); ++step) QCoreApplication::processEvents();
    EXPECT_EQ(menus.size(), readied());
    for (QMenu* m : menus) EXPECT_FALSE(m->isVisible());
}

TEST(MainFrameMessagesTest, EngineErrorsReachTheUserOnce) {
    // Catches message boxes, so none waits for a user, and keeps them for the checks below.
    CScriptedPrompt prompt;
    CCantrixMainFrame frame;
    CCustomStatusBar* bar = frame.GetStatusBar();
    QStringList traced;
    bar->SetTraceHook([&](const QString& t) { traced << t; });

    KE::SetLastEngineError(4711, "Cannot split this staff", "staff 3");
    frame.ShowEngineMessage();
    // The bar shows the message alone, while the tooltip also holds the detail on a line of its
    // own.
    EXPECT_EQ("Cannot split this staff (Hit Esc to clear message.)", bar->BarText());
    EXPECT_EQ("Cannot split this staff\nstaff 3\n(Hit Esc to clear message.)", bar->ToolTipText());
    EXPECT_EQ(2, bar->Level());
    // The trace gets the bare message, without the detail and without the hint about Esc.
    EXPECT_EQ(QStringList{"Cannot split this staff"}, traced);
    // Number 0 stands for no error: showing it takes the earlier message down instead of putting
    // up an empty one.
    KE::SetLastEngineError(0, "", "");
    frame.ShowEngineMessage();
    EXPECT_FALSE(bar->IsTimedMessageUp());

    // The music-font error: a message box the first time, silence after.
    KE::SetLastEngineError(17298, "font", nullptr);
    frame.ReportException("Unexpected error");
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Ondrel's music font named 'Sonoret' cannot be loaded."));
    // The error is set again before the second report, so the silence that follows comes from the
    // message having been shown already and not from a missing error.
    KE::SetLastEngineError(17298, "font", nullptr);
    frame.ReportException("Unexpected error");
    EXPECT_EQ(1u, prompt.Prompts().size());
    EXPECT_FALSE(bar->IsTimedMessageUp());

    KE::SetLastEngineError(0, "", "");
    // With no engine error set, the text passed in is shown itself.
    frame.ReportException("Unexpected error");
    EXPECT_EQ("Unexpected error (Hit Esc to clear message.)", bar->BarText());
}

// A score view that records the measures it is asked to show.
struct MeasureShowingView : FakeView {
    using FakeView::FakeView;
    void ShowMeasure(int m) override { shown.push_back(m); }
    std::vector<int> shown;
};

TEST(MainFrameCommandsTest, TheLayoutWorkersEndReachesTheActiveView) {
    FakeDocument doc;
    CCantrixMainFrame frame;
    frame.show();
    auto* view = new MeasureShowingView(EViewKind::Score, &doc);
    frame.AddChild(view);
    // Posted from the worker's thread to the frame's message window.
    auto post = [&](WPARAM result) {
        // The join makes sure the message is posted before this thread turns to its events. The
        // handler then runs on this thread, not on the worker's.
        std::thread([&] { PostMessage(frame.GetMessageWindow(), KE::kMsgRepaginationFinished, result, 0); }).join();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    post(0);
    // The view is asked once, with -1 for the measure.
    EXPECT_EQ(std::vector<int>{-1}, view->shown);
    post(KE::kRepaginationFailed);
    // Still one entry: after a failure the view is left alone and only the status bar reports it.
    EXPECT_EQ(std::vector<int>{-1}, view->shown);
    EXPECT_EQ("Error repaginating score.", frame.GetStatusBar()->BarText());
}

TEST(MainFrameCommandsTest, LayoutKaraokeAndMaximise) {
    FakeDocument doc;
    CCantrixMainFrame frame;
    frame.show();
    auto* view = new FakeView(EViewKind::Score, &doc);
    CChildFrame* child = frame.AddChild(view);

    auto* scroll = new MeasureShowingView(EViewKind::Score, &doc);
    // This view becomes the active one, so the layout events go to it and not to the first.
    frame.AddChild(scroll);
    frame.SetLayoutSkip();
    QCoreApplication::postEvent(&frame, new CNumberedEvent(CNumberedEvent::kLayoutFinished));
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll->shown.empty());  // the skip is used up
    CNumberedEvent layout(CNumberedEvent::kLayoutFinished);
    // sendEvent delivers at once, so no turn of the event loop is needed here.
    QCoreApplication::sendEvent(&frame, &layout);
    EXPECT_EQ(std::vector<int>{-1}, scroll->shown);

    const bool before = frame.KaraokeLineBreaks();
    frame.OnCmdMsg(43001);
    EXPECT_NE(before, frame.KaraokeLineBreaks());
    EXPECT_EQ(10000, scroll->engravedFrom);
    // Stands in for the question whether playback has stopped; false means it is still running.
    frame.SetStoppedQuery([] { return false; });
    frame.OnCmdMsg(43001);  // refused while playing
    // The flag still differs from its first value, so the second command did not flip it back.
    EXPECT_NE(before, frame.KaraokeLineBreaks());

    // While playing, song-changing items are off and playback is checked.
    frame.SetPlaybackRunning(true);
    QMenu* play = frame.MenuBar()->FindMenu("&Play");
    ASSERT_NE(nullptr, play);
    // Emitted by hand: the states of the items are brought up to date when the menu is about to
    // show, and this does it without opening a popup.
    emit play->aboutToShow();
    EXPECT_FALSE(frame.MenuBar()->FindAction(42007)->isEnabled());
    EXPECT_FALSE(frame.MenuBar()->FindAction(44013)->isEnabled());
    EXPECT_TRUE(frame.MenuBar()->FindAction(44004)->isChecked());
    EXPECT_TRUE(frame.MenuBar()->FindAction(44003)->isEnabled());

    // The command below works on the active window, so the first child has to be made active
    // again.
    frame.MdiArea()->setActiveSubWindow(child);
    frame.OnCmdMsg(42024);
    EXPECT_TRUE(child->isMaximized());
}

TEST(MainFrameSettingsTest, FlagsComeFromTheSettingsAndKaraokeGoesBack) {
    SettingsFiles files;
    {
        // The inner block ends this run, frame included, before the next run opens the same files.
        SettingsRun run(files);
        run.settings.Set(ESetting::ShowMdiTabs, 0);
        run.settings.Set(ESetting::ShowKaraokeLineBreaks, 1);
        run.settings.Set(ESetting::HearMetronomeDuringPlayback, 0);
        CCantrixMainFrame frame;
        // The flags are read from the settings at this call; each was set above so that its value
        // can be checked right after.
        frame.SetAppSettings(&run.settings);
        EXPECT_FALSE(frame.SongTabsShown());
        EXPECT_TRUE(frame.KaraokeLineBreaks());
        EXPECT_FALSE(frame.IsMetronomeOn());
        // Flips the karaoke flag from 1 to 0. The result is looked for only in the next run, which
        // shows that it was stored and not just kept by the frame.
        frame.OnCmdMsg(43001);
        // Flips the song tabs from 0 to 1, which the settings show at once.
        frame.OnCmdMsg(43967);
        EXPECT_EQ(1, run.settings.Get(ESetting::ShowMdiTabs));
    }
    SettingsRun next(files);
    EXPECT_EQ(0, next.settings.Get(ESetting::ShowKaraokeLineBreaks));
}

TEST(MainFrameScreenshotTest, TwoSongWindowsMenuAndStatusBar) {
    FakeDocument docA;
    FakeDocument docB;
    CCantrixMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    auto* a = new FakeView(EViewKind::Score, &docA, "Minuet.ond");
    auto* b = new FakeView(EViewKind::Score, &docB, "Prelude.mid");
    // The pages are numbered from 5 and the view has three, so they run from 5 to 7. Index 1 is
    // therefore page 6.
    b->firstPage = 5;
    b->pageIndex = 1;
    frame.AddChild(a);
    frame.AddChild(b);
    frame.TileChildren(false);
    frame.GetStatusBar()->SetNormalText("Ready");
    frame.SetQuickCommandText("qm");
    frame.GetStatusBar()->SetPaneText(CCustomStatusBar::kTrackPane, "Piano");
    frame.GetStatusBar()->SetPaneText(CCustomStatusBar::kLocationPane, "12:3:0");
    frame.GetStatusBar()->SetPaneText(CCustomStatusBar::kPitchPane, "C#4");
    QCoreApplication::processEvents();
    const QImage shot = frame.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = QDir::currentPath() + "/main_frame_two_songs.png";
    EXPECT_TRUE(shot.save(path));
    // 5 + 1 gives the current page, and 5 + 3 - 1 gives the last.
    EXPECT_EQ("page 6 of 5 to 7", frame.GetStatusBar()->PaneText(CCustomStatusBar::kPagePane));
    // A page turned by the view itself shows once the program falls idle.
    b->pageIndex = 2;
    // The view tells nobody that its page changed; the idle update reads it again and finds index
    // 2, page 7.
    frame.UpdateIdleControls();
    EXPECT_EQ("page 7 of 5 to 7", frame.GetStatusBar()->PaneText(CCustomStatusBar::kPagePane));
}

}  // namespace
}  // namespace CX::test
