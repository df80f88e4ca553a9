// The chord-name tool on a real score view: a click adds a chord name and
// opens the editor, Tab steps on to the next beat, Shift+arrows move a chord
// name by a beat, e + arrows respell it, and chords played on a keyboard
// are named into the selected or edited chord name.
#include <gtest/gtest.h>

#include "app/view/ViewShellBridge.h"
#include "platform/core/ManualClock.h"
#include "tests/edittools/LyricChordToolFixture.h"

namespace CX {
namespace {

class ChordNameToolTest : public lyrchordtest::LyricChordToolFixture {
protected:
    CChordNameTool& Tool(bool addMode = true) { return Choose<CChordNameTool>(CToolMgr::kChordName, addMode); }
    void Midi(CChordNameTool& tool, int status, int key, int velocity) {
        tool.OnNotifyMidiIn(DWORD(status) | DWORD(key) << 8 | DWORD(velocity) << 16);
        Settle();
    }
};

TEST_F(ChordNameToolTest, AClickAddsAChordNameAndTypingItIsASecondStep) {
    Tool();
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(At(1, 480, 1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(ChordTextAt(1, 480), "");
    TypeInEditor("Am7");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(ChordTextAt(1, 480), "Amin7");  // in the song's chord-name style
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(UndoName(), "Edit Chord Name");
    UndoOnce();
    EXPECT_EQ(UndoName(), "Add Chord Name");
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(ChordTextAt(1, 480), "-");
    // Left empty, a new chord name does not stay in the song.
    Click(At(2, 0, 1));
    ASSERT_NE(Editor(), nullptr);
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(ChordTextAt(2, 0), "-");
}

TEST_F(ChordNameToolTest, TabOnTheLastChordNameAddsOneOnTheNextBeatAsOneStepWithItsText) {
    Tool();
    Click(At(3, 960, 1));
    TypeInEditor("C");
    KeyInEditor(Qt::Key_Tab);
    // The editor is open on the new chord name one beat later.
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetEditedObject(), ChordNameAt(3, 1440));
    TypeInEditor("G7");
    KeyInEditor(Qt::Key_Escape);
    EXPECT_EQ(ChordTextAt(3, 960), "C");
    EXPECT_EQ(ChordTextAt(3, 1440), "G7");
    EXPECT_EQ(UndoName(), "Add ChordName");
    const Bytes after = SongBytes();
    UndoOnce();
    EXPECT_EQ(ChordTextAt(3, 1440), "-");
    EXPECT_EQ(ChordTextAt(3, 960), "C");
    const Bytes before = SongBytes();
    RedoOnce();
    EXPECT_EQ(SongBytes(), after);
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ChordNameToolTest, TabStopsAtAnExistingChordNameNearerThanTheBeat) {
    AddChordName(1, 0, "C");
    AddChordName(1, 240, "D");
    CChordNameTool& tool = Tool(false);
    KE::CLocation place;
    ASSERT_TRUE(tool.GetAdjacentChordPlace(L(1, 0), false, place));
    EXPECT_EQ(place, L(1, 240));
    ASSERT_TRUE(tool.GetAdjacentChordPlace(L(1, 240), false, place));
    EXPECT_EQ(place, L(1, 480));
    // Back: between beats the containing beat, on a beat the one before,
    // across the barline the last beat of the measure before.
    ASSERT_TRUE(tool.GetAdjacentChordPlace(L(2, 720), true, place));
    EXPECT_EQ(place, L(2, 480));
    ASSERT_TRUE(tool.GetAdjacentChordPlace(L(2, 0), true, place));
    EXPECT_EQ(place, L(1, 1440));
    ASSERT_TRUE(tool.GetAdjacentChordPlace(L(3, 1440), false, place));
    EXPECT_EQ(place, L(4, 0));
    EXPECT_FALSE(tool.GetAdjacentChordPlace(L(0, 0), true, place));
}

TEST_F(ChordNameToolTest, ShiftRightMovesByABeatAndIsRefusedOntoAHeldBeat) {
    AddChordName(1, 0, "C");
    AddChordName(1, 960, "F");
    Tool(false);
    SelectOnly(ChordNameAt(1, 0));
    Bytes before = SongBytes();
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(ChordTextAt(1, 0), "-");
    EXPECT_EQ(ChordTextAt(1, 480), "C");
    EXPECT_EQ(UndoName(), "Shift Chord Name Position");
    ExpectUndoRedoExact(before);

    SelectOnly(ChordNameAt(1, 480));
    before = SongBytes();
    const int steps = Steps();
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Status(), "Cannot move chord to 2:960");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(ChordTextAt(1, 480), "C");
}

TEST_F(ChordNameToolTest, EnharmonicSpellingStepsAndRefusesWithoutAnAlternative) {
    AddChordName(1, 0, "C#m");
    CChordNameTool& tool = Tool(false);
    SelectOnly(ChordNameAt(1, 0));
    const Bytes before = SongBytes();
    tool.OnToolCommand(CChordNameTool::kCmdRaiseSpelling);
    Settle();
    EXPECT_EQ(ChordTextAt(1, 0), "Dbmin");
    EXPECT_EQ(UndoName(), "Change Chord Enharmonic Spelling");
    ExpectUndoRedoExact(before);

    // Up again from the flat spelling: none higher.
    SelectOnly(ChordNameAt(1, 0));
    const Bytes kept = SongBytes();
    const int steps = Steps();
    tool.OnToolCommand(CChordNameTool::kCmdRaiseSpelling);
    Settle();
    EXPECT_EQ(Status(), "There is no alternative higher chord spelling");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), kept);
}

