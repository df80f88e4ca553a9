// The note tool in the frame: its faces, the keys and typed numbers that
// reach its edits, clicks in an add mode, and the routing of note commands.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/NoteToolDialogs.h"
#include "app/tools/PianoRollMgr.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/PitchName.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

class NoteToolTest : public notetest::NoteViewFixture {
protected:
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(m_view, c.toLatin1());
        QCoreApplication::processEvents();
        Settle();
    }
    void Key(int key, bool autoRepeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(m_view, &press);
        // The view hands keys the tool router left to the program's main
        // frame, which a test has not: the frame's route is called here.
        // (Enter, Esc and Ctrl with Up or Down the router has taken already.)
        const bool ctrlArrow = (mods & Qt::ControlModifier) && (key == Qt::Key_Up || key == Qt::Key_Down);
        if (key != Qt::Key_Return && key != Qt::Key_Escape && !ctrlArrow)
            m_frame.RouteKeyDown(m_view, key, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(m_view, &release);
        QCoreApplication::processEvents();
        Settle();
    }
    void Holding(int letter, int key, bool autoRepeat = false) {
        CHeldKeys::Instance().Press(letter);
        Key(key, autoRepeat);
        CHeldKeys::Instance().Clear();
    }
    CNoteToolEdits& Edits() { return m_noteTool->Edits(); }
    // E over the first C: a chord to walk in.
    void AddNoteAndSettle() { AddNote(0, 0, 64, 480); }
    CNoteToolEdits::STimes Times(KE::CNoteHead* head) { return Edits().TimesOf(*head); }
};

TEST_F(NoteToolTest, FaceFollowsPaletteAndSelection) {
    EXPECT_EQ(m_noteTool->GetName(false), "Note");
    EXPECT_EQ(m_noteTool->GetMenuResourceId(), 186);
    m_tools->MouseModes().OnAddMode();
    EXPECT_EQ(m_noteTool->GetMenuResourceId(), 185);
    // The grace-note palette in an add mode gives the grace face.
    m_frame.PaletteManager()->SetCurrentCommand(CNoteTool::kGraceToolbar);
    EXPECT_EQ(m_noteTool->GetName(false), "Grace Note");
    EXPECT_EQ(m_noteTool->GetName(true), "&Grace Note");
    EXPECT_EQ(m_noteTool->GetMenuResourceId(), 1806);
    EXPECT_EQ(m_noteTool->GetPaletteToolbarId(), CNoteTool::kGraceToolbar);
}

TEST_F(NoteToolTest, DeleteKeyOnANoteIsOneStep) {
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Delete Note");
    EXPECT_EQ(Head(0, 480, 62), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(NoteToolTest, TypedDurationWithEnterInSelectModeOnly) {
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    Type("d=210");
    Key(Qt::Key_Return);
    EXPECT_EQ(UndoName(), "Set As-Performed Duration");
    CNoteToolEdits::STimes t = Times(Head(0, 480, 62));
    EXPECT_EQ(t.performedRelease, t.writtenAttack + 210);

    Type("d%600");
    Key(Qt::Key_Return);
    t = Times(Head(0, 480, 62));
    EXPECT_EQ(t.performedRelease - t.performedAttack, 210 * 5);

    // In an add mode the number is dropped and nothing is sent.
    m_tools->MouseModes().OnAddMode();
    const int steps = Undo().GetCount();
    Type("d=120");
    Key(Qt::Key_Return);
    EXPECT_EQ(Undo().GetCount(), steps);
}

TEST_F(NoteToolTest, AttackKeysStepByATickAndFifteenWhileRepeating) {
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    const long start = Times(Head(0, 480, 62)).performedAttack;
    // The piano roll's as-performed palette.
    m_tools->PianoRoll().OnPaletteCommand(42295);
    m_frame.PaletteManager()->SetCurrentCommand(CPianoRollMgr::kAsPerformedBar);
    ASSERT_EQ(m_noteTool->PianoRollMode(), CNoteToolEdits::kPerformedOnly);
    EXPECT_EQ(m_noteTool->GetName(false), "Piano Roll");
    Holding(Qt::Key_A, Qt::Key_Right);
    EXPECT_EQ(Times(Head(0, 480, 62)).performedAttack - start, 1);
    Holding(Qt::Key_A, Qt::Key_Right, true);
    EXPECT_EQ(Times(Head(0, 480, 62)).performedAttack - start, 16);
}

TEST_F(NoteToolTest, LoudnessKeysFiveTimesAreOneStep) {
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    const int velocity = Head(0, 0, 60)->GetVelocity();
    const int steps = Undo().GetCount();
    for (int i = 0; i < 5; ++i) Holding(Qt::Key_L, Qt::Key_Up);
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), velocity + 5);
}

