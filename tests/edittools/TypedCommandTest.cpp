// Typed commands: matching against a tool's table, typed numbers ended by
// Enter, and the numeric-entry dialog of the same commands from a menu.
#include <QLabel>
#include <QLineEdit>

#include "app/tools/NumericEntryDlg.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace {

// Types characters into the view and checks which commands and numbers reach the note tool. The
// characters gather in a buffer that is matched against the tool's table: a full match sends its
// command at once, a possible beginning waits for more, and anything else is dropped. An entry
// that takes a number waits for Enter, which delivers command and number together. The same kind
// of command run from a menu gets its number from a dialog instead, which the tests answer through
// a static hook.
class TypedCommandTest : public CToolFixture {
protected:
    void TearDown() override {
        // The answer is static and may hold references to a finished test's locals, so it is
        // cleared before another test can open the dialog.
        CNumericEntryDlg::SetTestAnswer({});
        CToolFixture::TearDown();
    }
};

TEST_F(TypedCommandTest, NoteTableMatchesInOrder) {
    const auto& table = CToolTypedCommands::NoteTool();
    ASSERT_EQ(118u, table.size());
    // "ds" stands twice; the staff move comes first and wins.
    EXPECT_STREQ("ds", table[28].text);
    EXPECT_STREQ("ds", table[45].text);
    struct Case {
        const char* buffer;
        // Zero stands for no match; canGrow then tells whether further characters could still
        // complete an entry.
        int command;
        bool canGrow;
    };
    for (const Case& c :
         {Case{"ds", 32855, false}, Case{"1.", 34728, false}, Case{".", 34728, false}, Case{"0.", 34730, false},
          Case{"0d", 34730, false}, Case{"33", 34733, false}, Case{"x", 43159, false}, Case{"d", 0, true},
          Case{"gs", 0, true}, Case{"d=", 0, true}, Case{"z", 0, false}, Case{"dz", 0, false}}) {
        bool noPrefix = false;
        EXPECT_EQ(c.command, noteTool->MatchTypedCommand(QString::fromLatin1(c.buffer), noPrefix)) << c.buffer;
        // The flag counts only when nothing matched: "d" gives 0 with the flag false and may grow,
        // "z" gives 0 with the flag true and may not.
        EXPECT_EQ(c.canGrow, c.command == 0 && !noPrefix) << c.buffer;
        EXPECT_FALSE(noteTool->IsNumberPending()) << c.buffer;
    }
    // Starts as true, so that the check below shows that the call itself cleared it.
    bool noPrefix = true;
    EXPECT_EQ(0, noteTool->MatchTypedCommand(QStringLiteral("d=2"), noPrefix));
    EXPECT_FALSE(noPrefix);
    EXPECT_TRUE(noteTool->IsNumberPending()) << "an operator before # starts a number";
}

TEST_F(TypedCommandTest, TypedCharactersSendCommandsToTheTool) {
    SelectNote(0, 480);
    ASSERT_EQ(static_cast<CTool*>(noteTool), tools->GetActiveTool());
    Type("4");
    Type("33");
    Type("ds");
    // No Enter is needed: "4" is sent at once, while the first 3 waits for the second because it
    // is no command by itself.
    EXPECT_EQ((std::vector<int>{10480, 34733, 32855}), noteTool->commands);
    // Caps Lock: upper case without Shift comes back lower case.
    noteTool->commands.clear();
    Type("SV");
    EXPECT_EQ(std::vector<int>{34704}, noteTool->commands);
    // A character that fits nothing restarts the buffer with itself, then drops it.
    noteTool->commands.clear();
    // "d" waits, "dz" fits nothing, so the buffer restarts as "z"; that begins no entry either and
    // is dropped, leaving "b" to match alone.
    Type("dzb");
    EXPECT_EQ(std::vector<int>{43156}, noteTool->commands);
    EXPECT_TRUE(frame.TypedBuffer().isEmpty());
}

