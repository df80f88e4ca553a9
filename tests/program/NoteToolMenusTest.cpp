// The note tool's menus in the running program: the piano roll's by-ticks
// commands with their dialogs, the timing texts that follow the edit mode,
// the complete note menus, "Show piano roll" on its key, and the piano
// roll's bars on the page.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/NoteHead.h"
#include "tests/program/ProgramFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Drives the note tool's menus by simulated clicks and keys in the running program, then checks
// the rows found, the undo steps left and the pixels drawn. Each test begins with Start, which
// opens a small song and gives the view the focus; tests that need a note then click one through
// SelectSecondNote. Which menu is installed depends on the tool and the mode, so rows are looked
// up with Find after those are set. Edits are judged by the song's undo manager, whose count and
// step name tell whether a command was one step.
class NoteToolMenusTest : public ProgramFixture {
protected:
    // Gives false when the song did not open, so callers wrap it in ASSERT_TRUE before they touch
    // View(). The focus is set after the layout has settled, because the tests send their keys to
    // the view.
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
    QMenu* ToolMenu() const { return Tools()->InstalledToolMenu(); }
    // Also in the menu's popups (note values, dots and tuplets stand in one).
    static QAction* Find(const QMenu* menu, int command) {
        // Depth first: a row is compared before its own popup is entered, and a popup without the
        // command does not end the search, so the rows after it are still tried. The first match
        // wins, and nullptr means that no level holds the command.
        for (QAction* a : menu->actions()) {
            if (CToolMenu::CommandOf(a) == command) return a;
            if (a->menu())
                if (QAction* inner = Find(a->menu(), command)) return inner;
        }
        return nullptr;
    }
    // Clicks a note of the second measure (its attack can move left).
    void SelectSecondNote() {
        // The click needs the heads' final places, so the layout must be finished before their
        // centres are read.
        View()->GetScore()->WaitForLayout();
        // A null point doubles as "none found yet": the first head of measure 1, counted from 0,
        // fills it and later heads are passed over. The ASSERT below catches a measure without
        // heads before anything is clicked.
        QPoint at;
        for (const auto& head : CToolGeometryFile::NoteHeads(*View()))
            if (head.measure == 1 && at.isNull()) at = head.center;
        ASSERT_FALSE(at.isNull());
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
        ASSERT_EQ(View()->GetScore()->GetSelectionCount(), 1);
    }
    // Gives nullptr also when the first selected symbol is something other than a note head, so
    // tests check the result before using it.
    KE::CNoteHead* Selected() const {
        KE::POSITION pos = nullptr;
        return dynamic_cast<KE::CNoteHead*>(View()->GetScore()->GetFirstSelected(pos));
    }
    // Asked from the song on each call, so the tests hold no reference of their own across edits.
    KE::CUndoManager& Undo() const { return *View()->GetSong()->GetActiveUndoManager(); }
    std::string UndoName() const {
        // Zeroed first, so the result is an empty string if GetUndoName writes nothing.
        char name[128] = {};
        Undo().GetUndoName(name, sizeof name);
        return name;
    }
    void Type(const char* text) {
        QTest::keyClicks(View(), QString::fromLatin1(text));
        Settle();
    }
    // Shift + Y: the piano roll's palette, both timings edited.
    void ShowPianoRoll() {
        QTest::keyClick(View(), Qt::Key_Y, Qt::ShiftModifier);
        Settle();
    }
    // Chooses the tool menu's item; its dialog, titled as expected, gets the number.
    QString ChooseWithNumber(int command, const QString& number) {
        QString title;
        // The timer has to be set before the action is triggered: a modal dialog runs its own
        // event loop inside trigger(), which would not return until someone answered. The callback
        // fires in that loop, reads the title, fills the first line edit and accepts. If no dialog
        // is up, the title stays empty and the caller's comparison fails.
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title = dialog->windowTitle();
            if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(number);
            dialog->accept();
        });
        QAction* action = Find(ToolMenu(), command);
        EXPECT_NE(action, nullptr) << command;
        // A missing row is reported above and skipped here, so the remaining cases still run.
        if (action) action->trigger();
        SettleLayout();
        return title;
    }
    // Pixels of the view's picture in the piano roll's fill colour.
    int RollFillPixels() {
        // Without this wait the grab could show a page whose layout is still under way.
        View()->GetScore()->WaitForLayout();
        // Pixels must match the opaque yellow exactly, so edges blended with the background are
        // not counted. The tests therefore ask just for zero or more than zero, not for an exact
        // area.
        const QImage image = View()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 255, 0)) ++count;
        return count;
    }
};