TEST_F(NoteToolTest, PitchKeysAndNoteCommandsReachTheTool) {
    Select({Head(0, 960, 64)});
    m_tools->NotifySelectionChanged();
    const int steps = Undo().GetCount();
    Holding(Qt::Key_P, Qt::Key_Up);
    Key(Qt::Key_Up, false, Qt::ControlModifier);
    EXPECT_NE(Head(0, 960, 66), nullptr);
    EXPECT_EQ(Undo().GetCount(), steps + 1) << "one Change Pitch step";
    // A note command while the rest tool is current still reaches the note tool.
    m_tools->SetCurrentTool(m_tools->Tool(CToolMgr::kRest));
    m_frame.OnCmdMsg(32940);
    Settle();
    EXPECT_NE(Head(0, 960, 65), nullptr);
}

TEST_F(NoteToolTest, ClickInAddModeAddsANote) {
    m_tools->MouseModes().OnAddMode();
    Type("8");
    const QPoint point = At(1, 480, 2);
    CNoteToolEntry::SHit hit;
    ASSERT_TRUE(m_noteTool->Entry().HitTest(point, hit));
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
    Settle();
    EXPECT_EQ(UndoName(), "Add Note");
    EXPECT_NE(Head(1, 480, hit.pitch), nullptr);
    // "4" then "33": the entry steps by a quarter triplet.
    Type("4");
    Type("33");
    EXPECT_EQ(m_noteTool->Entry().StepLength(), 320);
}

TEST_F(NoteToolTest, PageAfterNoteEntryPicture) {
    m_view->SetZoomPercent(250);
    Settle();
    m_tools->MouseModes().OnAddMode();
    // A third above the first two notes, and eighths in the second measure.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, At(0, 0, 6));
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, At(0, 480, 5));
    Type("8");
    // Eighths inside the second measure's quarters, off their pitches.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, At(1, 240, 5));
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, At(1, 720, 3));
    Settle();
    m_view->repaint();
    const QString path = test::OutputPath(QStringLiteral("note-entry-page.png"));
    ASSERT_TRUE(m_view->grab().save(path));
    EXPECT_EQ(Undo().GetCount(), 4) << "four notes added";
}

// The notes of a song's tracks: tick and pitch of every note-on.
std::vector<std::pair<long, int>> NotesOfSong(KE::CSong& song) {
    std::vector<std::pair<long, int>> notes;
    KE::CTrackList* list = song.GetTrackList();
    for (KE::POSITION pos = list->GetHeadPosition(); pos;) {
        KE::CTrack* track = list->GetNext(pos);
        if (track->IsConductor() || !track->GetEventStream()) continue;
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.emplace_back(on->GetTick(), on->GetPitch());
    }
    return notes;
}

TEST_F(NoteToolTest, MelodyByKeyboardSurvivesSaveAndReopen) {
    m_tools->MouseModes().OnAddModeByKey();
    Type("8");
    // The keys start from the one selected note.
    Select({Head(3, 0, 64)});
    // From the selected E: an eighth later a step higher, twice.
    for (int i = 0; i < 2; ++i) {
        Key(Qt::Key_Right);
        Key(Qt::Key_Up);
        Key(Qt::Key_Insert);
    }
    EXPECT_EQ(UndoName(), "Add Note");
    ASSERT_NE(Head(3, 240, 65), nullptr) << "F an eighth after E";
    ASSERT_NE(Head(3, 480, 67), nullptr) << "G with the D of beat 2";
    const std::vector<std::pair<long, int>> entered = NotesOfSong(Song());

    const QString path = test::OutputPath(QStringLiteral("note-keyboard-melody.cxs"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path));
    std::unique_ptr<CQVDoc> reopened = CDocumentTemplates::OpenDocument(path);
    ASSERT_TRUE(reopened && reopened->GetSong());
    EXPECT_EQ(NotesOfSong(*reopened->GetSong()), entered);
}

