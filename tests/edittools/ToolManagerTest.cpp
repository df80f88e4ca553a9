// The tool manager's tools and lookups, its choice of the tool that takes
// input, and the base tool's deletion as one undo step.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "app/shell/CantrixMenuBar.h"
#include "app/shell/ChildFrame.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "tests/edittools/ToolFixture.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX::tooltest {
namespace {

// Drives the tool manager with mouse clicks and key presses on the view, or with direct calls, on
// top of a fixture that supplies the frame, the view, a song and a note tool that records what
// reaches it. The outcome is read from the manager, the score's selection, the undo manager's last
// completed transaction and the note tool's counters. The current tool and the active tool are
// checked apart: the current one stays put, while the active one also depends on the mouse mode
// and the selection. Edits are judged by comparing the song's bytes or the identity of the last
// undo step.
class ToolManagerTest : public CToolFixture {
protected:
    QString LastStepName() const {
        // With no completed transaction the name is empty, so a test comparing names fails on the
        // comparison instead of dereferencing null.
        KE::CUndoTransaction* last = Song()->GetUndoManager()->GetLastCompletedTransaction();
        return last ? QString::fromStdString(last->GetNameText()) : QString();
    }
};

TEST_F(ToolManagerTest, ThirtyToolsInCreationOrderAndLookupsByCommand) {
    const std::vector<CTool*>& list = tools->Tools();
    // Stops the test on a wrong count, because the loop below runs to the list's size and indexes
    // the names without a bound of its own.
    ASSERT_EQ(size_t(CToolMgr::kToolCount), list.size());
    // The position in this list counts, not only the name: "Rest" stands at index 2 and again at
    // index 27, so a name alone does not identify a tool.
    const std::vector<QString> names = {"Graph",
                                        "Note",
                                        "Rest",
                                        "Beam",
                                        "Tie",
                                        "Object",
                                        "Key Signature",
                                        "Clef",
                                        "Page Layout",
                                        "Accent",
                                        "Grace",
                                        "Ornament",
                                        "Barline",
                                        "Rebar",
                                        "Bracket",
                                        "Chord Name",
                                        "Crescendo",
                                        "Pedal",
                                        "Octave",
                                        "Line",
                                        "Slur",
                                        "Dynamic Mark",
                                        "Instrument Sound Change",
                                        "Lyric",
                                        "Meter",
                                        "Page Text",
                                        "Rehearsal Mark",
                                        "Rest",
                                        "Text",
                                        "Symbol"};
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(names[i], list[i]->GetName(false)) << i;
    // The rest command finds the first rest tool; an unknown one the fallback tool.
    EXPECT_EQ(tools->Tool(CToolMgr::kRest), tools->FindToolByCommand(42248));
    EXPECT_NE(tools->Tool(CToolMgr::kSecondRest), tools->FindToolByCommand(42248));
    CTool* unknown = tools->FindToolByCommand(12345);
    EXPECT_EQ(static_cast<CTool*>(tools->NoObjectTool()), unknown);
    // With true the name comes in its menu form, with the mnemonic ampersand; the loop above
    // passes false and gets plain names.
    EXPECT_EQ(QStringLiteral("&Object"), unknown->GetName(true));
    // Lookups only return a tool. The note tool is still the current one after them.
    EXPECT_EQ(static_cast<CTool*>(noteTool), tools->GetCurrentTool());
    // The frame routes through the manager: with nothing selected the fallback tool answers.
    EXPECT_EQ(static_cast<CEditTool*>(tools->NoObjectTool()), frame.GetCurrentTool(true));
}

TEST_F(ToolManagerTest, FallbackToolAnswersAnEmptySelectionWithoutBecomingCurrent) {
    ASSERT_TRUE(tools->MouseModes().IsSelectMode());
    EXPECT_EQ(static_cast<CTool*>(tools->NoObjectTool()), tools->GetActiveTool());
    // SwitchToTool does not make the fallback tool current, which is why the add mode step below
    // has to put it there through SetCurrentTool.
    tools->SwitchToTool(tools->NoObjectTool());
    EXPECT_EQ(static_cast<CTool*>(noteTool), tools->GetCurrentTool());
    // In add mode the fallback tool gives way to the note tool.
    tools->SetCurrentTool(static_cast<CTool*>(tools->NoObjectTool()));
    tools->MouseModes().OnAddMode();
    EXPECT_EQ(static_cast<CTool*>(noteTool), tools->GetActiveTool());
}

TEST_F(ToolManagerTest, SwitchingToTheCurrentToolReactivatesIt) {
    tools->SwitchToTool(noteTool);
    // Switching to the tool that is already current counts as one reactivation and no
    // deactivation; only the switch to another tool below raises the second counter.
    EXPECT_EQ(1, noteTool->reactivations);
    EXPECT_EQ(0, noteTool->deactivations);
    tools->SwitchToTool(tools->Tool(CToolMgr::kRest));
    EXPECT_EQ(1, noteTool->deactivations);
    EXPECT_EQ(tools->Tool(CToolMgr::kRest), tools->GetCurrentTool());
    // The tool's menu stands in the menu bar under its name.
    ASSERT_NE(nullptr, tools->InstalledToolMenu());
    EXPECT_EQ(QStringLiteral("&Rest"), tools->InstalledToolMenu()->title());
    // Looks for the menu's own action in the bar, so a menu that was built but not inserted fails
    // here even if its title is right.
    EXPECT_TRUE(frame.MenuBar()->actions().contains(tools->InstalledToolMenu()->menuAction()));
}

TEST_F(ToolManagerTest, ClickOnANoteSelectsItAndDelIsOneStepNamedAfterTheTool) {
    const auto head = Head(0, 480);
    // The pitch is pinned because the check after the deletion searches the whole view for a
    // remaining 62.
    ASSERT_EQ(62, head.pitch);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, head.center);
    ASSERT_EQ(1, Score()->GetSelectionCount());
    EXPECT_EQ(static_cast<CTool*>(noteTool), tools->GetActiveTool());

