// Page setup: reading and showing lengths, units, the margin checks, the
// first page number, paper codes, and the change as one undo step.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "PrintTestView.h"
#include "app/view/PageSetupDlg.h"
#include "app/view/PrintOptionsTab.h"
#include "app/view/PrintPageRange.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Unit 1 holds lengths in thousandths of an inch and unit 0 in hundredths of a millimetre, so
// "0.5" reads as 500 in the first and "12.7 mm" as 1270 in the second.
TEST(PrintPageSetup, BoxesReadAndShowLengths) {
    struct Read {
        const char* text;
        int unit;
        int value;
    };
    // A comma serves as the decimal point, a unit written after the number is accepted, and text
    // without a number gives 0. Values are rounded to tens: 0.125 in becomes 130, not 125, and
    // 2.54 mm becomes 250, not 254.
    for (const Read& r : {Read{"1,5 in", 1, 1500}, Read{"0.5", 1, 500}, Read{"", 1, 0}, Read{"in", 1, 0},
                          Read{"12.7 mm", 0, 1270}, Read{"0.125", 1, 130}, Read{"2.54", 0, 250}})
        EXPECT_EQ(CPageSetupDlg::ReadValue(r.text, r.unit), r.value) << r.text;
    struct Show {
        int value, unit;
        const char* text;
    };
    // Trailing zeros are dropped, and so is the decimal point when nothing follows it: 1000 shows
    // as "1", 1250 as "1.25".
    for (const Show& s : {Show{500, 1, "0.5"}, Show{1000, 1, "1"}, Show{1250, 1, "1.25"}, Show{1270, 0, "12.7"},
                          Show{2000, 0, "20"}, Show{0, 1, "0"}})
        EXPECT_EQ(CPageSetupDlg::FormatValue(s.value, s.unit), s.text) << s.value;
}

TEST(PrintPageSetup, ChangingUnitsConvertsTheBoxes) {
    KE::CPageOptions options;
    options.MarginUnits = 1;
    options.LeftMargin = 500;
    CPageSetupDlg dialog(options, 1, false, 1);
    EXPECT_EQ(dialog.Box(CPageSetupDlg::kLeft)->text(), "0.5");
    // The entry is looked up by its stored unit code, so the test doesn't depend on the order of
    // the list. Half an inch is 12.7 mm, hence 500 becomes 1270 in the new unit.
    dialog.UnitBox()->setCurrentIndex(dialog.UnitBox()->findData(0));
    EXPECT_EQ(dialog.Box(CPageSetupDlg::kLeft)->text(), "12.7");
    ASSERT_TRUE(dialog.Validate());
    EXPECT_EQ(dialog.Options().MarginUnits, 0);
    EXPECT_EQ(dialog.Options().LeftMargin, 1270);
}

TEST(PrintPageSetup, MarginChecksOnOk) {
    // Letter in thousandths of an inch: 8500 x 11000.
    KE::CPageOptions o;
    o.Gutter = 6000;
    // Even with the gutter cut to 4250, the widths add up to 2000 + 4250 + 2000 = 8250, more than
    // nine tenths of 8500 (7650), so both side margins fall back to the minimum of 250.
    o.LeftMargin = o.RightMargin = 2000;
    CPageSetupDlg::ValidateMargins(o, 8500, 11000, 250);
    EXPECT_EQ(o.Gutter, 4250);  // half the paper
    // left + gutter + right beyond nine tenths of the width: back to the minimum.
    EXPECT_EQ(o.LeftMargin, 250);
    EXPECT_EQ(o.RightMargin, 250);

    KE::CPageOptions tall;
    // The same rule holds for the height: 6000 + 5000 = 11000 exceeds nine tenths of 11000 (9900),
    // so top and bottom both fall back to 250.
    tall.TopMargin = 6000;
    tall.BottomMargin = 5000;
    tall.FirstPageTopMargin = 100;
    CPageSetupDlg::ValidateMargins(tall, 8500, 11000, 250);
    EXPECT_EQ(tall.TopMargin, 250);
    EXPECT_EQ(tall.BottomMargin, 250);
    EXPECT_EQ(tall.FirstPageTopMargin, 250);  // never above the top margin

    KE::CPageOptions options;
    CPageSetupDlg dialog(options, 1, false, 1);
    // The same checks run through the dialog: 9 in reads as 9000 and is cut to 4250, half of a
    // paper 8500 wide. A first page number of 0 is raised to 1.
    dialog.Box(CPageSetupDlg::kGutter)->setText("9 in");
    dialog.FirstPageBox()->setValue(0);
    ASSERT_TRUE(dialog.Validate());
    EXPECT_EQ(dialog.Options().Gutter, 4250);
    EXPECT_EQ(dialog.FirstPageNumber(), 1);
}