TEST_F(NoteToolTest, ArrowsWalkTheSelectionAndItBecomesARegion) {
    AddNoteAndSettle();
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    Key(Qt::Key_Right);
    KE::POSITION pos = nullptr;
    EXPECT_EQ(Score().GetFirstSelected(pos), Head(0, 480, 62)) << "the next note";
    // Up in a chord: the note head before in the chord's order; at the top it stays.
    Select({Head(0, 0, 60)});
    Key(Qt::Key_Up);
    pos = nullptr;
    EXPECT_EQ(Score().GetFirstSelected(pos), Head(0, 0, 64));
    Key(Qt::Key_Up);
    pos = nullptr;
    EXPECT_EQ(Score().GetFirstSelected(pos), Head(0, 0, 64));

    m_frame.OnCmdMsg(42401);
    EXPECT_EQ(Score().GetSelectionCount(), 0);
    EXPECT_EQ(m_view->Region().State, KE::CRangeSelectionEngine::kComplete);
}

TEST_F(NoteToolTest, ConstantVelocityDialogSetsSelectedNotesAndNewNotes) {
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    const int defaultVelocity = Song().GetDefaultVelocity();
    // Unset, the dialog counts as cancelled.
    CNoteToolDialogs::Current().noteVelocity = nullptr;
    m_frame.OnCmdMsg(41026);
    EXPECT_EQ(Undo().GetCount(), steps);

    int shown = -1;
    struct SAnswer {
        int velocity;
        bool forNew;
        bool ok;
    };
    SAnswer answer{70, false, true};
    CNoteToolDialogs::Current().noteVelocity = [&](int& velocity, bool& forNew) {
        shown = velocity;
        velocity = answer.velocity;
        forNew = answer.forNew;
        return answer.ok;
    };
    CNoteLoudnessStats stats;
    ASSERT_TRUE(m_noteTool->Edits().ComputeLoudness(stats));
    m_frame.OnCmdMsg(41026);
    Settle();
    EXPECT_EQ(shown, stats.average) << "the dialog starts from the selection's average";
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Set Note Velocity");
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 70);
    EXPECT_EQ(Head(0, 480, 62)->GetVelocity(), 70);
    EXPECT_EQ(Song().GetDefaultVelocity(), defaultVelocity);
    ExpectUndoRedoExact(before);

    // Nothing selected: the song's default is the start, and with the check
    // box it becomes the value; 0 would be a note-off and is held to 1.
    Score().ClearSelection(false);
    m_tools->NotifySelectionChanged();
    answer = {0, true, true};
    m_frame.OnCmdMsg(42812);
    EXPECT_EQ(shown, defaultVelocity);
    EXPECT_EQ(Song().GetDefaultVelocity(), 1);

    // While playing the edit is refused and nothing changes.
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    answer = {90, true, true};
    const int playingSteps = Undo().GetCount();
    m_view->playing = true;
    m_frame.OnCmdMsg(41026);
    m_view->playing = false;
    EXPECT_EQ(Undo().GetCount(), playingSteps);
    EXPECT_EQ(Head(0, 0, 60)->GetVelocity(), 70);
    EXPECT_EQ(Song().GetDefaultVelocity(), 1);
    Song().SetDefaultVelocity(defaultVelocity);
    CNoteToolDialogs::Current().noteVelocity = nullptr;
}