    // Taken after the click and before the key, so that undo is compared with the very state the
    // deletion started from.
    const QByteArray before = SongBytes();
    Key(Qt::Key_Delete);
    EXPECT_EQ(QStringLiteral("Delete Note"), LastStepName());
    EXPECT_EQ(0, Score()->GetSelectionCount());
    // The heads are read from the laid-out view, so the layout has to finish first; otherwise the
    // deleted head could still be listed.
    Score()->WaitForLayout();
    for (const auto& h : CToolGeometryFile::NoteHeads(*view)) EXPECT_NE(62, h.pitch);
    const QByteArray after = SongBytes();
    EXPECT_NE(before, after);

    // True undoes and false redoes, one step each. Getting back exactly the bytes before and after
    // shows that the single step holds the whole deletion.
    ASSERT_TRUE(view->EditLink()->Cycle().UndoRedo(true, 1));
    EXPECT_EQ(before, SongBytes());
    ASSERT_TRUE(view->EditLink()->Cycle().UndoRedo(false, 1));
    EXPECT_EQ(after, SongBytes());
}

TEST_F(ToolManagerTest, DeleteWhilePlayingLeavesNoStep) {
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Head(0, 0).center);
    ASSERT_EQ(1, Score()->GetSelectionCount());
    // The query answers whether playback is stopped, so false makes the frame believe that the
    // song is playing.
    frame.SetStoppedQuery([] { return false; });
    // Kept as a pointer, null included: the comparison below is by identity, so any step completed
    // by the key would show.
    KE::CUndoTransaction* last = Song()->GetUndoManager()->GetLastCompletedTransaction();
    Key(Qt::Key_Delete);
    EXPECT_EQ(last, Song()->GetUndoManager()->GetLastCompletedTransaction());
    EXPECT_EQ(1, Score()->GetSelectionCount());
    frame.SetStoppedQuery({});
}

TEST_F(ToolManagerTest, RepeatedCommandIdReopensTheLastStep) {
    KE::CUndoManager* undo = Song()->GetUndoManager();
    // Opens an edit under the given id, appends a measure so that the step has content, and closes
    // it. The ASSERT leaves only the lambda, not the test.
    auto edit = [&](unsigned id) {
        ASSERT_TRUE(noteTool->BeginToolEdit(QStringLiteral("Nudge"), id));
        Score()->AppendMeasures(1, nullptr, nullptr, false);
        noteTool->EndToolEdit(true);
    };
    // Fetched once and reused, since the id changes with the selection and a second call is not
    // bound to give the same number.
    const unsigned id = noteTool->GetUndoCommandId(300);
    edit(id);
    KE::CUndoTransaction* first = undo->GetLastCompletedTransaction();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(int(id), first->GetCommandId());
    edit(id);
    EXPECT_EQ(first, undo->GetLastCompletedTransaction()) << "same id: the step is reopened";
    // The id is otherwise the same, so the added bit alone accounts for the new step.
    edit(id | CTool::kNoReopenBit);
    EXPECT_NE(first, undo->GetLastCompletedTransaction()) << "the no-reopen bit opens a new step";
}

TEST_F(ToolManagerTest, UndoBringsBackTheToolOfTheStep) {
    CTool* rest = tools->Tool(CToolMgr::kRest);
    tools->SwitchToTool(rest);
    // Add mode makes the rest tool active as well as current; in select mode with nothing selected
    // the fallback tool would answer instead.
    tools->MouseModes().OnAddMode();
    ASSERT_EQ(rest, tools->GetActiveTool());
    ASSERT_TRUE(rest->BeginToolEdit(QStringLiteral("Add Rest")));
    Score()->AppendMeasures(1, nullptr, nullptr, false);
    rest->EndToolEdit(true);
    // Moves away from the rest tool, so that finding it current after the undo shows a real
    // change.
    tools->SwitchToTool(noteTool);
    ASSERT_TRUE(view->EditLink()->Cycle().UndoRedo(true, 1));
    EXPECT_EQ(rest, tools->GetCurrentTool());
}

