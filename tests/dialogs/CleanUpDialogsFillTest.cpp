// The program's clean-up and copy dialogs answer the score view's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "app/dialogs/CopyFormattingDlg.h"
#include "app/dialogs/CopyObjectForRangeDlg.h"
#include "app/dialogs/PartListBox.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RemoveInaudibleNotesDlg.h"
#include "app/view/StaffCommands.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/dialogs/CleanUpDialogsSong.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Call this before the command that opens the dialog. The zero timer waits until the dialog's own
// modal loop runs, then hands the dialog to act. The command returns only when the dialog closes,
// so act has to accept or reject it. The callback is copied into the timer because this function
// returns long before it is used.
template <typename Dialog>
void whenCleanUpDialogOpens(std::function<void(Dialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

struct CleanUpDialogsFillTest : ::testing::Test {
    // The program's filler is shared by the whole process. It is copied before
    // InstallProgramDialogs replaces it, and the destructor puts it back so that later tests find
    // what was there before. The view is opened after the installation, so that its command
    // dialogs are the program's.
    CleanUpDialogsFillTest() : saved(CViewCommandDialogs::ProgramFiller()) {
        InstallProgramDialogs();
        loaded = test::OpenView(cleanupsong::WriteSongFile(), QSize(800, 600), false);
    }
    ~CleanUpDialogsFillTest() override { CViewCommandDialogs::ProgramFiller() = saved; }

    KE::CSong& Song() { return *loaded->song; }
    std::string UndoName() {
        char name[256] = {};
        // A negative result means there is no name to give, and an empty string is returned.
        if (Song().GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0) return {};
        return name;
    }

    CViewCommandDialogs::CFiller saved;
    std::unique_ptr<test::CLoadedView> loaded;
};

// The chosen parts take the current part's format in one step; the current part is left out.
TEST_F(CleanUpDialogsFillTest, CopyFormattingCommandAsksTheDialog) {
    ASSERT_TRUE(loaded);
    CCantrixView& view = *loaded->view;
    ASSERT_TRUE(view.CommandDialogs().copyFormatting);
    ASSERT_TRUE(view.CommandDialogs().importFixUps);
    view.JoinEditCycle();
    KE::CStaffArrangement* current = Song().GetCurrentStaffArrangement();
    // Takes the part after the current one, or the first part when the current one is last. With a
    // single part both would be the same, which the next check rules out.
    KE::CStaffArrangement* other = current->GetNext() ? current->GetNext() : Song().GetPartList()->GetHead();
    ASSERT_NE(other, current);
    whenCleanUpDialogOpens<CCopyFormattingDlg>([current, other](CCopyFormattingDlg& dialog) {
        // Every part starts selected, so the selection is cleared before two rows are picked.
        EXPECT_EQ(dialog.List()->selectedItems().size(), dialog.List()->count());
        dialog.SelectNone();
        // The current part is selected too, on purpose: the command has to leave it out by itself.
        for (int row = 0; row < dialog.List()->count(); ++row)
            if (dialog.List()->PartAt(row) == other || dialog.List()->PartAt(row) == current)
                dialog.List()->item(row)->setSelected(true);
        dialog.accept();
    });
    // The dialog opens, is answered by the callback above and closes, all within this call.
    EXPECT_TRUE(CStaffCommands::OnCommand(view, CStaffCommands::kCmdCopyFormatting));
    EXPECT_EQ(UndoName(), "Copy Formatting to Other Parts");
}

TEST_F(CleanUpDialogsFillTest, LyricsCopyAsksTheCopyObjectsDialog) {
    ASSERT_TRUE(loaded);
    auto& ask = CViewDialogs::Current().copyLyricsBetweenStaves;
    ASSERT_TRUE(ask);
    // Checked here as well, so that a missing entry shows up in this test too.
    ASSERT_TRUE(CViewDialogs::Current().removeInaudibleNotes);
    CViewDialogs::SLyricsCopyChoice choice;
    // Only the source and the range are filled in. The target is left for the dialog, where Cello
    // is picked by its name.
    choice.source = cleanupsong::Staff(Song(), "Flute");
    choice.from = KE::CLocation(1, KE::CSlice::FromTicks(0));
    choice.to = KE::CLocation(4, KE::CSlice::FromTicks(0));
    whenCleanUpDialogOpens<CCopyObjectForRangeDlg>([](CCopyObjectForRangeDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Lyrics Between Staves"));
        dialog.ToCombo()->setCurrentIndex(dialog.ToCombo()->findText(QStringLiteral("Cello")));
        dialog.accept();
    });
    EXPECT_TRUE(ask(choice));
    EXPECT_EQ(choice.source, cleanupsong::Staff(Song(), "Flute"));
    EXPECT_EQ(choice.target, cleanupsong::Staff(Song(), "Cello"));
    // The range was not edited, so it must come back exactly as it went in, after its trip through
    // the dialog's text fields.
    EXPECT_EQ(choice.from, KE::CLocation(1, KE::CSlice::FromTicks(0)));
    EXPECT_EQ(choice.to, KE::CLocation(4, KE::CSlice::FromTicks(0)));
}

TEST_F(CleanUpDialogsFillTest, SilentNotesAskTheRemoveSilentNotesDialog) {
    auto& ask = CViewDialogs::Current().removeInaudibleNotes;
    ASSERT_TRUE(ask);
    CViewDialogs::SInaudibleChoice choice;
    whenCleanUpDialogOpens<CRemoveInaudibleNotesDlg>([](CRemoveInaudibleNotesDlg& dialog) {
        dialog.TicksEdit()->setText(QStringLiteral("60"));
        dialog.ShortCheck()->setChecked(false);
        dialog.accept();
    });
    EXPECT_TRUE(ask(choice));
    EXPECT_FALSE(choice.byDuration);
    // The velocity choice is not touched in the dialog, so this shows that it starts switched on.
    EXPECT_TRUE(choice.byVelocity);
    EXPECT_EQ(choice.ticks, 60);
    // The same choice goes in again, now holding 60 ticks, and the dialog has to open with that
    // number. Rejecting it makes ask return false, which tells the caller to remove nothing.
    whenCleanUpDialogOpens<CRemoveInaudibleNotesDlg>([](CRemoveInaudibleNotesDlg& dialog) {
        EXPECT_EQ(dialog.TicksEdit()->text(), QStringLiteral("60"));
        dialog.reject();
    });
    EXPECT_FALSE(ask(choice));
}

}  // namespace
}  // namespace CX