TEST_F(NoteToolTest, PitchPaneNamesTheSelectedNoteOrTheOneUnderTheMouse) {
    CCustomStatusBar* bar = m_frame.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    Select({Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    EXPECT_EQ(bar->PaneText(CCustomStatusBar::kPitchPane), QString::fromStdString(KE::FormatPitchName(62, false)));
    // In add mode the pitch under the mouse.
    m_tools->MouseModes().OnAddMode();
    const QPoint point = At(1, 480, 6);
    QMouseEvent move(QEvent::MouseMove, point, m_view->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &move);
    CNoteToolEntry::SHit hit;
    ASSERT_TRUE(m_noteTool->Entry().HitTest(point, hit));
    EXPECT_EQ(bar->PaneText(CCustomStatusBar::kPitchPane),
              QString::fromStdString(KE::FormatPitchName(hit.pitch, false)));
    m_tools->MouseModes().OnSelectMode();
}

TEST_F(NoteToolTest, SelectModeChecksShowWhatTheSelectedNotesHave) {
    auto state = [this](int command) {
        bool enabled = false;
        int checked = -1;
        EXPECT_TRUE(m_noteTool->UpdateCmdUI(command, enabled, checked)) << command;
        return checked;
    };
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    // Two quarters, no dots, no tuplet, single voice, normal heads.
    EXPECT_EQ(state(10480), 1);
    EXPECT_EQ(state(10240), 0);
    EXPECT_EQ(state(34730), 1);
    EXPECT_EQ(state(34728), 0);
    EXPECT_EQ(state(34735), 1);
    EXPECT_EQ(state(34704), 1);
    EXPECT_EQ(state(43053), 1);
    // The D an eighth: both values mixed.
    Select({Head(0, 480, 62)});
    ASSERT_TRUE(m_noteTool->Edits().SetNoteDuration(240, 0, -1));
    Settle();
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    EXPECT_EQ(state(10480), 2);
    EXPECT_EQ(state(10240), 2);
    EXPECT_EQ(state(10960), 0);
    // A triangle head on one of them.
    Select({Head(0, 0, 60)});
    ASSERT_TRUE(m_noteTool->Edits().SetNoteHeadShape(223));
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    EXPECT_EQ(state(43058), 2);
    EXPECT_EQ(state(43053), 2);
    // In add mode the entry settings show.
    Score().ClearSelection(false);
    m_tools->MouseModes().OnAddMode();
    m_noteTool->Entry().OnEntryCommand(10240);
    EXPECT_EQ(state(10240), 1);
    EXPECT_EQ(state(10480), 0);
    EXPECT_EQ(state(34735), 1);
    m_tools->MouseModes().OnSelectMode();
}

// The tool menu reads the selection once per opening: a later opening shows
// what changed since, in the selection or in the selected notes.
TEST_F(NoteToolTest, ToolMenuShowsTheSelectionAsItIsAtEachOpening) {
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    m_tools->SyncToolMenu(true);
    QMenu* top = m_tools->InstalledToolMenu();
    ASSERT_NE(top, nullptr);
    QAction* quarter = nullptr;
    std::vector<QMenu*> menus{top};
    for (size_t i = 0; i < menus.size(); ++i)
        for (QAction* a : menus[i]->actions()) {
            if (a->menu()) menus.push_back(a->menu());
            if (a->data().toInt() == 10480) quarter = a;
        }
    ASSERT_NE(quarter, nullptr);
    auto open = [&] {
        for (QMenu* m : menus) emit m->aboutToShow();
    };
    open();
    EXPECT_TRUE(quarter->isChecked());
    EXPECT_FALSE(quarter->text().startsWith(QStringLiteral("\u2013")));
    // The same selection, one of its notes now an eighth: mixed.
    Select({Head(0, 480, 62)});
    ASSERT_TRUE(m_noteTool->Edits().SetNoteDuration(240, 0, -1));
    Settle();
    Select({Head(0, 0, 60), Head(0, 480, 62)});
    m_tools->NotifySelectionChanged();
    open();
    EXPECT_FALSE(quarter->isChecked());
    EXPECT_TRUE(quarter->text().startsWith(QStringLiteral("\u2013"))) << quarter->text().toStdString();
    // Another selection: the C alone, a quarter again.
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    open();
    EXPECT_TRUE(quarter->isChecked());
    EXPECT_FALSE(quarter->text().startsWith(QStringLiteral("\u2013")));
}

TEST_F(NoteToolTest, MenuBarItemsTakeTheToolsStates) {
    QMenuBar* bar = m_frame.GetMenuBarMenu();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = nullptr;
    for (QAction* top : bar->actions())
        if (top->menu()) menu = top->menu();
    ASSERT_NE(menu, nullptr);
    QAction* drag = menu->addAction(QStringLiteral("Enable dragging of note pitches"));
    drag->setData(CNoteTool::kDragPitchesCommand);
    m_tools->HookMenuBar();
    m_tools->HookMenuBar();  // once per popup however often asked
    // The note tool answers while a note is selected.
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    m_noteTool->dragNotePitches = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(drag->isCheckable());
    EXPECT_TRUE(drag->isChecked());
    m_noteTool->dragNotePitches = false;
    emit menu->aboutToShow();
    EXPECT_FALSE(drag->isChecked());
    menu->removeAction(drag);
}

TEST_F(NoteToolTest, PaletteButtonsSwitchTheNoteFace) {
    // The loudness button remembers itself; "Add notes" returns to normal entry.
    m_noteTool->Entry().entryMode = CNoteToolEntry::kSequential;
    EXPECT_FALSE(m_noteTool->OnPaletteButton(1787, CNoteTool::kVelocityCommand, 128, 42210, 0));
    EXPECT_EQ(m_noteTool->lastPaletteCommand, CNoteTool::kVelocityCommand);
    EXPECT_TRUE(m_noteTool->OnPaletteButton(128, CNoteTool::kAddNotesCommand, 1787, CNoteTool::kVelocityCommand, 0));
    EXPECT_EQ(m_noteTool->lastPaletteCommand, CNoteTool::kAddNotesCommand);
    EXPECT_EQ(m_noteTool->Entry().entryMode, CNoteToolEntry::kNormal);
    EXPECT_EQ(m_frame.PaletteManager()->CurrentTool(), 128);
    // The ruler button shows the rulers in normal entry; any other button hides them.
    EXPECT_FALSE(m_noteTool->OnPaletteButton(1790, 42253, 128, 42243, 0));
    EXPECT_TRUE(m_noteTool->Entry().rulerShown);
    EXPECT_FALSE(m_noteTool->OnPaletteButton(1764, 42292, 1790, 42253, 0));
    EXPECT_FALSE(m_noteTool->Entry().rulerShown);
    // Chosen from the palette: the piano-roll commands reach the piano-roll manager.
    int command = 42296, toolbar = 1778;
    EXPECT_TRUE(m_noteTool->OnChosenFromPalette(command, toolbar, 42243, 0));
    EXPECT_EQ(m_tools->PianoRoll().GetToolbarId(), 1778);
    EXPECT_EQ(m_noteTool->lastPaletteCommand, 42296);
    command = 42296;
    m_noteTool->OnChosenFromPalette(command, toolbar, 42296, 0);
    EXPECT_NE(m_tools->PianoRoll().GetToolbarId(), 1778) << "42296 twice returns to the mode's toolbar";
}

TEST_F(NoteToolTest, PianoRollToggleAndUndoKeepItsStateAndTellTheTool) {
    CPianoRollMgr& roll = m_tools->PianoRoll();
    ASSERT_FALSE(roll.IsShownFlag());
    // "Attack and release" posts the view's toggle.
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    m_frame.OnCmdMsg(32879);
    QCoreApplication::processEvents();
    EXPECT_TRUE(roll.IsShownFlag());

    // A step made with the piano roll shown brings it back on undo, and the
    // tool refreshes its piano-roll status for the step undone.
    const Bytes before = SongBytes();
    ASSERT_TRUE(m_noteTool->Edits().SetPerformedDuration(300));
    Settle();
    m_frame.OnCmdMsg(32879);
    QCoreApplication::processEvents();
    EXPECT_FALSE(roll.IsShownFlag());
    m_frame.GetStatusBar()->SetMessage(QStringLiteral("stale"));
    View().EditLink()->Cycle().UndoRedo(true, 1);
    QCoreApplication::processEvents();
    Settle();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(roll.IsShownFlag());
    EXPECT_EQ(m_frame.GetStatusBar()->BarText(), m_noteTool->Edits().PianoRollStatus());
    EXPECT_NE(m_frame.GetStatusBar()->BarText(), QStringLiteral("stale"));
    roll.SetShownFlag(false);
}

TEST_F(NoteToolTest, GraceEntryAddsAGraceNoteBeforeTheNextNote) {
    m_tools->MouseModes().OnAddMode();
    m_frame.PaletteManager()->SetCurrentCommand(CNoteTool::kGraceToolbar);
    ASSERT_TRUE(m_noteTool->IsGraceEntry());
    EXPECT_EQ(m_noteTool->GetName(false), QStringLiteral("Grace Note"));
    EXPECT_EQ(m_noteTool->GetMenuResourceId(), 1806);
    EXPECT_EQ(m_noteTool->GetPaletteToolbarId(), CNoteTool::kGraceToolbar);
    const Bytes before = SongBytes();
    const int steps = Undo().GetCount();
    // Clicked between the C and the D: a sixty-fourth grace note in front of the D.
    const QPoint point = At(0, 300, 3);
    // The ghost is a cue-size grace note.
    QMouseEvent hover(QEvent::MouseMove, point, m_view->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &hover);
    EXPECT_TRUE(m_noteTool->Ghost().grace);
    EXPECT_EQ(m_noteTool->Ghost().value, 240);
    ASSERT_FALSE(m_noteTool->FeedbackRect().isEmpty());
    m_view->grab()
        .toImage()
        .copy(m_noteTool->FeedbackRect().adjusted(-60, -30, 60, 30))
        .save(test::OutputPath(QStringLiteral("note_grace_ghost.png")));
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
    Settle();
    ASSERT_EQ(Undo().GetCount(), steps + 1) << m_frame.GetStatusBar()->BarText().toStdString();
    EXPECT_EQ(UndoName(), "Add Grace Note");
    KE::CNoteHead* grace = nullptr;
    for (int pitch = 0; pitch < 128 && !grace; ++pitch) grace = Head(0, 420, pitch);
    ASSERT_NE(grace, nullptr) << "a grace note at 420";
    ASSERT_NE(grace->GetChord(), nullptr);
    EXPECT_TRUE(grace->GetChord()->IsSmall());
    EXPECT_NE(Head(0, 480, 62), nullptr) << "the D keeps its place";
    m_view->grab()
        .toImage()
        .copy(QRect(point - QPoint(150, 80), QSize(300, 160)))
        .save(test::OutputPath(QStringLiteral("note_grace_entry.png")));
    ExpectUndoRedoExact(before);
    m_frame.PaletteManager()->SetCurrentCommand(128);
    m_tools->MouseModes().OnSelectMode();
}

TEST_F(NoteToolTest, LoudnessToggleAndGraceCommandsWithoutAGraceTool) {
    Select({Head(0, 0, 60)});
    m_tools->NotifySelectionChanged();
    ASSERT_FALSE(m_frame.IsVelocityModeActive(false));
    m_frame.OnCmdMsg(43986);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_frame.IsVelocityModeActive(false));
    m_frame.OnCmdMsg(43986);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_frame.IsVelocityModeActive(false));
    // The grace-note tool's commands go to it; without one they end quietly,
    // also while the grace palette shows (no loop through the fallback tool).
    m_frame.PaletteManager()->SetCurrentCommand(CNoteTool::kGraceToolbar);
    const int steps = Undo().GetCount();
    EXPECT_TRUE(m_noteTool->OnToolCommand(42917));
    EXPECT_FALSE(m_noteTool->OnToolCommand(49999));
    EXPECT_EQ(Undo().GetCount(), steps);
    m_frame.PaletteManager()->SetCurrentCommand(128);
}

}  // namespace
}  // namespace CX
