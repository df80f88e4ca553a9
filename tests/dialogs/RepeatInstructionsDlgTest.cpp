/*
 * Checks how rows of measure ranges become branch instructions stored on measures, and how they
 * are read back as rows. The first tests call the RepeatInstructions functions directly, mostly on
 * songs built in memory. The fixture tests work the dialog on an open score view and compare the
 * undo count and the saved bytes of the song before and after, which tells a real edit from one
 * that was rolled back.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include <cstdint>
#include <vector>
#include <QTableWidget>

#include "app/dialogs/RepeatInstructionsDlg.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/ConductorMeasure.h"
#include "tests/dialogs/PropertyDialogsFixture.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::repeatinstructionstest {
namespace {

using RepeatInstructions::SRow;
using RepeatInstructionsDlgTest = propdlg::PropertyDialogsTest;

// The values of one branch instruction that the tests compare, with measures as indexes from 0.
// verse is read from GetCount(), which also starts at 0: a row with verse "2" is expected as 1.
// The defaulted comparison lets whole vectors be checked at once.
struct SInstruction {
    int first, next, verse, pass;
    bool operator==(const SInstruction&) const = default;
};

// Saves the song to memory so that two states can be compared byte for byte, which also catches
// changes outside the instructions.
std::vector<std::uint8_t> SongBytes(KE::CSong& song) {
    std::vector<std::uint8_t> out;
    song.SaveToMemory(out);
    return out;
}

// Copies the active chain of one measure, given by its index, in chain order. A measure without
// instructions gives an empty list.
std::vector<SInstruction> InstructionsAt(KE::CSong& song, int measure) {
    std::vector<SInstruction> out;
    for (KE::CBranchInstruction* p = song.GetConductor()->GetMeasureAt(measure)->GetChainHead(KE::kActiveChain); p;
         p = p->GetNext())
        out.push_back({p->GetFirst(), p->GetContinuation(), p->GetCount(), p->GetPass()});
    return out;
}

TEST(RepeatInstructions, RowsBecomeInstructionsAlongThePlayWalk) {
    auto song = regiondialogstest::MakeSong(KE::CMeterDef(4, 4), 16);
    QString error;
    ASSERT_TRUE(RepeatInstructions::WriteInstructions(*song, nullptr, {SRow{"1", "8", "", ""}}, error));
    // The range 1 to 8 ends at index 7, so its instruction sits there. No row follows, so play
    // continues at the song's end.
    EXPECT_EQ(InstructionsAt(*song, 7), (std::vector<SInstruction>{{0, KE::kContinueAtSongEnd, 0, 0}}));

    // A repeat: the second pass over measure 8 carries the second instruction.
    ASSERT_TRUE(RepeatInstructions::WriteInstructions(*song, nullptr,
                                                      {SRow{"1", "8", "1", "first"}, SRow{"1", "8", "2", ""}}, error));
    // The first instruction continues at index 0, where the second row starts; the second belongs
    // to pass 1 and ends the song. Two entries, not three, also show that this write replaced the
    // instruction left by the previous call.
    EXPECT_EQ(InstructionsAt(*song, 7), (std::vector<SInstruction>{{0, 0, 0, 0}, {0, KE::kContinueAtSongEnd, 1, 1}}));
    std::vector<SRow> shown = RepeatInstructions::RowsOfPlayOrder(*song, KE::kActiveChain);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].comment, "first");
    EXPECT_EQ(shown[1].verse, "2");
}

TEST(RepeatInstructions, RefusalsNameTheRow) {
    auto song = regiondialogstest::MakeSong(KE::CMeterDef(4, 4), 16);
    struct SCase {
        std::vector<SRow> rows;
        QString message;
    };
    // The song has 16 measures, so 17 is the first number past its end. The case that fails only
    // in row 2 comes last, so the instruction its row 1 leaves at index 3 is still there for the
    // check after the loop.
    const SCase cases[] = {
        {{}, "Please enter at least one repeat instruction."},
        {{SRow{"x", "2", "", ""}}, "Invalid 'from' measure at row 1"},
        {{SRow{"1", "", "", ""}}, "Invalid 'to' measure at row 1"},
        {{SRow{"1", "17", "", ""}}, "Measure must be between first measure 1 and last measure 16 of song."},
        {{SRow{"1", "4", "", ""}, SRow{"6", "5", "", ""}},
         "The 'to' measure must be greater then the 'from' measure "
         "in row 2"},
    };
    for (const SCase& c : cases) {
        QString error;
        EXPECT_FALSE(RepeatInstructions::WriteInstructions(*song, nullptr, c.rows, error));
        EXPECT_EQ(error, c.message);
    }
    // Row 1 was written before row 2 failed.
    EXPECT_EQ(InstructionsAt(*song, 3).size(), 1u);
}

TEST(RepeatInstructions, SongNumberedFromZeroTakesMeasureZero) {
    std::vector<SRow> rows{SRow{"0", "3", "", ""}};
    RepeatInstructions::SReadRow row;
    QString error;
    ASSERT_TRUE(RepeatInstructions::ReadRow(rows, 0, 0, 15, row, error)) << error.toStdString();
    EXPECT_EQ(row.from, 0);
    EXPECT_EQ(row.thru, 3);
    // No row follows this one, so there is no next start to continue at.
    EXPECT_EQ(row.next, KE::kContinueAtSongEnd);
}

TEST_F(RepeatInstructionsDlgTest, OkWithoutChangesLeavesNoStepAndAnEditMakesOne) {
    const int steps = UndoCount();
    // Taken before the dialog exists, because opening it can already change the song. An unchanged
    // undo count alone would not show that such a change was taken back.
    const std::vector<std::uint8_t> before = SongBytes(Song());
    {
        CRepeatInstructionsDlg dialog(View());
        EXPECT_GT(dialog.DefaultGrid()->rowCount(), 0);
        EXPECT_EQ(dialog.DefaultGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        ASSERT_GT(dialog.Grid()->rowCount(), 0);
        EXPECT_EQ(dialog.Grid()->item(0, 0)->text(), "1");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(SongBytes(Song()) == before) << "the default compilation is rolled back too";
    {
        CRepeatInstructionsDlg dialog(View());
        // Emptying the grid first makes the inserted row the only one, so exactly one instruction
        // is expected at the end.
        dialog.Grid()->setRowCount(0);
        dialog.InsertRow(true);
        dialog.Grid()->item(0, 0)->setText("1");
        dialog.Grid()->item(0, 1)->setText("2");
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), CRepeatInstructionsDlg::kEditName);
    // The range 1 to 2 ends at index 1.
    EXPECT_EQ(InstructionsAt(Song(), 1), (std::vector<SInstruction>{{0, KE::kContinueAtSongEnd, 0, 0}}));
}

TEST_F(RepeatInstructionsDlgTest, EmptyGridIsRefusedAndCancelAnsweredNoRollsBack) {
    const int steps = UndoCount();
    const std::vector<std::uint8_t> before = SongBytes(Song());
    CRepeatInstructionsDlg dialog(View());
    dialog.show();
    while (dialog.Grid()->rowCount() > 0) {
        // DeleteRow() takes no row number, so row 0 is made current before each call until the
        // grid is empty.
        dialog.Grid()->setCurrentCell(0, 0);
        dialog.DeleteRow();
    }
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, CRepeatInstructionsDlg::kNoRowsMessage);
    // The answer must be queued before reject(), which asks the save question and closes the
    // dialog only once it is answered. The refusal message from accept() is still the first
    // prompt, so the question is read from the back of the list.
    m_prompt.Queue(EPromptAnswer::No);
    dialog.reject();
    EXPECT_EQ(m_prompt.Prompts().back().text, CRepeatInstructionsDlg::kSaveQuestion);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(SongBytes(Song()) == before);
}

}  // namespace
}  // namespace CX::repeatinstructionstest
