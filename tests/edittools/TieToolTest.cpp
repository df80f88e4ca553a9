// The tie tool on a real score view: a click on a note head ties it to its
// adjacent note of the same pitch, commands tie, arc and delete the selected
// ties, each one undo step that undo takes back byte for byte.
#include <gtest/gtest.h>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/TieTool.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/Tie.h"
#include "tests/edittools/SignToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// C C D E | G G G F | C
class TieToolTest : public signtest::SignToolFixture {
protected:
    QString SongPath() override {
        return signtest::WriteNotes(QStringLiteral("tie-tool"), {{60, 0, 480},
                                                                 {60, 480, 480},
                                                                 {62, 960, 480},
                                                                 {64, 1440, 480},
                                                                 {67, 1920, 480},
                                                                 {67, 2400, 480},
                                                                 {67, 2880, 480},
                                                                 {65, 3360, 480},
                                                                 {60, 3840, 480}});
    }
    CTieTool& Tool() { return ToolOf<CTieTool>(CToolMgr::kTie); }
    QString Status() { return m_frame.GetStatusBar()->BarText(); }
};

TEST_F(TieToolTest, ClickOnTheSecondOfTwoEqualNotesTiesTheFirstIntoIt) {
    Use(CToolMgr::kTie, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(Head(0, 480, 60)));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Tie");
    ASSERT_NE(Head(0, 0, 60), nullptr);
    KE::CTie* tie = Head(0, 0, 60)->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndHead(), Head(0, 480, 60));
    ExpectUndoRedoExact(before);
}

TEST_F(TieToolTest, AClefChangeBetweenTwoEqualNotesDoesNotHideThePartner) {
    ASSERT_TRUE(Score().BeginEdit("Set Clef", 0, false));
    KE::SetMidMeasureClef(Score(), Track(), 1, KE::CSlice::FromTicks(480), KE::kClefBass);
    Score().EndEdit(-1, true);
    Settle();
    KE::CTrackMeasure* measure = Track()->GetMeasure(1, nullptr, KE::CreateMissing::No);
    ASSERT_NE(measure, nullptr);
    ASSERT_EQ(measure->GetClefAt(KE::CSlice::FromTicks(480), true), KE::kClefBass);
    Use(CToolMgr::kTie, true);
    ASSERT_NE(Head(1, 480, 67), nullptr);
    Click(CentreOf(Head(1, 480, 67)));
    ASSERT_NE(Head(1, 0, 67), nullptr);
    KE::CTie* tie = Head(1, 0, 67)->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndHead(), Head(1, 480, 67));
}

TEST_F(TieToolTest, ClickOnTheFirstTiesItIntoTheSecond) {
    Use(CToolMgr::kTie, true);
    Click(CentreOf(Head(0, 0, 60)));
    ASSERT_NE(Head(0, 0, 60), nullptr);
    EXPECT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
}

TEST_F(TieToolTest, NoPartnerShowsTheTimedMessageAndChangesNothing) {
    Use(CToolMgr::kTie, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(Head(0, 960, 62)));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Status(), "There is not an adjacent note of same pitch for tie. (Hit Esc to clear message.)");
}

TEST_F(TieToolTest, ThreeSelectedEqualNotesAreAllTiedInOneStep) {
    Use(CToolMgr::kTie, false);
    SelectObjects({Head(1, 0, 67), Head(1, 480, 67), Head(1, 960, 67)});
    const Bytes before = SongBytes();
    const int steps = Steps();
    EXPECT_TRUE(Tool().OnToolCommand(CTieTool::kAddTie));
    Settle();
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Tie");
    ASSERT_NE(Head(1, 0, 67), nullptr);
    EXPECT_NE(Head(1, 0, 67)->GetTieOut(), nullptr);
    ASSERT_NE(Head(1, 480, 67), nullptr);
    EXPECT_NE(Head(1, 480, 67)->GetTieOut(), nullptr);
    ExpectUndoRedoExact(before);
}

TEST_F(TieToolTest, ArcCommandsAndDeleteOnASelectedTie) {
    Use(CToolMgr::kTie, true);
    Click(CentreOf(Head(0, 480, 60)));
    ASSERT_NE(Head(0, 0, 60)->GetTieOut(), nullptr);
    Use(CToolMgr::kTie, false);
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    ASSERT_EQ(m_tools->GetActiveTool(), &Tool());
    const Bytes tied = SongBytes();

    Type("d");
    EXPECT_EQ(UndoName(), "Set Tie Arc Down");
    bool up = true;
    ASSERT_TRUE(Head(0, 0, 60)->GetTieOut()->GetStoredDirection(up));
    EXPECT_FALSE(up);
    ExpectUndoRedoExact(tied);
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    bool enabled = false;
    int checked = -1;
    Tool().UpdateCmdUI(CTieTool::kArcDown, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, 1);
    Type("a");
    EXPECT_EQ(UndoName(), "Set Default Tie Arc Up or Down");
    EXPECT_FALSE(Head(0, 0, 60)->GetTieOut()->GetStoredDirection(up));

    const Bytes before = SongBytes();
    SelectObjects({Head(0, 0, 60)->GetTieOut()});
    Tool().DeleteSelection();
    Settle();
    EXPECT_EQ(UndoName(), "Delete Tie");
    ASSERT_NE(Head(0, 0, 60), nullptr);
    EXPECT_EQ(Head(0, 0, 60)->GetTieOut(), nullptr);
    ASSERT_NE(Head(0, 480, 60), nullptr) << "the second note is a note again";
    ExpectUndoRedoExact(before);
}

}  // namespace
}  // namespace CX