TEST_F(ToolManagerTest, CtrlUpOnASelectedNoteGoesToTheNoteTool) {
    SelectNote(0, 960);
    noteTool->consumeKeys = true;
    Key(Qt::Key_Up, Qt::ControlModifier);
    // Exactly one delivery is wanted: none would mean that the key went elsewhere, two that it was
    // routed to the tool twice.
    EXPECT_EQ(1, std::count(noteTool->keys.begin(), noteTool->keys.end(), int(Qt::Key_Up)));
}

TEST_F(ToolManagerTest, AViewClosedBeforeTheToolsLeavesInputToTheNextOne) {
    // The closing view holds the focus, so its end still sends it events.
    frame.activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
    // Climbs from the view to the child frame around it. Deleting that frame deletes the view too,
    // as Qt deletes a widget's children with it.
    QWidget* child = view;
    while (child && !dynamic_cast<CChildFrame*>(child)) child = child->parentWidget();
    ASSERT_NE(nullptr, child);
    delete child;
    // The fixture's pointer would dangle from here on, and events still pending are processed on
    // the next line.
    view = nullptr;
    QCoreApplication::processEvents();

    std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(
        WriteSong(QStringLiteral("tool-second-view"), {60, 64, 67, 72}));
    ASSERT_TRUE(document);
    // The raw pointer is taken before the document is moved into the view, after which the local
    // unique_ptr is empty.
    doc = document.get();
    view = new CCantrixView(std::move(document));
    frame.AddChild(view)->showMaximized();
    view->OnInitialUpdate();
    // The layout has to finish before SelectNote can look for a head in this view, and the tools
    // are attached to it before the key is sent.
    view->GetScore()->WaitForLayout();
    view->JoinEditCycle();
    tools->AttachView(view);
    SelectNote(0, 0);
    noteTool->consumeKeys = true;
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(1, std::count(noteTool->keys.begin(), noteTool->keys.end(), int(Qt::Key_Up)));
}

TEST_F(ToolManagerTest, UndoIdsFollowTheSelectionsChangeCounter) {
    const unsigned before = noteTool->GetUndoCommandId(300);
    // The low 13 bits hold the command number itself, 300 here, so the part that follows the
    // selection has to sit above them.
    EXPECT_EQ(300u, before & 0x1FFF);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Head(0, 0).center);
    // After a change of selection the id no longer equals that of an earlier edit, so it cannot
    // match that step and reopen it.
    EXPECT_NE(before, noteTool->GetUndoCommandId(300));
}

TEST_F(ToolManagerTest, NoteValuesInTicks) {
    struct Case {
        long value;
        int dots, tuplet;
        long ticks;
    };
    // A dot adds half of the value before it: 480 + 240 = 720, and a second dot gives 840. A
    // triplet takes two thirds (320) and a quintuplet four fifths (384). Dots come in before the
    // tuplet: 240 dotted is 360, and two thirds of that is 240. Fractions are cut off, so 100 as a
    // triplet gives 66, and a tuplet of 7 leaves the value unscaled.
    for (const Case& c : {Case{480, 0, 0, 480}, Case{480, 1, 0, 720}, Case{480, 2, 0, 840}, Case{480, 0, 3, 320},
                          Case{480, 0, 5, 384}, Case{240, 1, 3, 240}, Case{100, 0, 3, 66}, Case{480, 0, 7, 480}})
        EXPECT_EQ(c.ticks, CTool::TicksOf(c.value, c.dots, c.tuplet)) << c.value << " " << c.dots << " " << c.tuplet;
}

TEST_F(ToolManagerTest, ContextMenuOpensAtTheFirstSelectedObject) {
    const auto head = Head(1, 0);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, head.center);
    QPoint shownAt;
    QStringList items;
    // The hook receives the menu in place of its being shown and has to delete it, so the texts
    // are copied out first.
    tools->SetContextMenuHook([&](QMenu* menu, QPoint at) {
        shownAt = at;
        for (QAction* a : menu->actions()) items << a->text();
        delete menu;
    });
    noteTool->EditSelection();
    // The empty text is the separator between the two items. Qt shows what follows a tab in the
    // shortcut column.
    EXPECT_EQ((QStringList{"Select mode\tEnter, Esc, or Right Click", "", "Convert to &region\tcnr"}), items);
    const QPoint local = view->mapFromGlobal(shownAt);
    // The menu may open at the head's centre or to the left of it, but vertically it has to stay
    // within 12 pixels.
    EXPECT_LE(local.x(), head.center.x());
    EXPECT_NEAR(head.center.y(), local.y(), 12);
}

}  // namespace
}  // namespace CX::tooltest
