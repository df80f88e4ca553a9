// The current edit tool's menu in the program's menu bar: there from the
// moment a song opens, after "Region", following the tool, the mouse mode and
// the selection, put back after every rebuild of the bar, gone with the last
// song. And the note tool's palette key with nothing selected starts adding.
#include <QAction>
#include <QMenu>
#include <QTest>

#include "app/shell/CommandId.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/score/Score.h"
#include "tests/program/ProgramFixture.h"

namespace CX {
namespace {

class ToolMenuBarTest : public ProgramFixture {
protected:
    bool Start() {
        if (!StartOn(SmallSong(4))) return false;
        watcher.reset();
        SettleLayout();
        View()->setFocus();
        Settle();
        return true;
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    CToolMgr* Tools() const { return program->Tools(); }
    CCantrixMenuBar* Bar() const { return program->Frame()->MenuBar(); }

    // The titles of the menu bar's menus, in order.
    QStringList Titles() const {
        QStringList titles;
        for (QAction* top : Bar()->actions()) titles << top->text();
        return titles;
    }
    // The menu right after "Region", when it is the tool manager's.
    QMenu* ToolMenu() const {
        const QList<QAction*> tops = Bar()->actions();
        for (int i = 0; i + 1 < tops.size(); ++i)
            if (tops[i]->text() == QLatin1String("&Region")) {
                QMenu* menu = tops[i + 1]->menu();
                return menu && menu == Tools()->InstalledToolMenu() ? menu : nullptr;
            }
        return nullptr;
    }
    static bool Holds(const QMenu* menu, int command) {
        for (QAction* a : menu->actions())
            if (CToolMenu::CommandOf(a) == command) return true;
        return false;
    }
    QString ActiveName() const {
        CTool* tool = Tools()->GetActiveTool();
        return tool ? tool->GetName(false) : QString();
    }
    void ClickAt(QPoint point) {
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, point);
        Settle();
    }
    QPoint FirstNote() {
        View()->GetScore()->WaitForLayout();
        const auto heads = CToolGeometryFile::NoteHeads(*View());
        EXPECT_FALSE(heads.empty());
        return heads.empty() ? QPoint() : heads.front().center;
    }
    QPoint FirstOf(const char* kind) {
        View()->GetScore()->WaitForLayout();
        for (const auto& sign : CToolGeometryFile::Signs(*View()))
            if (sign.kind == QLatin1String(kind)) return sign.center;
        ADD_FAILURE() << "no " << kind << " on the page";
        return {};
    }
    // Paper with nothing under it: left of the first staff, above the systems.
    QPoint EmptyPaper() const { return QPoint(View()->width() / 2, 12); }
    int Selected() const { return int(View()->GetScore()->GetSelectionCount()); }
};

TEST_F(ToolMenuBarTest, ToolMenuStandsAfterRegionFromOpenToClose) {
    ASSERT_TRUE(Start());
    // Open: the note tool's select-mode menu, before anything is clicked.
    QMenu* menu = ToolMenu();
    ASSERT_NE(nullptr, menu) << Titles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QStringLiteral("&Note"), menu->title());
    EXPECT_TRUE(Holds(menu, CommandId::NoteCombineChord));
    EXPECT_TRUE(Holds(menu, CommandId::ToolDelete));
    EXPECT_FALSE(Holds(menu, CommandId::NoteAdd));

    // A note selected: still the note tool's.
    ClickAt(FirstNote());
    ASSERT_EQ(1, Selected());
    ASSERT_EQ(QStringLiteral("Note"), ActiveName());
    ASSERT_NE(nullptr, ToolMenu());
    EXPECT_EQ(QStringLiteral("&Note"), ToolMenu()->title());

    // A clef selected: the clef tool's menu takes the place.
    ClickAt(FirstOf("Clef"));
    ASSERT_EQ(QStringLiteral("Clef"), ActiveName());
    ASSERT_NE(nullptr, ToolMenu());
    EXPECT_EQ(QStringLiteral("&Clef"), ToolMenu()->title());

    // Rebuilt, the bar gets it back in its place, once.
    Bar()->Build(true);
    ASSERT_NE(nullptr, ToolMenu()) << Titles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QStringLiteral("&Clef"), ToolMenu()->title());
    EXPECT_EQ(1, Titles().count(QStringLiteral("&Clef")));