TEST_F(TypedCommandTest, TypedNumberEndsWithEnterInSelectMode) {
    SelectNote(0, 480);
    Type("d=210");
    // Nothing is sent yet, as more digits could follow.
    EXPECT_TRUE(noteTool->commands.empty());
    Key(Qt::Key_Return);
    EXPECT_EQ(std::vector<int>{48960}, noteTool->commands);
    EXPECT_EQ(std::vector<int>{210}, noteTool->numbers);
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode()) << "the Enter was the number's";
    EXPECT_TRUE(frame.TypedBuffer().isEmpty());

    struct Case {
        const char* typed;
        std::vector<int> numbers;
    };
    // A letter among the digits spoils the number, so none is delivered. The Enter is still used
    // up then: the mode stays select, where a free Enter would switch to add.
    for (const Case& c :
         {Case{"v%250", {250}}, Case{"d=0", {0}}, Case{"v=6o", {}}, Case{"d=12x", {}}, Case{"a+30", {30}}}) {
        noteTool->numbers.clear();
        Type(QString::fromLatin1(c.typed));
        Key(Qt::Key_Return);
        EXPECT_EQ(c.numbers, noteTool->numbers) << c.typed;
        EXPECT_FALSE(noteTool->IsNumberPending()) << c.typed;
        EXPECT_EQ(CMouseModeMgr::kSelect, Mode()) << c.typed;
    }
}

TEST_F(TypedCommandTest, TypedNumberInAddModeSendsNothing) {
    tools->MouseModes().OnAddMode();
    Type("d=120");
    Key(Qt::Key_Return);
    EXPECT_TRUE(noteTool->commands.empty());
    EXPECT_TRUE(frame.TypedBuffer().isEmpty());
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode()) << "the Enter went on to the mode rule";
}

TEST_F(TypedCommandTest, MenuCommandAsksForTheNumberAndRefusesOutOfRange) {
    // Has to exist before the dialog runs, since it takes the message that the refused number
    // raises.
    CScriptedPrompt prompt;
    QString title, note;
    bool refusedKeptOpen = false;
    CNumericEntryDlg::SetTestAnswer([&](CNumericEntryDlg& dialog) {
        title = dialog.windowTitle();
        note = dialog.findChild<QLabel*>(QStringLiteral("Note"))->text();
        EXPECT_EQ(QStringLiteral("120"), dialog.Edit()->text());
        // 20000 lies above the limit of 19200, so this accept must leave the dialog open; 960 then
        // passes through the same dialog.
        dialog.Edit()->setText(QStringLiteral("20000"));
        dialog.accept();
        refusedKeptOpen = dialog.result() != QDialog::Accepted;
        dialog.Edit()->setText(QStringLiteral("960"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    int value = 0;
    ASSERT_TRUE(noteTool->GetNumberForCommand(44062, value));
    EXPECT_EQ(960, value);
    EXPECT_EQ(QStringLiteral("Set As-Performed Duration"), title);
    EXPECT_TRUE(note.endsWith(QStringLiteral("by typing, for example, d=210")));
    EXPECT_TRUE(refusedKeptOpen);
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(QStringLiteral("Please enter an integer between 1 and 19200."), prompt.Prompts()[0].text);
    // Cancel gives nothing.
    CNumericEntryDlg::SetTestAnswer([](CNumericEntryDlg& dialog) {
        dialog.reject();
        return false;
    });
    EXPECT_FALSE(noteTool->GetNumberForCommand(44053, value));
}

TEST_F(TypedCommandTest, NumericEntryDialogPicture) {
    CNumericEntryDlg dialog(QStringLiteral("Change Velocity as Percentage of Original Value"),
                            QStringLiteral("Enter percentage:"),
                            QString::fromLatin1(CToolTypedCommands::NumericEntry(44054)->note), 100, 10, 500);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(test::OutputPath(QStringLiteral("tools-numeric-entry.png"))));
    // Focus can be demanded only of an active window, and not every platform activates a window
    // shown in a test.
    EXPECT_TRUE(dialog.Edit()->hasFocus() || !dialog.isActiveWindow());
}

}  // namespace
}  // namespace CX::tooltest
