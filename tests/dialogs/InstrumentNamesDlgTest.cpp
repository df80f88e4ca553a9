/*
 * Tests the dialog that edits a part's instrument name alignment, display modes and hide flag. In
 * the fixture cases a dialog reads the part when it is constructed, and the undo count before and
 * after it closes shows whether an edit was made. Saving or restoring defaults goes through the
 * application settings and leaves the part alone. The last case reaches the dialogs through the
 * view's commands, so the dialog slots are filled before a command runs.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include "app/dialogs/InstrumentNamesDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RepeatInstructionsDlg.h"
#include "app/shell/AppSettings.h"
#include "app/view/DisplayCommands.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::instrumentnamestest {
namespace {

using InstrumentNamesDlgTest = propdlg::PropertyDialogsTest;

TEST(InstrumentNamesDlg, AlignmentCodesMapBothWays) {
    EXPECT_EQ(CInstrumentNamesDlg::AlignmentCode(0), 0);
    EXPECT_EQ(CInstrumentNamesDlg::AlignmentCode(1), 6);
    EXPECT_EQ(CInstrumentNamesDlg::AlignmentCode(2), 2);
    // Codes without a button of their own, here 1, 3 and 7, fall back to index 0, so the two
    // mappings are exact inverses just for 0, 2 and 6.
    for (int code : {0, 1, 3, 7}) EXPECT_EQ(CInstrumentNamesDlg::AlignmentIndex(code), 0) << code;
    EXPECT_EQ(CInstrumentNamesDlg::AlignmentIndex(6), 1);
    EXPECT_EQ(CInstrumentNamesDlg::AlignmentIndex(2), 2);
}

TEST_F(InstrumentNamesDlgTest, OpensOnThePartAndUnchangedOkIsStillOneStep) {
    Part().SetInstrumentNameAlign(nullptr, 6);
    // The dialog's groups take these values in argument order: 1 and 2 for the first and other
    // systems in the window, and the final 1 for the other systems on the page.
    Part().SetInstrumentNameModes(nullptr, 1, 2, 0, 1);
    const int steps = UndoCount();
    CInstrumentNamesDlg dialog(View(), nullptr);
    EXPECT_EQ(dialog.AlignmentGroup()->checkedId(), 1) << "Center";
    EXPECT_EQ(dialog.ModeGroup(CInstrumentNamesDlg::kWindowFirst)->checkedId(), 1);
    EXPECT_EQ(dialog.ModeGroup(CInstrumentNamesDlg::kWindowOther)->checkedId(), 2);
    EXPECT_EQ(dialog.ModeGroup(CInstrumentNamesDlg::kPageOther)->checkedId(), 1);
    dialog.accept();
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), CInstrumentNamesDlg::kEditName);
    EXPECT_EQ(Part().GetInstrumentNameAlign(), 6);
}

TEST_F(InstrumentNamesDlgTest, DefaultsRoundTripWithoutTouchingThePart) {
    SettingsFiles files;
    SettingsRun run(files);
    CAppSettings& settings = run.settings;
    CInstrumentNamesDlg dialog(View(), &settings);
    dialog.HideBox()->setChecked(true);
    dialog.ModeGroup(CInstrumentNamesDlg::kPageFirst)->button(2)->setChecked(true);
    dialog.AlignmentGroup()->button(2)->setChecked(true);
    dialog.SaveAsDefault();
    EXPECT_EQ(settings.Get(ESetting::HideInstrumentNames), 1);
    EXPECT_EQ(settings.Get(ESetting::ShowInstNamePrintFirstSystem), 2);

    // A second dialog starts from the part, whose hide flag is still off, so the saved default
    // shows up after RestoreDefault and not before.
    CInstrumentNamesDlg second(View(), &settings);
    EXPECT_FALSE(second.HideBox()->isChecked());
    // Alignment 0 differs from the 2 chosen before saving, so a restored alignment would be
    // noticed.
    second.AlignmentGroup()->button(0)->setChecked(true);
    second.RestoreDefault();
    EXPECT_TRUE(second.HideBox()->isChecked());
    EXPECT_EQ(second.ModeGroup(CInstrumentNamesDlg::kPageFirst)->checkedId(), 2);
    EXPECT_EQ(second.AlignmentGroup()->checkedId(), 0) << "the alignment has no default";
    const int steps = UndoCount();
    second.reject();
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(Part().GetHideInstrumentNames(), 0);
}

TEST_F(InstrumentNamesDlgTest, ViewCommandsOpenTheProgramsDialogs) {
    FillSoundDialogs(View().CommandDialogs());
    // The handler is registered first because the command does not return until its modal dialog
    // has closed.
    propdlg::WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CInstrumentNamesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->AlignmentGroup()->button(1)->setChecked(true);
        dialog->accept();
    });
    ASSERT_TRUE(CDisplayCommands::RunDialogCommand(View(), CDisplayCommands::kCmdInstrumentNameOptions));
    EXPECT_EQ(Part().GetInstrumentNameAlign(), 6) << "Center is stored as 6";
    const int steps = UndoCount();
    propdlg::WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CRepeatInstructionsDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    ASSERT_TRUE(CDisplayCommands::RunDialogCommand(View(), CDisplayCommands::kCmdRepetitionInstructions));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(View().CommandDialogs().metronome);
}

}  // namespace
}  // namespace CX::instrumentnamestest