TEST_F(NoteToolMenusTest, PianoRollMenuRunsEachByTicksCommandAsOneStep) {
    ASSERT_TRUE(Start());
    SelectSecondNote();
    ShowPianoRoll();
    ASSERT_NE(ToolMenu(), nullptr);
    ASSERT_EQ(ToolMenu()->title(), QStringLiteral("&Piano Roll"));
    EXPECT_NE(Find(ToolMenu(), CommandId::PianoRollDurationAdjustment), nullptr);

    // One row of the table: the menu command, the dialog title it must show, the expected change
    // in ticks and the undo step's name.
    struct SCase {
        int command;
        const char* title;
        long attack, release;  // change of each, for 60 ticks
        const char* step;
    };
    // Three pairs, each differing in which end of the note moves. For a note performed from 1920
    // to 2400, a shift right by 60 gives 1980 to 2460, a move of the attack right gives 1980 to
    // 2400, and a longer duration gives 1920 to 2460. Both directions of a pair share one step
    // name, so the sign of the change is what tells them apart.
    const SCase cases[] = {
        {CommandId::NoteShiftPerformedRightDialog, "Shift As-Performed Notes Right", 60, 60,
         "Shift attack and release, as-performed only"},
        {CommandId::NoteShiftPerformedLeftDialog, "Shift As-Performed Notes Left", -60, -60,
         "Shift attack and release, as-performed only"},
        {CommandId::NoteMovePerformedAttackRightDialog, "Move As-Performed Notes Right", 60, 0,
         "Move as-performed attack"},
        {CommandId::NoteMovePerformedAttackLeftDialog, "Move As-Performed Notes Left", -60, 0,
         "Move as-performed attack"},
        {CommandId::NoteIncreasePerformedDurationDialog, "Increase As-Performed Duration", 0, 60,
         "Change as-performed duration"},
        {CommandId::NoteDecreasePerformedDurationDialog, "Decrease As-Performed Duration", 0, -60,
         "Change as-performed duration"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(Selected(), nullptr);
        // Taken before the command, these times serve twice: for the change it makes and for the
        // check that undo restores them.
        const long attack = Selected()->GetPerformedAttackTick();
        const long release = Selected()->GetPerformedReleaseTick();
        EXPECT_EQ(ChooseWithNumber(c.command, QStringLiteral("60")), QLatin1String(c.title));
        // The note is asked for again after the command and after the undo, so the test does not
        // rely on a note head object outliving an edit.
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->GetPerformedAttackTick() - attack, c.attack);
        EXPECT_EQ(Selected()->GetPerformedReleaseTick() - release, c.release);
        EXPECT_EQ(UndoName(), c.step);
        // One step: one undo gives the times back.
        View()->EditLink()->Cycle().UndoRedo(true, 1);
        SettleLayout();
        // The selection must survive the undo too, because the next case works on the same note
        // without clicking it again.
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->GetPerformedAttackTick(), attack);
        EXPECT_EQ(Selected()->GetPerformedReleaseTick(), release);
    }
    // Cancelled, the dialog changes nothing.
    const int steps = Undo().GetCount();
    // Set before the trigger for the same reason as in ChooseWithNumber, but this time the dialog
    // is rejected.
    QTimer::singleShot(0, qApp, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    Find(ToolMenu(), CommandId::NoteShiftPerformedRightDialog)->trigger();
    SettleLayout();
    EXPECT_EQ(Undo().GetCount(), steps);
}

TEST_F(NoteToolMenusTest, TimingTextsFollowTheEditMode) {
    ASSERT_TRUE(Start());
    SelectSecondNote();
    ShowPianoRoll();
    // The keys typed into the view and the texts that two of the menu's rows must then show.
    struct SMode {
        const char* typed;
        const char* attackRight;
        const char* shiftLeft;
    };
    // The rows run in one session with no reset between them, so each starts from the mode the row
    // before has left. The last one goes from as-performed only back to both timings.
    const SMode modes[] = {
        {"en", "Move attack right, as-notated only", "Shift note left, as-notated only"},
        {"ep", "Move attack right, as-performed only", "Shift note left, as-performed only"},
        {"pn", "Move attack right, as-notated and as-performed", "Shift note left, as-notated and as-performed"},
    };
    for (const SMode& m : modes) {
        SCOPED_TRACE(m.typed);
        Type(m.typed);
        ASSERT_NE(ToolMenu(), nullptr);
        // Looked up anew for each mode, so the text read belongs to the menu installed now and not
        // to one from before the keys.
        QAction* right = Find(ToolMenu(), CommandId::NoteAttackRight);
        QAction* left = Find(ToolMenu(), CommandId::NoteShiftLeft);
        ASSERT_TRUE(right && left);
        EXPECT_EQ(right->text(), QLatin1String(m.attackRight));
        EXPECT_EQ(left->text(), QLatin1String(m.shiftLeft));
    }
}

