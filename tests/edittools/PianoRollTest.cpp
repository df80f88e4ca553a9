// The piano-roll manager's state and palette toolbars, its place at the end
// of the command chain, and the fallback tool.
#include "app/shell/PaletteMgr.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace {

class PianoRollTest : public CToolFixture {
protected:
    CPianoRollMgr& Roll() { return tools->PianoRoll(); }
};

// Command 42296 lays the adjustment bar 1778 over the toolbar of the current mode, and a second
// one takes it off again. Choosing a mode also takes it off, so 42296 followed by 42295 ends at
// 1769, not 1778.
TEST_F(PianoRollTest, PaletteCommandsChooseModeAndToolbar) {
    EXPECT_EQ(CPianoRollMgr::kBoth, Roll().GetMode());
    EXPECT_EQ(1764, Roll().GetToolbarId());
    // Starts from add mode, so that finding select mode afterwards proves the command made the
    // switch.
    tools->MouseModes().OnAddMode();
    EXPECT_TRUE(Roll().OnPaletteCommand(42296));
    EXPECT_EQ(1778, Roll().GetToolbarId());
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode()) << "each piano-roll choice enters select mode";
    EXPECT_TRUE(Roll().OnPaletteCommand(42296));
    EXPECT_EQ(1764, Roll().GetToolbarId()) << "twice: back to the mode's toolbar";
    EXPECT_TRUE(Roll().OnPaletteCommand(42294));
    EXPECT_EQ(1770, Roll().GetToolbarId());
    EXPECT_TRUE(Roll().OnPaletteCommand(42296));
    EXPECT_TRUE(Roll().OnPaletteCommand(42295));
    EXPECT_EQ(1769, Roll().GetToolbarId()) << "a mode switches the adjustment bar off";
    EXPECT_TRUE(Roll().OnPaletteCommand(42296));
    EXPECT_TRUE(Roll().OnPaletteCommand(42292));
    EXPECT_EQ(1764, Roll().GetToolbarId());
    EXPECT_TRUE(Roll().OnPaletteCommand(42243));
    // The return value tells whether the manager took the command; 42290 is not one of its own.
    EXPECT_FALSE(Roll().OnPaletteCommand(42290));
    EXPECT_TRUE(Roll().OnPaletteCommand(42293));
    EXPECT_TRUE(Roll().IsLocking());
}

// The flag and the palette are separate reasons to show the roll. Command 32953 toggles the flag,
// IsShown(false) asks for the flag alone, and IsShown(true) also counts a piano-roll toolbar
// current in the palette.
TEST_F(PianoRollTest, ShownByCommandOrByItsToolbar) {
    frame.OnCmdMsg(32953);
    EXPECT_TRUE(Roll().IsShown(false));
    frame.OnCmdMsg(32953);
    EXPECT_FALSE(Roll().IsShown(false));
    EXPECT_EQ(CPianoRollMgr::kBoth, Roll().EffectiveMode());
    CPaletteMgr* palette = frame.PaletteManager();
    ASSERT_NE(nullptr, palette);
    Roll().OnPaletteCommand(42295);
    // The flag is off again by now, so only toolbar 1769 can make the roll shown, and the
    // effective mode follows the one chosen by 42295.
    palette->SetCurrentCommand(1769);
    EXPECT_TRUE(Roll().IsShown(true)) << "a piano-roll toolbar shows it whatever the flag";
    EXPECT_FALSE(Roll().IsShown(false));
    EXPECT_EQ(CPianoRollMgr::kAsPerformed, Roll().EffectiveMode());
}

TEST_F(PianoRollTest, NoteCommandsReachTheNoteToolWhileAnotherToolIsCurrent) {
    tools->SwitchToTool(tools->Tool(CToolMgr::kRest));
    tools->MouseModes().OnAddMode();
    ASSERT_EQ(tools->Tool(CToolMgr::kRest), tools->GetActiveTool());
    frame.OnCmdMsg(42401);
    // Comparing the whole list shows that the command arrived once and that no other command
    // reached the note tool.
    EXPECT_EQ(std::vector<int>{42401}, noteTool->commands);
}

TEST_F(PianoRollTest, FallbackToolTypesItsOwnTableAndPassesCommandsOn) {
    ASSERT_EQ(static_cast<CTool*>(tools->NoObjectTool()), tools->GetActiveTool());
    // Typed to the fallback tool: its table, not the note tool's.
    bool noPrefix = false;
    // A match gives the command id and 0 means no match. "eb" gives 42292, whose toolbar is the
    // 1764 expected in the palette below, while "pn" is not in this table.
    EXPECT_EQ(42292, tools->NoObjectTool()->MatchTypedCommand(QStringLiteral("eb"), noPrefix));
    EXPECT_EQ(0, tools->NoObjectTool()->MatchTypedCommand(QStringLiteral("pn"), noPrefix));
    Type("eb");
    // The command chooses the piano roll's toolbar in the palette.
    ASSERT_NE(nullptr, frame.PaletteManager());
    EXPECT_EQ(1764, frame.PaletteManager()->CurrentTool());
    EXPECT_TRUE(tools->PianoRoll().IsShown(true));
}

TEST_F(PianoRollTest, EditObjectWithNothingSelectedOnlyTellsTheUser) {
    CScriptedPrompt prompt;
    // The same transaction must still be the last one after the command, which shows that no undo
    // step was completed, even if there was none to begin with.
    KE::CUndoTransaction* last = Song()->GetUndoManager()->GetLastCompletedTransaction();
    frame.OnCmdMsg(CTool::kEditObjectCommand);
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(QString::fromLatin1(CNoObjectSelectedTool::kSelectFirstMessage), prompt.Prompts()[0].text);
    EXPECT_EQ(EPromptIcon::Information, prompt.Prompts()[0].icon);
    EXPECT_EQ(last, Song()->GetUndoManager()->GetLastCompletedTransaction());
    // Its menu holds the two mouse modes, the current one checked.
    tools->InstallToolMenu(tools->NoObjectTool());
    QMenu* menu = tools->InstalledToolMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(QStringLiteral("&Object"), menu->title());
    // The check marks are set by this update, so it has to run before isChecked is read.
    for (QAction* a : menu->actions()) tools->UpdateCommandState(a);
    ASSERT_EQ(2, menu->actions().size());
    EXPECT_EQ(QStringLiteral("Select mode\tEnter, Esc, or Right Click"), menu->actions()[0]->text());
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    // popup returns at once, where exec would wait for a choice; the event round then lets the
    // menu appear before it is grabbed.
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(test::OutputPath(QStringLiteral("tools-object-menu.png"))));
    menu->hide();
}

}  // namespace
}  // namespace CX::tooltest
