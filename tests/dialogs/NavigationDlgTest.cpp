/*
 * Drives the dialogs for measure numbering, the visible measure range, going to a page, measure or
 * rehearsal mark, and the zoom and ruler values. Text is put straight into the fields and accept()
 * is called, so a refusal shows up as a recorded prompt and a dialog that has not been accepted.
 * Where a song is changed, the tests also look at the name or count of undo steps. Defaults are
 * checked by reading the profile value back after the save button is clicked.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/dialogs/GoToRehearsalMarkDlg.h"
#include "app/dialogs/IntegerValueDlg.h"
#include "app/dialogs/MeasureNumbersDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ViewMeasureRangeDlg.h"
#include "app/view/FontSpacingCommands.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

using NavigationDlgTest = PropertyDialogsTest;

TEST(NavigationDlg, NumberingModesPickTheirRadio) {
    struct SCase {
        int mode, interval, choice;
    };
    // Mode 0 gives choice 0 whatever the interval, as 0/5 shows. In mode 1 the interval decides: 1
    // and 3 share choice 1, 5 gives 2, 10 gives 3 and 0 gives 4.
    for (const SCase c : {SCase{0, 0, 0}, SCase{0, 5, 0}, SCase{1, 1, 1}, SCase{1, 3, 1}, SCase{1, 5, 2},
                          SCase{1, 10, 3}, SCase{1, 0, 4}})
        EXPECT_EQ(CMeasureNumbersDlg::ChoiceOf(c.mode, c.interval), c.choice) << c.mode << "/" << c.interval;
}

TEST_F(NavigationDlgTest, MeasureNumberingChangesInOneStep) {
    Song().SetMeasureNumbering(1, 10);
    // Counted after the numbering is set up, so the difference of one belongs to the dialog alone.
    const int before = UndoCount();
    {
        CMeasureNumbersDlg dialog(View(), nullptr);
        EXPECT_TRUE(dialog.ChoiceRadio(3)->isChecked());
        // Zero is a legal first number. The interval of 10 must survive, because its radio was not
        // touched.
        dialog.FirstNumberEdit()->setText(QStringLiteral("0"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Change Measure Numbering");
    EXPECT_EQ(Song().GetFirstMeasureNumber(), 0);
    EXPECT_EQ(Song().GetMeasureNumberInterval(), 10);

    SettingsFiles files;
    SettingsRun run(files);
    CMeasureNumbersDlg dialog(View(), &run.settings);
    // Choice 2 stands for mode 1 with interval 5, the reverse of the mapping checked above.
    dialog.ChoiceRadio(2)->click();
    EXPECT_EQ(dialog.Mode(), 1);
    EXPECT_EQ(dialog.Interval(), 5);
    dialog.SaveDefaultButton()->click();
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/EveryNthMeasureNumbering")).toInt(), 5);
    // Moves away from the saved choice first, so that finding radio 2 checked again proves the
    // restore did it.
    dialog.ChoiceRadio(0)->click();
    dialog.RestoreDefaultButton()->click();
    EXPECT_TRUE(dialog.ChoiceRadio(2)->isChecked());
    dialog.FirstNumberEdit()->setText(QStringLiteral("one"));
    dialog.accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(NavigationDlgTest, ViewRangeRefusesAReversedRangeAndShowsAll) {
    // The song's measures run from 1 to 20, so the requested end of 40 is shown as 20.
    CViewMeasureRangeDlg dialog(1, 20, 3, 40);
    EXPECT_EQ(dialog.LastEdit()->text(), QStringLiteral("20")) << "clamped into the song";
    dialog.show();
    dialog.FirstEdit()->setText(QStringLiteral("12"));
    dialog.LastEdit()->setText(QStringLiteral("8"));
    dialog.accept();
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("First measure cannot be greater than last measure."));
    EXPECT_TRUE(dialog.isVisible());
    // 21 is one past the end, so the range message replaces the one about a reversed range.
    dialog.LastEdit()->setText(QStringLiteral("21"));
    dialog.accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer between 1 and 20."));
    // Keyboard focus can be observed only in an active window, hence the wait before focus is put
    // on the field that is not at fault.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.FirstEdit()->setFocus();
    dialog.accept();
    EXPECT_TRUE(dialog.LastEdit()->hasFocus()) << "the refused field takes the focus";
    EXPECT_EQ(dialog.LastEdit()->selectedText(), QStringLiteral("21"));
    dialog.ViewAllButton()->click();
    dialog.accept();
    // The results are indexes from zero, while the fields show measure numbers: 1 to 20 becomes 0
    // to 19.
    EXPECT_EQ(dialog.FirstIndex(), 0);
    EXPECT_EQ(dialog.LastIndex(), 19);

    // Through the view's command.
    FillPropertyDialogs(View().CommandDialogs());
    // Installed before the command is sent, because the modal dialog has to be filled in and
    // accepted while OnCommand is still running.
    WhenModalOpens([](QWidget* modal) {
        auto* range = dynamic_cast<CViewMeasureRangeDlg*>(modal);
        ASSERT_NE(range, nullptr);
        range->FirstEdit()->setText(QStringLiteral("3"));
        range->LastEdit()->setText(QStringLiteral("5"));
        range->accept();
    });
    ASSERT_TRUE(View().OnCommand(CFontSpacingCommands::kCmdViewMeasureRange));
    EXPECT_EQ(UndoName(), "View Range of Measures");
    // The song stores the range relative to its first measure number, so the typed 3 and 5 are
    // reduced by that number.
    EXPECT_EQ(Song().GetViewRangeStart(), 3 - Song().GetFirstMeasureNumber());
    EXPECT_EQ(Song().GetViewRangeEnd(), 5 - Song().GetFirstMeasureNumber());
}

TEST_F(NavigationDlgTest, GoToAndZoomValuesStayInTheirRanges) {
    CGoToPageDlg page(3, 9);
    page.ValueEdit()->setText(QStringLiteral("5"));
    page.accept();
    // With pages numbered from 3, page 5 is the third one: 5 - 3 + 1 = 3.
    EXPECT_EQ(page.PageOrdinal(), 3);
    // Numbering that starts at 0 makes number and index equal, so 12 comes back as 12. 31 is just
    // past the upper limit.
    CGoToMeasureDlg measure(0, 30);
    EXPECT_EQ(measure.ValueEdit()->text(), QStringLiteral("0"));
    measure.ValueEdit()->setText(QStringLiteral("31"));
    measure.accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer between 0 and 30."));
    measure.ValueEdit()->setText(QStringLiteral("12"));
    measure.accept();
    EXPECT_EQ(measure.MeasureIndex(), 12);

    SettingsFiles files;
    SettingsRun run(files);
    CZoomDlg zoom(100, &run.settings);
    zoom.show();
    // One value below 10 and one above 1000, so both ends of the zoom range are tested.
    for (const char* bad : {"5", "1500"}) {
        zoom.ValueEdit()->setText(QString::fromLatin1(bad));
        zoom.accept();
        EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer between 10 and 1000."));
        EXPECT_TRUE(zoom.isVisible());
    }
    zoom.ValueEdit()->setText(QStringLiteral("150"));
    zoom.SaveDefaultButton()->click();
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/ZoomPercentage")).toInt(), 150);
    EXPECT_TRUE(zoom.isVisible()) << "Save As Default keeps the dialog open";
    CStretchRulerDlg ruler(4, &run.settings);
    // Saving a default checks the range as well: 21 exceeds 20, and the profile key must not
    // appear at all.
    ruler.ValueEdit()->setText(QStringLiteral("21"));
    ruler.SaveDefaultButton()->click();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer between 0 and 20."));
    EXPECT_FALSE(files.profileKeys().contains(QStringLiteral("SetupOptions/MinPixelsPerRulerMark")));
}

TEST_F(NavigationDlgTest, RehearsalMarkMustBeChosen) {
    CGoToRehearsalMarkDlg dialog(*View().GetScore());
    EXPECT_EQ(dialog.MarkList()->count(), 0) << "the minuet has none";
    // With an empty list nothing can be selected, so accepting asks for a mark and leaves the
    // dialog unaccepted.
    dialog.accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Select a rehearsal mark."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace CX::propdlg