TEST_F(NoteToolMenusTest, NoteMenusHoldEveryGroupAndTheirItemsWork) {
    ASSERT_TRUE(Start());
    SelectSecondNote();
    ASSERT_EQ(ToolMenu()->title(), QStringLiteral("&Note"));
    // Commands that the note menu must hold in select mode and in add mode alike; the same list is
    // checked again after the switch below.
    const int both[] = {CommandId::PianoRollNone,
                        CommandId::PianoRollEditBoth,
                        CommandId::PianoRollEditAsWritten,
                        CommandId::PianoRollEditAsPerformed,
                        CommandId::NoteRuler,
                        CommandId::RegionSelectionToRegion,
                        CommandId::NoteTripletDoubleFirst,
                        CommandId::ToolAccent,
                        CommandId::NoteHeadNormal,
                        CommandId::NoteHeadDiamond,
                        CommandId::NoteHeadX,
                        CommandId::NoteHeadPlus,
                        CommandId::NoteHeadSquare,
                        CommandId::NoteHeadTriangle,
                        CommandId::NoteLoudnessToggle,
                        CommandId::NoteUpLower,
                        CommandId::NoteDownSingle,
                        CommandId::RegionRemoveRests,
                        CommandId::RegionRemoveOverlaps,
                        CommandId::RegionRemoveRestsSmallerThan16th,
                        CommandId::RegionRemoveRestsSmallerThan8th,
                        CommandId::RegionRemoveRestsSmallerThanQuarter,
                        CommandId::RegionRemoveInaudibleNotes,
                        CommandId::SettingsDragNotePitches};
    // Commands that change notes already selected. They must be present now and gone once add mode
    // is on.
    const int selectOnly[] = {CommandId::NoteCombineChord,    CommandId::NoteShiftRight,
                              CommandId::NoteShiftLeft,       CommandId::NoteAttackRight,
                              CommandId::NoteAttackLeft,      CommandId::NoteDurationIncrease,
                              CommandId::NoteDurationDecrease};
    for (int command : both) EXPECT_NE(Find(ToolMenu(), command), nullptr) << command;
    for (int command : selectOnly) EXPECT_NE(Find(ToolMenu(), command), nullptr) << command;
    // The reverse of the list above: adding belongs to add mode, where this row is expected to
    // appear.
    EXPECT_EQ(Find(ToolMenu(), CommandId::NoteAdd), nullptr);

    // A head shape from the menu is one step on the selected note.
    const int steps = Undo().GetCount();
    // Triggered while the menu is still the select-mode one and a single note is selected, so the
    // count must grow by exactly one.
    Find(ToolMenu(), CommandId::NoteHeadX)->trigger();
    SettleLayout();
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Set Notehead Shape");

    // The add-mode menu: adding, and no edits of a selection.
    Tools()->MouseModes().OnAddMode();
    // The mode switch has to be worked through before the menu is read, or the rows could still be
    // those of select mode.
    Settle();
    ASSERT_NE(ToolMenu(), nullptr);
    EXPECT_NE(Find(ToolMenu(), CommandId::NoteAdd), nullptr);
    for (int command : both) EXPECT_NE(Find(ToolMenu(), command), nullptr) << command;
    for (int command : selectOnly) EXPECT_EQ(Find(ToolMenu(), command), nullptr) << command;
}

TEST_F(NoteToolMenusTest, TheSelectModeNoteMenuIsGroupedInPopups) {
    ASSERT_TRUE(Start());
    SelectSecondNote();
    // Kept in a variable, as nothing below changes the tool or the mode. Its actions() lists the
    // top-level rows alone: a popup counts as one row however many it holds, which is what the
    // limit of 30 measures.
    QMenu* menu = ToolMenu();
    ASSERT_NE(menu, nullptr);
    // One column of a screen's height, not two.
    EXPECT_LE(menu->actions().size(), 30);
    // The rest clean-up rows stand under their heading.
    QAction* sixteenth = Find(menu, CommandId::RegionRemoveRestsSmallerThan16th);
    ASSERT_NE(sixteenth, nullptr);
    const QMenu* popup = nullptr;
    // Find gives the action but not the menu it stands in, so this walk records the menu that
    // directly holds it. It is a std::function because the lambda must call itself by name. Were
    // the row at the top level, the menu recorded would be the note menu itself and the title
    // check would fail.
    std::function<void(const QMenu*)> look = [&](const QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a == sixteenth) popup = m;
            if (a->menu()) look(a->menu());
        }
    };
    look(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), QStringLiteral("Remove rests smaller than"));
}

