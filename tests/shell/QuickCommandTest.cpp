/*
 * Types quick command codes, which begin with "q", and checks the status bar pane after each key.
 * A letter that can continue a code waits in the buffer; one that completes a code posts the
 * command and empties the pane; one that fits no code clears it and goes on to the view. The first
 * tests send keys through a frame with a focused view, the last two use the buffer and its table
 * directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX::test {
namespace {

struct QuickCommandTest : ::testing::Test {
    QuickCommandTest() {
        view = new FakeView(EViewKind::Score, &doc);
        frame.AddChild(view);
        frame.resize(800, 600);
        frame.show();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
    }
    QString Pane() const { return frame.GetStatusBar()->PaneText(CCustomStatusBar::kQuickCommandPane); }
    // Types the characters one by one; answers the pane after each.
    QStringList Type(const char* text) {
        QStringList panes;
        for (const char* c = text; *c; ++c) {
            QTest::keyClick(view, *c);
            panes << Pane();
        }
        // A completed code posts its command, so the view sees it only once events are processed.
        QCoreApplication::processEvents();
        return panes;
    }
    // Exactly once: a command posted twice fails as well as one that never came.
    bool Posted(int id) const { return std::count(view->commands.begin(), view->commands.end(), id) == 1; }

    FakeDocument doc;
    CCantrixMainFrame frame;
    FakeView* view;
};

TEST_F(QuickCommandTest, MetronomeCodePostsItsCommand) {
    ASSERT_EQ(view, QApplication::focusWidget());
    const bool metronome = frame.IsMetronomeOn();
    EXPECT_EQ((QStringList{"q", "qm", "qme", ""}), Type("qmet"));
    EXPECT_NE(metronome, frame.IsMetronomeOn());  // 44003, the frame's metronome switch
    EXPECT_TRUE(view->typed.isEmpty());
    EXPECT_FALSE(frame.IsQuickCommandTyping());
}

TEST_F(QuickCommandTest, UnknownLetterClearsAndGoesOn) {
    EXPECT_EQ((QStringList{"q", ""}), Type("qx"));
    EXPECT_EQ("x", view->typed);
    EXPECT_TRUE(view->commands.empty());
}

TEST_F(QuickCommandTest, PrefixesWaitAndQRestarts) {
    EXPECT_EQ((QStringList{"q", "qq"}), Type("qq"));  // "qqds" begins with it
    frame.ClearQuickCommand();
    // No code goes on from "qs" with a "q", so that letter starts a new code and is not passed to
    // the view.
    EXPECT_EQ((QStringList{"q", "qs", "q"}), Type("qsq"));
    frame.ClearQuickCommand();
    EXPECT_EQ((QStringList{"q", "qs", "qsi"}), Type("qsi"));  // "qsin", "qsis", "qsip"
    EXPECT_TRUE(view->typed.isEmpty());
}

TEST_F(QuickCommandTest, FirstExactMatchWins) {
    Type("qps");
    EXPECT_TRUE(Posted(57606));
    // The count must start from nothing again, because Posted looks at the whole list.
    view->commands.clear();
    Type("qpc");
    EXPECT_TRUE(Posted(42700));
    view->commands.clear();
    // "qcpss" only looks like a code: nothing begins with "qcp".
    EXPECT_EQ((QStringList{"q", "qc", ""}), Type("qcp"));
    EXPECT_EQ("p", view->typed);
    EXPECT_TRUE(view->commands.empty());
}

TEST_F(QuickCommandTest, ShiftQAsksAndCapsLockQStarts) {
    CScriptedPrompt prompt;
    QTest::keyClick(view, 'Q', Qt::ShiftModifier);
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(CCantrixMainFrame::kShiftQMessage, prompt.Prompts()[0].text);
    EXPECT_EQ("", Pane());
    EXPECT_EQ("Q", view->typed);  // not consumed

    // Caps Lock alone: the key gives "Q" without Shift.
    QTest::keyClick(view, 'Q');
    EXPECT_EQ("q", Pane());
    // The pane shows "qm": letters typed under Caps Lock are matched as lower case.
    QTest::keyClick(view, 'M');
    EXPECT_EQ("qm", Pane());
    EXPECT_EQ(1u, prompt.Prompts().size());
}

TEST_F(QuickCommandTest, EditControlsAndTypingToolsKeepTheirCharacters) {
    auto* edit = new QLineEdit(view);
    edit->show();
    edit->setFocus();
    // The line edit sits inside the view, yet its characters must not be collected as a code.
    QTest::keyClicks(edit, "qmet");
    EXPECT_EQ("qmet", edit->text());
    EXPECT_EQ("", Pane());

    view->setFocus();
    FakeTool tool;
    tool.takesChars = true;
    frame.SetCurrentTool(&tool);
    Type("qm");
    EXPECT_EQ("qm", view->typed);
    // The tool is a local, so the frame lets go of it before it is destroyed.
    frame.SetCurrentTool(nullptr);
}

TEST(QuickCommandBufferTest, AppendSetAndBackspace) {
    QStringList shown;
    std::vector<int> posted;
    CQuickCommands quick([&](const QString& t) { shown << t; }, [&](int id) { posted.push_back(id); });
    EXPECT_EQ("4", quick.Append('4'));
    EXPECT_EQ("4.", quick.Append('.'));
    // Character 8 is backspace: it takes the last character away, here leaving "4".
    EXPECT_EQ("4", quick.Append(QChar(8)));
    // Text in the buffer is not enough; typing means that a code beginning with "q" is under way.
    EXPECT_FALSE(quick.IsTyping());
    quick.SetText("q");
    EXPECT_TRUE(quick.IsTyping());
    EXPECT_TRUE(quick.Match('!'));
    EXPECT_TRUE(quick.Match('u'));
    EXPECT_TRUE(quick.Match('s'));
    EXPECT_TRUE(quick.Match('d'));
    EXPECT_EQ(std::vector<int>{48952}, posted);
    EXPECT_EQ("", shown.back());
    quick.Clear();
    EXPECT_EQ("", quick.Append(QChar(8)));

    const CQuickCommands::Row empty[] = {{"", 0}};
    quick.Start();
    // A command of 0 ends the table, so this one has no codes at all and even a "q" followed by
    // "m" finds nothing.
    EXPECT_FALSE(quick.Match('m', empty));
}

TEST(QuickCommandBufferTest, TableHasEveryCodeOnceEndedByZero) {
    int rows = 0;
    std::set<std::string> codes;
    for (const CQuickCommands::Row* r = CQuickCommands::Table(); r->command; ++r, ++rows) {
        EXPECT_EQ('q', r->code[0]);
        // The insertion reports false for a code already in the set, which catches duplicates.
        EXPECT_TRUE(codes.insert(r->code).second) << r->code;
    }
    // The typed-code list, and the four codes menu items name beside their text.
    EXPECT_EQ(97 + 4, rows);
}

}  // namespace
}  // namespace CX::test
