// The accent tool on a real score view: a click adds the current mark to the
// chord there (on a rest only a fermata), commands toggle marks on the
// selected chords and turn a note and its rests into one staccato note; each
// edit is one undo step that undo takes back byte for byte.
#include <gtest/gtest.h>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/AccentTool.h"
#include "scrivel/symbols/Articulation.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// C, rest, D E | F G A B | C
class AccentToolTest : public signtest::SignToolFixture {
protected:
    // Each entry is pitch, start and length in ticks. The first note ends at 480 and the next
    // starts at 960, which leaves the quarter rest at 480. With 1920 ticks to a measure, the note
    // at 1920 opens measure 1 and the one at 3840 opens measure 2.
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("accent-tool"), {{60, 0, 480},
                                                                    {62, 960, 480},
                                                                    {64, 1440, 480},
                                                                    {65, 1920, 480},
                                                                    {67, 2400, 480},
                                                                    {69, 2880, 480},
                                                                    {71, 3360, 480},
                                                                    {72, 3840, 480}});
    }
    CAccentTool& Tool() { return ToolOf<CAccentTool>(CToolMgr::kAccent); }
    QString Status() { return m_frame.GetStatusBar()->BarText(); }
    // Looks in both mark places of the chord. It also serves for the rest at (0, 480). A missing
    // chord or a chord without marks gives false, so a false result alone does not prove that the
    // chord is still there.
    bool Carries(long measure, long ticks, int code) {
        KE::CChord* chord = ChordAt(measure, ticks);
        const KE::CArticulation* a = chord ? chord->GetArticulation() : nullptr;
        return a && (a->GetFirstKind() == code || a->GetSecondKind() == code);
    }
    // The heads are selected directly in the score, so the tool manager has to be told afterwards.
    // The old selection is cleared first, which leaves exactly the given heads selected.
    void SelectHeads(std::initializer_list<KE::CNoteHead*> heads) {
        m_tools->SetFilterMode(CToolMgr::kFilterAccents);
        Score().ClearSelection(false);
        for (KE::CNoteHead* h : heads) Score().SelectObject(h, 1);
        m_tools->NotifySelectionChanged();
    }
};

TEST_F(AccentToolTest, ClickAddsTheCurrentAccentToTheChord) {
    Use(CToolMgr::kAccent, true);
    const Bytes before = SongBytes();
    Click(CentreOf(Head(0, 960, 62)));
    EXPECT_EQ(UndoName(), "Add Accent");
    EXPECT_TRUE(Carries(0, 960, 3)) << "medium accent";
    ExpectUndoRedoExact(before);
}

TEST_F(AccentToolTest, OnARestOnlyAFermataIsAdded) {
    KE::CRest* rest = RestAt(0, 480);
    ASSERT_NE(rest, nullptr);
    Use(CToolMgr::kAccent, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    // The current mark is still the accent, which a rest refuses: no step is opened and the status
    // bar gives the reason.
    Click(CentreOf(rest));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Status(), "Cannot add accent to rest (Hit Esc to clear message.)");

    Type("f");
    EXPECT_EQ(Tool().currentCode, 9);
    // The rest is looked up again, so the click does not rely on the pointer taken before the
    // first one.
    Click(CentreOf(RestAt(0, 480)));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Fermata");
    EXPECT_TRUE(Carries(0, 480, 9));
    ExpectUndoRedoExact(before);
}

TEST_F(AccentToolTest, ToggleAddsToAllWhenOnlySomeCarryItThenRemoves) {
    Use(CToolMgr::kAccent, false);
    SelectHeads({Head(1, 0, 65)});
    Type(".");
    ASSERT_TRUE(Carries(1, 0, 0));
    SelectHeads({Head(1, 0, 65), Head(1, 480, 67)});
    bool enabled = false;
    int checked = -1;
    // One of the two selected chords has no mark, yet the state must be 1. Starting checked at -1
    // shows that the call wrote it.
    Tool().UpdateCmdUI(9100, enabled, checked);
    EXPECT_EQ(checked, 1) << "only articulated chords count";
    Command(9102);  // tenuto on both
    EXPECT_EQ(UndoName(), "Add Accent");
    EXPECT_TRUE(Carries(1, 0, 2));
    EXPECT_TRUE(Carries(1, 480, 2));
    EXPECT_TRUE(Carries(1, 0, 0)) << "two marks fit";
    SelectHeads({Head(1, 0, 65), Head(1, 480, 67)});
    const Bytes before = SongBytes();
    // Both chords have the tenuto now, so the same command takes it away. The bytes were saved
    // after the first toggle, so undo must bring the tenuto back on both.
    Command(9102);
    EXPECT_EQ(UndoName(), "Remove Accent or Fermata");
    EXPECT_FALSE(Carries(1, 0, 2));
    EXPECT_FALSE(Carries(1, 480, 2));
    ExpectUndoRedoExact(before);
}

TEST_F(AccentToolTest, DeleteWithANoteHeadRemovesItsChordsMarks) {
    Use(CToolMgr::kAccent, true);
    Click(CentreOf(Head(0, 960, 62)));
    ASSERT_TRUE(Carries(0, 960, 3));
    Use(CToolMgr::kAccent, false);
    SelectHeads({Head(0, 960, 62)});
    const Bytes before = SongBytes();
    Tool().DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Delete Accent or Fermata");
    EXPECT_FALSE(Carries(0, 960, 3));
    // Carries would also be false if the chord had gone, so the head is checked separately.
    EXPECT_NE(Head(0, 960, 62), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(AccentToolTest, NoteAndRestsBecomeOneStaccatoNote) {
    Use(CToolMgr::kAccent, false);
    SelectHeads({Head(0, 0, 60)});
    const Bytes before = SongBytes();
    // The r makes the difference: a dot typed alone only adds the staccato mark, as in the toggle
    // test.
    Type("r.");
    EXPECT_EQ(UndoName(), "Change Note and Rest to Stacatto Note");
    EXPECT_TRUE(Carries(0, 0, 0));
    EXPECT_EQ(RestAt(0, 480), nullptr) << "the rest is gone";
    ASSERT_NE(ChordAt(0, 0), nullptr);
    // The note's 480 ticks and the rest's 480 make 960.
    EXPECT_EQ(ChordAt(0, 0)->GetWrittenLength(), 960);
    ExpectUndoRedoExact(before);
}

}  // namespace
}  // namespace CX