TEST_F(NoteToolMenusTest, DelWithNothingSelectedAddsNoUndoStep) {
    ASSERT_TRUE(Start());
    // The test rests on this: Start selects nothing, so Del has nothing to work on.
    ASSERT_EQ(View()->GetScore()->GetSelectionCount(), 0);
    // Taken once before both modes, so a step added in either one shows against the same number.
    const int steps = Undo().GetCount();
    for (bool add : {false, true}) {
        if (add) Tools()->MouseModes().OnAddMode();
        Settle();
        // Pressed twice, so that a step added by the second press alone would show as well.
        QTest::keyClick(View(), Qt::Key_Delete);
        QTest::keyClick(View(), Qt::Key_Delete);
        Settle();
        EXPECT_EQ(Undo().GetCount(), steps) << (add ? "add mode" : "select mode");
    }
}

TEST_F(NoteToolMenusTest, TheGraceAndOrnamentMenusHoldTheNoteToolsRows) {
    ASSERT_TRUE(Start());
    View()->setFocus();
    // Return turns on add mode and Shift + G then picks the grace note tool; the pointer
    // comparison below makes sure of the tool before its menu is read.
    QTest::keyClick(View(), Qt::Key_Return);
    QTest::keyClick(View(), Qt::Key_G, Qt::ShiftModifier);
    Settle();
    ASSERT_EQ(Tools()->GetActiveTool(), Tools()->Tool(CToolMgr::kGraceNote));
    ASSERT_NE(ToolMenu(), nullptr);
    EXPECT_EQ(ToolMenu()->title(), QStringLiteral("&Grace Note"));
    // Rows of the note tool that the grace note tool's menu must offer too, whether at the top
    // level or in a popup.
    const int noteRows[] = {CommandId::ViewShowOrnaments,
                            CommandId::PianoRollNone,
                            CommandId::PianoRollEditBoth,
                            CommandId::PianoRollEditAsWritten,
                            CommandId::PianoRollEditAsPerformed,
                            CommandId::NoteRaise,
                            CommandId::NoteLower,
                            CommandId::NoteOctaveUp,
                            CommandId::NoteOctaveDown,
                            CommandId::NoteAddCourtesy,
                            CommandId::NoteRemoveCourtesy,
                            CommandId::NoteEnharmonicUp,
                            CommandId::NoteEnharmonicDown,
                            CommandId::NoteRespell,
                            CommandId::NoteSingleVoice,
                            CommandId::NoteUpperVoice,
                            CommandId::NoteLowerVoice,
                            CommandId::ViewShowLoudness,
                            CommandId::NoteLouder,
                            CommandId::NoteConstantVelocity,
                            CommandId::NoteAddTie};
    for (int command : noteRows) EXPECT_NE(Find(ToolMenu(), command), nullptr) << command;

    // The ornament tool is not made active here. Its rows are read from the tool's own item list
    // instead of an installed menu, so just the command numbers are compared.
    std::vector<int> ornament;
    for (const SToolMenuItem& item : Tools()->Tool(CToolMgr::kOrnament)->GetMenuItems())
        ornament.push_back(item.command);
    for (int command : {CommandId::GraceBorrowLeft, CommandId::GraceBorrowRight})
        EXPECT_NE(std::find(ornament.begin(), ornament.end(), command), ornament.end()) << command;
}

TEST_F(NoteToolMenusTest, ShowPianoRollOnItsKeyDrawsTheBars) {
    ASSERT_TRUE(Start());
    // This action comes from the main menu bar, not from the tool menu that the other tests
    // search.
    QAction* show = program->Frame()->MenuBar()->FindAction(CommandId::ViewPianoRoll);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    // The page must hold no pixel of this yellow beforehand; otherwise the count after the key
    // would prove nothing about the bars.
    EXPECT_EQ(RollFillPixels(), 0);

    // Qt delivers a window's shortcuts while that window is active, so it is activated before the
    // key is sent.
    program->App().GetMainWindow()->activateWindow();
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    ASSERT_TRUE(Tools()->PianoRoll().IsShownFlag());
    // Both timings edited: filled bars under the notes.
    EXPECT_GT(RollFillPixels(), 0);

    // The same key switches the bars off again, and both the flag and the picture must go back to
    // where they began.
    QTest::keyClick(View(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_FALSE(Tools()->PianoRoll().IsShownFlag());
    EXPECT_EQ(RollFillPixels(), 0);
}

}  // namespace
}  // namespace CX