    // Nothing selected: the tool behind the fallback tool keeps its menu; no "Object" menu shows.
    ClickAt(EmptyPaper());
    ASSERT_EQ(0, Selected());
    ASSERT_NE(nullptr, ToolMenu());
    EXPECT_EQ(QStringLiteral("&Clef"), ToolMenu()->title());
    EXPECT_FALSE(Titles().contains(QStringLiteral("&Object")));

    // The last song closed: no tool menu, and none comes back with a rebuild.
    program->Frame()->OnCloseAllSongs();
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 0 && !Bar()->IsSongMenu(); }, 5000));
    Settle();
    EXPECT_EQ(nullptr, Tools()->InstalledToolMenu());
    for (const char* title : {"&Note", "&Clef", "&Object"})
        EXPECT_FALSE(Titles().contains(QLatin1String(title))) << title;
    Bar()->Build(false);
    EXPECT_EQ(nullptr, Tools()->InstalledToolMenu());

    // Opened again: there again at once.
    ASSERT_TRUE(EnsureSongOpen());
    ASSERT_NE(nullptr, ToolMenu()) << Titles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ToolMenuBarTest, NoteToolMenuFollowsTheMouseMode) {
    ASSERT_TRUE(Start());
    CMouseModeMgr& modes = Tools()->MouseModes();
    ClickAt(FirstNote());
    ASSERT_EQ(1, Selected());
    // Enter: add mode, and the add menu (with "Add note", without "Combine chord").
    QTest::keyClick(View(), Qt::Key_Return);
    Settle();
    ASSERT_TRUE(modes.IsAddMode());
    ASSERT_NE(nullptr, ToolMenu());
    EXPECT_EQ(QStringLiteral("&Note"), ToolMenu()->title());
    EXPECT_TRUE(Holds(ToolMenu(), CommandId::NoteAdd));
    EXPECT_FALSE(Holds(ToolMenu(), CommandId::NoteCombineChord));
    // Esc with nothing selected: select mode stays, with the select menu.
    QTest::keyClick(View(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(modes.IsSelectMode());
    ASSERT_NE(nullptr, ToolMenu());
    EXPECT_EQ(QStringLiteral("&Note"), ToolMenu()->title());
    EXPECT_FALSE(Holds(ToolMenu(), CommandId::NoteAdd));
    EXPECT_TRUE(Holds(ToolMenu(), CommandId::NoteCombineChord));
}

TEST_F(ToolMenuBarTest, ShiftNWithNothingSelectedStartsAddingNotes) {
    ASSERT_TRUE(Start());
    CMouseModeMgr& modes = Tools()->MouseModes();
    // From the clef tool too, not only from the note page the song opens on.
    for (const bool fromClef : {false, true}) {
        SCOPED_TRACE(fromClef ? "after a clef" : "on open");
        if (fromClef) {
            ClickAt(FirstOf("Clef"));
            ASSERT_EQ(QStringLiteral("Clef"), ActiveName());
        }
        ClickAt(EmptyPaper());
        ASSERT_EQ(0, Selected());
        ASSERT_TRUE(modes.IsSelectMode());
        ASSERT_EQ(QStringLiteral("Object"), ActiveName());

        QTest::keyClick(View(), 'N', Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(CMouseModeMgr::kAdd, modes.Mode());
        EXPECT_EQ(QStringLiteral("Note"), ActiveName());
        EXPECT_EQ(Tools()->NoteTool(), Tools()->GetCurrentTool());
        ASSERT_NE(nullptr, ToolMenu());
        EXPECT_TRUE(Holds(ToolMenu(), CommandId::NoteAdd));

        // Typed again while adding: still adding notes.
        QTest::keyClick(View(), 'N', Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(CMouseModeMgr::kAdd, modes.Mode());
        EXPECT_EQ(QStringLiteral("Note"), ActiveName());

        // Esc leaves add mode for good.
        QTest::keyClick(View(), Qt::Key_Escape);
        Settle();
        EXPECT_TRUE(modes.IsSelectMode());
    }
}

}  // namespace
}  // namespace CX