TEST_F(ChordNameToolTest, APlayedChordIsNamedIntoTheSelectedChordNameWithoutTheLateGraceNote) {
    AddChordName(2, 0, "");
    CChordNameTool& tool = Tool(false);
    CManualClock clock(1000);
    tool.SetClock(clock);
    SelectOnly(ChordNameAt(2, 0));
    const Bytes before = SongBytes();
    Midi(tool, 0x90, 60, 90);
    Midi(tool, 0x90, 64, 90);
    Midi(tool, 0x90, 67, 90);
    clock.Advance(400);
    // A D struck 100 ms before the release would make an add-9 chord.
    Midi(tool, 0x90, 62, 90);
    clock.Advance(100);
    Midi(tool, 0xFE, 0, 0);  // not a note: ignored
    Midi(tool, 0x80, 64, 0);
    EXPECT_EQ(ChordTextAt(2, 0), "C");
    EXPECT_EQ(UndoName(), "Add Chord Name");
    EXPECT_EQ(tool.Keyboard().GetHeldNotes().GetCount(), 0);
    ExpectUndoRedoExact(before);
}

TEST_F(ChordNameToolTest, APlayedChordReplacesTheEditorsTextOrAsksForAChordName) {
    CChordNameTool& tool = Tool();
    CManualClock clock(0);
    tool.SetClock(clock);
    const auto play = [&](std::initializer_list<int> keys) {
        for (int key : keys) Midi(tool, 0x90, key, 100);
        clock.Advance(500);
        Midi(tool, 0x90, *keys.begin(), 0);  // a note-on without velocity releases
    };
    Click(At(1, 0, 1));
    TypeInEditor("X");
    play({57, 60, 64});
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(ChordTextAt(1, 0), "Amin");
    EXPECT_EQ(Score().GetSelectionCount(), 1);

    Score().ClearSelection(false);
    const int steps = Steps();
    play({62, 66, 69});
    EXPECT_EQ(Status(), "Select a chord name, or add a new one, to enter chord: D");
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ChordNameToolTest, TheViewsLiveInputReachesTheToolWhileItIsCurrent) {
    CViewShellBridge* bridge = CViewShellBridge::Attach(m_view);
    ASSERT_NE(bridge, nullptr);
    AddChordName(1, 0, "");
    CChordNameTool& tool = Tool(false);
    CManualClock clock(0);
    tool.SetClock(clock);
    SelectOnly(ChordNameAt(1, 0));
    for (int key : {65, 69, 72}) bridge->OnMidiNote(0, 0, 0x90, 3, key, 100);
    bridge->OnMidiNote(1, 0, 0x90, 0, 40, 100);  // a note sent out is not played in
    EXPECT_EQ(tool.Keyboard().GetHeldNotes().GetCount(), 3);
    clock.Advance(300);
    bridge->OnMidiNote(0, 0, 0x80, 3, 69, 0);
    Settle();
    EXPECT_EQ(ChordTextAt(1, 0), "F");
    // Another tool: the notes go nowhere.
    Choose<CLyricTool>(CToolMgr::kLyric, false);
    bridge->OnMidiNote(0, 0, 0x90, 0, 60, 100);
    EXPECT_EQ(tool.Keyboard().GetHeldNotes().GetCount(), 0);
}

TEST_F(ChordNameToolTest, TheMenuAndTheChordBuilderSeam) {
    CChordNameTool& tool = Tool(false);
    AddChordName(1, 0, "Em");
    SelectOnly(ChordNameAt(1, 0));
    bool open = false;
    QString shown;
    std::function<bool(bool)> move;
    m_dialogs.isChordBuilderOpen = [&] { return open; };
    m_dialogs.openChordBuilder = [&](CCantrixView*, std::function<bool(bool)> m, std::function<void()>) {
        open = true;
        move = std::move(m);
    };
    m_dialogs.closeChordBuilder = [&] { open = false; };
    m_dialogs.setBuilderChord = [&](const QString& name, const KE::CLocation*, bool) { shown = name; };
    Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(open);
    EXPECT_EQ(shown.toStdString(), ChordTextAt(1, 0));
    bool enabled = false;
    int checked = 0;
    ASSERT_TRUE(tool.UpdateCmdUI(CChordNameTool::kCmdChordDialog, enabled, checked));
    EXPECT_EQ(checked, CToolMenu::kChecked);
    // The builder's next button goes on to the next beat, and shows it.
    ASSERT_TRUE(move(false));
    EXPECT_NE(ChordNameAt(1, 480), nullptr);
    EXPECT_EQ(shown, "");
    tool.OnToolCommand(CChordNameTool::kCmdChordDialog);
    EXPECT_FALSE(open);
    EXPECT_EQ(tool.GetMenuItems().front().command, CChordNameTool::kCmdShowChordNames);
}

}  // namespace
}  // namespace CX
