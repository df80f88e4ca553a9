/*
 * Follows commands, keys, characters and posted events through the main frame to whichever part
 * takes them. Logging targets share one list, so the list shows both who was asked and in which
 * order, and a target that takes a command ends the search. Keys go to the frame's route functions
 * directly, with Shift and Ctrl as flags. Events posted to the frame arrive only when the test
 * processes events, while sent ones are handled at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QTest>
#include <QUrl>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/NumberedEvent.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX::test {
namespace {

// A focused window that answers the routing veto.
class VetoingWidget : public QWidget {
public:
    // The question arrives as a numbered event, and the answer is written back into that same
    // event for the sender to read. The type is checked before the cast, since other events are
    // not of that class.
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == CNumberedEvent::kRoutingVeto) {
            static_cast<CNumberedEvent*>(e)->SetValue(1);
            return true;
        }
        return QWidget::event(e);
    }
};

struct RoutingTest : ::testing::Test {
    RoutingTest() {
        view = new FakeView(EViewKind::Score, &doc);
        frame.AddChild(view);
        frame.show();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
    }
    // Puts a logging target at each of the seven places and adds the tool, all writing to one
    // list. Only tests about the order or the silence of these parts call it.
    void InstallTargets() {
        for (auto& [which, name] : std::vector<std::pair<CMainFrame::ETarget, std::string>>{
                 {CMainFrame::ETarget::Application, "app"},
                 {CMainFrame::ETarget::ToolBarManager, "toolbars"},
                 {CMainFrame::ETarget::PaletteManager, "palettes"},
                 {CMainFrame::ETarget::PianoRollManager, "pianoroll"},
                 {CMainFrame::ETarget::ToolPalette, "palette"},
                 {CMainFrame::ETarget::MouseModeManager, "modes"},
                 {CMainFrame::ETarget::MainToolBar, "toolbar"}}) {
            // Each target is allocated on its own, so the pointer given to the frame stays good
            // when the vector grows.
            targets.push_back(std::make_unique<LoggingTarget>(name, &log));
            frame.SetTarget(which, targets.back().get());
        }
        frame.SetCurrentTool(&tool);
    }

    FakeDocument doc;
    CCantrixMainFrame frame;
    FakeView* view;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoggingTarget>> targets;
    FakeTool tool{&log};
};

TEST_F(RoutingTest, CommandsVisitTheChainInOrder) {
    InstallTargets();
    // No target takes 47001, so the command travels the whole chain and comes back as not handled.
    EXPECT_FALSE(frame.OnCmdMsg(47001));
    EXPECT_EQ(
        (std::vector<std::string>{"palette", "modes", "toolbar", "app", "toolbars", "palettes", "tool", "pianoroll"}),
        log);
    // The view was asked too; it keeps its own list and so does not appear in the log.
    EXPECT_EQ(std::vector<int>{47001}, view->commands);

    // Without a score view the palette, toolbar and tool are left out.
    log.clear();
    // Taking the override away and opening a start page leaves the frame without an active score.
    frame.SetOverrideScoreView(nullptr);
    auto* page = new FakeView(EViewKind::StartPage, nullptr, "Start");
    frame.AddChild(page);
    frame.OnCmdMsg(47001);
    EXPECT_EQ((std::vector<std::string>{"modes", "app", "toolbars", "palettes", "pianoroll"}), log);
}

TEST_F(RoutingTest, FocusedWindowVetoEndsRoutingAfterTheFramework) {
    InstallTargets();
    auto* chart = new VetoingWidget;
    chart->setParent(view);
    chart->setFocusPolicy(Qt::StrongFocus);
    chart->show();
    chart->setFocus();
    ASSERT_EQ(chart, QApplication::focusWidget());
    // The focused chart answers the veto, so the search stops early: only the application is
    // asked, and neither the palette nor the tool hears of the command.
    EXPECT_FALSE(frame.OnCmdMsg(47001));
    EXPECT_EQ(std::vector<std::string>{"app"}, log);
}

TEST_F(RoutingTest, FirstTakerEndsTheChain) {
    std::vector<std::string> local;
    // The last argument makes this target take the command, so the piano roll after it must not be
    // asked.
    LoggingTarget palettes("palettes", &local, true);
    LoggingTarget pianoRoll("pianoroll", &local);
    frame.SetTarget(CMainFrame::ETarget::PaletteManager, &palettes);
    frame.SetTarget(CMainFrame::ETarget::PianoRollManager, &pianoRoll);
    EXPECT_TRUE(frame.OnCmdMsg(42250));
    EXPECT_EQ(std::vector<std::string>{"palettes"}, local);

    view->handles.insert(33890);
    local.clear();
    EXPECT_TRUE(frame.OnCmdMsg(33890));  // passed on to the view by the frame itself
    // The view takes the command before the palette manager's turn, so the log stays empty.
    EXPECT_TRUE(local.empty());
}

TEST_F(RoutingTest, PostedCommandKeepsItsNumber) {
    frame.PostCommand(33890);
    // Posting only queues the command; the view receives it here, with its number unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<int>{33890}, view->commands);
}

// One key has several uses, and each press must do only its own share. The first takes the message
// down and nothing else, the second goes to the tool, clears the selection and leaves add mode,
// and the third finds select mode already on.
TEST_F(RoutingTest, EscClearsATimedMessageFirst) {
    InstallTargets();
    frame.SetMouseMode(CCantrixMainFrame::kAdd);
    frame.GetStatusBar()->ShowTimedMessage("Cannot do that", nullptr, 2);
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_Escape, false, false));
    EXPECT_FALSE(frame.GetStatusBar()->IsTimedMessageUp());
    EXPECT_TRUE(tool.keys.empty());
    EXPECT_EQ(0, view->selectionsCleared);
    EXPECT_EQ(CCantrixMainFrame::kAdd, frame.MouseMode());

    // The next Esc reaches the tool, clears the selection and leaves add mode.
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_Escape, false, false));
    EXPECT_EQ(std::vector<int>{Qt::Key_Escape}, tool.keys);
    EXPECT_EQ(1, view->selectionsCleared);
    EXPECT_EQ(CCantrixMainFrame::kSelect, frame.MouseMode());
    // In select mode it clears again but is not consumed.
    EXPECT_FALSE(frame.RouteKeyDown(view, Qt::Key_Escape, false, false));
    EXPECT_EQ(2, view->selectionsCleared);
}

TEST_F(RoutingTest, EnterFinishesEntryOnlyWithoutShiftOrCtrl) {
    std::vector<int> switched;
    frame.SetPaletteSwitch([&](int id) { switched.push_back(id); });
    frame.SetCurrentTool(&tool);
    tool.enterFinishes = true;
    // Shift is the first flag and Ctrl the second. With either one down, Enter is an ordinary key:
    // the tool is offered it and no entry is finished.
    EXPECT_FALSE(frame.RouteKeyDown(view, Qt::Key_Return, true, false));
    EXPECT_FALSE(frame.RouteKeyDown(view, Qt::Key_Return, false, true));
    EXPECT_TRUE(switched.empty());
    EXPECT_EQ(2u, tool.keys.size());  // offered to the tool instead

    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_Return, false, false));
    EXPECT_EQ(std::vector<int>{128}, switched);
    EXPECT_EQ(1, view->selectionsCleared);

    view->textEditor = true;
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_Return, false, false));
    // Still one switch from before: in a text editor Enter is taken but leaves the palette alone.
    EXPECT_EQ(1u, switched.size());
}

TEST_F(RoutingTest, DeleteGoesToTheToolAndOtherKeysToThePaletteWithCtrl) {
    frame.SetCurrentTool(&tool);
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_Delete, false, false));
    EXPECT_EQ(1, tool.deleted);

    std::vector<int> paletteKeys;
    frame.SetPaletteKeyRoute([&](int key, bool, bool) {
        paletteKeys.push_back(key);
        return true;
    });
    // Without Ctrl the palette is not asked, although it would accept the key.
    EXPECT_FALSE(frame.RouteKeyDown(view, Qt::Key_A, false, false));
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_A, false, true));
    EXPECT_EQ(std::vector<int>{Qt::Key_A}, paletteKeys);
    tool.takesKeys = true;
    EXPECT_TRUE(frame.RouteKeyDown(view, Qt::Key_B, false, true));
    // The tool comes before the palette. Once it takes keys, Ctrl+B ends there and the palette's
    // list keeps only the A.
    EXPECT_EQ(1u, paletteKeys.size());
}

TEST_F(RoutingTest, CharactersGoToTheToolThenThePaletteWithCapsLockUndone) {
    struct CharTool : FakeTool {
        // Takes only a small "a" but notes each character it is offered, so refused ones show up
        // in the list too.
        bool OnChar(CShellView*, QChar c) override {
            chars += c;
            return c == QLatin1Char('a');
        }
        QString chars;
    } charTool;
    QString palette;
    frame.SetCurrentTool(&charTool);
    frame.SetPaletteCharRoute([&](QChar c, bool) {
        palette += c;
        return true;
    });
    // A capital without Shift is turned into "a", which the tool takes, so the palette never sees
    // it. The "B" below keeps its case because Shift is down, is refused by the tool and goes on
    // to the palette. The "c" with Ctrl is refused as well but stops there, which leaves "aBc" for
    // the tool and "B" for the palette.
    EXPECT_TRUE(frame.RouteCharToTool(view, 'A', false, false));  // Caps Lock: 'a'
    EXPECT_TRUE(frame.RouteCharToTool(view, 'B', true, false));   // Shift: stays 'B'
    EXPECT_FALSE(frame.RouteCharToTool(view, 'c', false, true));  // Ctrl: no palette
    EXPECT_EQ("aBc", charTool.chars);
    EXPECT_EQ("B", palette);
}

TEST_F(RoutingTest, NeedSongButtonsAskForASongWithoutView) {
    CScriptedPrompt prompt;
    frame.SetOverrideScoreView(nullptr);
    auto* page = new FakeView(EViewKind::StartPage, nullptr, "Start");
    frame.AddChild(page);
    // The command counts as handled although nothing was done but show the message.
    EXPECT_TRUE(frame.OnCmdMsg(4001));
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Please first open a song file (.ond or .mid)"));
}

TEST_F(RoutingTest, ThreeDroppedFilesOpenTheFirst) {
    QStringList opened;
    frame.SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile("/tmp/a.ond"), QUrl::fromLocalFile("/tmp/b.mid"), QUrl::fromLocalFile("/tmp/c.ond")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drag is sent before the drop, as in a real one, and must be accepted with three files in
    // it.
    QCoreApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    EXPECT_EQ(QStringList{"/tmp/a.ond"}, opened);

    // A path handed over in a numbered event goes through the same opener as a dropped file. The
    // event is made with new because the queue deletes it after delivery.
    QCoreApplication::postEvent(&frame, new CNumberedEvent(CNumberedEvent::kHandOver, 0, "/tmp/d.ond"));
    QCoreApplication::processEvents();
    EXPECT_EQ((QStringList{"/tmp/a.ond", "/tmp/d.ond"}), opened);
}

TEST_F(RoutingTest, EngineReportsReachTheMessagePane) {
    QCoreApplication::postEvent(&frame, new CNumberedEvent(CNumberedEvent::kNoAutoChannel));
    QCoreApplication::processEvents();
    EXPECT_EQ("No MIDI channels are available for an auto-channel track.", frame.GetStatusBar()->BarText());
    QCoreApplication::postEvent(&frame, new CNumberedEvent(CNumberedEvent::kRepaginateError));
    QCoreApplication::processEvents();
    // The later report replaces the earlier one in the pane.
    EXPECT_EQ("Error repaginating score.", frame.GetStatusBar()->BarText());

    // A menu hint shows while the pointer is on the item, then the text comes back.
    QStatusTipEvent hint("Opens a song");
    QCoreApplication::sendEvent(&frame, &hint);
    EXPECT_EQ("Opens a song", frame.GetStatusBar()->BarText());
    // An empty hint means that the pointer has left the item. The pane must then go back to the
    // last report and not turn blank.
    QStatusTipEvent leave("");
    QCoreApplication::sendEvent(&frame, &leave);
    EXPECT_EQ("Error repaginating score.", frame.GetStatusBar()->BarText());
}

}  // namespace
}  // namespace CX::test