TEST(PrintPageSetup, OnlyThisPartOfSeveralIsAsked) {
    KE::CPageOptions options;
    struct Case {
        EPromptAnswer answer;
        bool closes, all;
    };
    // Yes closes the dialog and keeps the change to this part. No also closes it but applies the
    // change to all parts, although the this-part button was checked. Cancel keeps the dialog
    // open, with the choice back on all parts.
    for (const Case& c : {Case{EPromptAnswer::Yes, true, false}, Case{EPromptAnswer::No, true, true},
                          Case{EPromptAnswer::Cancel, false, true}}) {
        // A new prompt and dialog for each case keep the count of questions at one and stop an
        // earlier answer from carrying over.
        CScriptedPrompt prompt;
        prompt.Queue(c.answer);
        CPageSetupDlg dialog(options, 1, true, 3);
        dialog.ThisPartButton()->setChecked(true);
        EXPECT_EQ(dialog.Validate(), c.closes);
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("The song has more than one part"));
        EXPECT_EQ(dialog.ApplyToAll(), c.all);
    }
}

TEST(PrintPageSetup, StoredPaperCodesMapToQtPageSizes) {
    struct Case {
        int code;
        QPageSize::PageSizeId id;
    };
    // Codes without a known paper, here 0 and 31000, fall back to Letter.
    for (const Case& c : {Case{1, QPageSize::Letter}, Case{5, QPageSize::Legal}, Case{9, QPageSize::A4},
                          Case{8, QPageSize::A3}, Case{0, QPageSize::Letter}, Case{31000, QPageSize::Letter}})
        EXPECT_EQ(CPrinterPageSetupMgr::PageSizeOfPaperCode(c.code).id(), c.id) << c.code;
    EXPECT_EQ(CPrinterPageSetupMgr::PaperCodeOfPageSize(QPageSize(QPageSize::A4)), 9);
    // Without a part there is no paper to measure, and the result is an empty size rather than a
    // default one.
    const QSize a4 = CPrinterPageSetupMgr::GetPartPageSize(nullptr);
    EXPECT_TRUE(a4.isEmpty());
}

TEST(PrintPageSetup, PrintOptionsTabKeepsTheChoice) {
    CPrintOptionsTab tab;
    EXPECT_EQ(tab.Choice(), kAllPages);
    for (int choice : {kOddPages, kEvenPages, kAllPages}) {
        tab.SetChoice(choice);
        EXPECT_EQ(tab.Choice(), choice);
    }
}

TEST(PrintPageSetup, PageSetupIsOneUndoStepAndChangesThePages) {
    test::CPrintTestView view(KE_TEST_DATA_DIR "/long_times.mid");
    ASSERT_NE(view.PrintSong(), nullptr);
    KE::CStaffArrangement* part = view.PrintSong()->GetCurrentStaffArrangement();
    // A copy, not a reference: the page setup changes the part's own options, and the undo check
    // needs the old values.
    const KE::CPageOptions before = part->GetPageOptions();
    const QImage pageBefore = KE::RenderPage(*view.PrintScore(), 0, 20);
    KE::CUndoManager* undo = view.PrintUndoManager();

    // The hook takes the user's place: it fills in the boxes, and the result of Validate decides
    // whether the setup is accepted. Both top margins are raised, so the first page moves too.
    CPrinterPageSetupMgr::SetDialogHook([](CPageSetupDlg& dialog) {
        dialog.Box(CPageSetupDlg::kTop)->setText("6");
        dialog.Box(CPageSetupDlg::kFirstTop)->setText("6");
        dialog.FirstPageBox()->setValue(0);
        return dialog.Validate();
    });
    ASSERT_TRUE(CPrinterPageSetupMgr::PageSetup(&view, false, false));
    // The hook is static and would go on answering for later page setups.
    CPrinterPageSetupMgr::SetDialogHook({});
    EXPECT_EQ(part->GetPageOptions().TopMargin, 6000);
    EXPECT_EQ(part->GetFirstPageNumber(), 1);
    EXPECT_NE(KE::RenderPage(*view.PrintScore(), 0, 20), pageBefore);  // the music moved down
    char name[64] = {};
    undo->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "Page Setup");

    ASSERT_TRUE(undo->Undo());
    EXPECT_TRUE(part->GetPageOptions() == before);
    // GetUndoName gives -1 when no step is left, so a single Undo took back the whole page setup.
    EXPECT_EQ(undo->GetUndoName(name, sizeof name), -1);  // nothing else to undo
}

// A null view must end in a message and a false result, with no dialog needed.
TEST(PrintPageSetup, NoViewIsSaid) {
    CScriptedPrompt prompt;
    EXPECT_FALSE(CPrinterPageSetupMgr::PageSetup(nullptr, false, false));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text,
              "Setup for the printed page cannot be established. CPrinterPageSetupMgr Error 4782.");
}

}  // namespace
}  // namespace CX
