// Popups inside a tool's menu: the note tool's duration popup holds the note
// values, dots and tuplets under the title of its mode, and each item runs
// its command through the frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <vector>

#include "app/tools/ToolMenu.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX {
namespace {

const std::vector<int> kDurationItems = {CommandId::NoteValueWhole,
                                         CommandId::NoteValueHalf,
                                         CommandId::NoteValueQuarter,
                                         CommandId::NoteValueEighth,
                                         CommandId::NoteValueSixteenth,
                                         CommandId::NoteValueThirtySecond,
                                         CommandId::NoteValueSixtyFourth,
                                         CommandId::NoteNoDot,
                                         CommandId::NoteOneDot,
                                         CommandId::NoteTwoDots,
                                         CommandId::NoteNoTuplet,
                                         CommandId::NoteTriplet,
                                         CommandId::NoteTripletDoubleFirst,
                                         CommandId::NoteQuintuplet};

class ToolSubmenuTest : public notetest::NoteViewFixture {
protected:
    // The popup of the title in the note tool's menu, or null.
    QMenu* Popup(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions())
            if (action->menu() && action->text() == title) return action->menu();
        return nullptr;
    }
    static std::vector<int> Commands(const QMenu& menu) {
        std::vector<int> ids;
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) ids.push_back(CToolMenu::CommandOf(action));
        return ids;
    }
    static QAction* Item(const QMenu& menu, int command) {
        for (QAction* action : menu.actions())
            if (CToolMenu::CommandOf(action) == command) return action;
        return nullptr;
    }
};

TEST_F(ToolSubmenuTest, TheAddModeDurationPopupSetsWhatTheNextNoteGets) {
    m_tools->MouseModes().OnAddMode();
    std::unique_ptr<QMenu> menu(m_noteTool->BuildToolMenu(&m_frame));
    QMenu* popup = Popup(*menu, QStringLiteral("Add note &duration"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Commands(*popup), kDurationItems);
    // The items live in the popup only.
    for (int command : kDurationItems) EXPECT_EQ(Item(*menu, command), nullptr) << command;
    // Each item, run from the popup, becomes the entry's choice.
    for (int command : kDurationItems) {
        SCOPED_TRACE(command);
        QAction* item = Item(*popup, command);
        ASSERT_NE(item, nullptr);
        item->trigger();
        emit popup->aboutToShow();
        EXPECT_TRUE(item->isCheckable());
        EXPECT_TRUE(item->isChecked());
    }
}

TEST_F(ToolSubmenuTest, TheSelectModeDurationPopupChangesTheSelectedNotes) {
    m_tools->MouseModes().OnSelectMode();
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    std::unique_ptr<QMenu> menu(m_noteTool->BuildToolMenu(&m_frame));
    EXPECT_EQ(Popup(*menu, QStringLiteral("Add note &duration")), nullptr);
    QMenu* popup = Popup(*menu, QStringLiteral("Change note &duration"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Commands(*popup), kDurationItems);
    const int steps = Steps();
    QAction* half = Item(*popup, CommandId::NoteValueHalf);
    ASSERT_NE(half, nullptr);
    half->trigger();
    Settle();
    KE::CNoteHead* head = Head(0, 480, 62);
    ASSERT_NE(head, nullptr);
    const CNoteToolEdits::STimes times = m_noteTool->Edits().TimesOf(*head);
    EXPECT_EQ(times.writtenRelease - times.writtenAttack, 960);
    // Run once, not again by the menu above the popup.
    EXPECT_EQ(Steps(), steps + 1);
}

}  // namespace
}  // namespace CX
