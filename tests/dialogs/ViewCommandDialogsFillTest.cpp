// The score view's commands answered by the program's navigation, hide,
// numbering and font dialogs, driven offscreen through the view's command.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/dialogs/FontSizeAndSpacingDlg.h"
#include "app/dialogs/HideEmptyStavesDlg.h"
#include "app/dialogs/HideTypesOfObjectsDlg.h"
#include "app/dialogs/IntegerValueDlg.h"
#include "app/dialogs/MeasureNumbersDlg.h"
#include "app/dialogs/PitchNamesInNoteheadsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/SongInfoDlg.h"
#include "app/shell/PointSizeComboBox.h"
#include "app/view/DisplayCommands.h"
#include "app/view/FontSpacingCommands.h"
#include "app/view/NavigationCommands.h"
#include "app/view/StaffCommands.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Each test arms a driver for the dialog it expects, sends a command to the view, and checks the
// song and the undo name. The driver has to be armed first, because the command runs the modal
// dialog and returns after it has closed.
class ViewCommandDialogsFillTest : public PropertyDialogsTest {
protected:
    // The base fixture comes first, since it provides the view whose dialog table is filled here.
    void SetUp() override {
        PropertyDialogsTest::SetUp();
        FillPropertyDialogs(View().CommandDialogs());
    }
    // Passes the next modal dialog to act, which must type the values and close the dialog itself.
    // A dialog of another type, or one still visible afterwards, fails the test and is rejected,
    // so the waiting command can return instead of hanging the run.
    template <class Dialog>
    static void Drive(std::function<void(Dialog&)> act) {
        // act is captured by value because this callback runs after Drive has returned.
        WhenModalOpens([act](QWidget* modal) {
            auto* dialog = dynamic_cast<Dialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another dialog opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                dialog->reject();
            }
        });
    }
};

TEST_F(ViewCommandDialogsFillTest, ZoomAndGoToMeasureAskTheirDialogs) {
    Drive<CZoomDlg>([](CZoomDlg& dialog) {
        EXPECT_EQ(dialog.ValueEdit()->text(), QStringLiteral("100"));
        dialog.ValueEdit()->setText(QStringLiteral("150"));
        dialog.accept();
    });
    View().OnCommand(CNavigationCommands::kCmdZoomPercentage);
    EXPECT_EQ(View().ZoomPercent(), 150);

    // Zoom 5 is refused and the dialog stays open: nothing changes.
    Drive<CZoomDlg>([this](CZoomDlg& dialog) {
        dialog.ValueEdit()->setText(QStringLiteral("5"));
        dialog.accept();
        // A refused accept leaves the dialog visible, so the driver has to reject it below or
        // Drive would report it as not closed.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(m_prompt.Prompts().empty());
        dialog.reject();
    });
    View().OnCommand(CNavigationCommands::kCmdZoomPercentage);
    EXPECT_EQ(View().ZoomPercent(), 150);

    // Numbered from 0, measure number 3 is the fourth measure.
    Song().SetFirstMeasureNumber(0);
    Drive<CGoToMeasureDlg>([](CGoToMeasureDlg& dialog) {
        dialog.ValueEdit()->setText(QStringLiteral("3"));
        dialog.accept();
    });
    View().OnCommand(CNavigationCommands::kCmdGoToMeasure);
    // m_measure counts from 0. With the first measure numbered 0, the typed 3 gives index 3 - 0 =
    // 3.
    EXPECT_EQ(View().PlaybackLocation().m_measure, 3);
}

TEST_F(ViewCommandDialogsFillTest, SongInfoAndMeasureNumbersMakeTheirSteps) {
    Drive<CSongInfoDlg>([](CSongInfoDlg& dialog) {
        dialog.TitleEdit()->setText(QStringLiteral("Minuet in G"));
        dialog.accept();
    });
    View().OnCommand(CDisplayCommands::kCmdSongTitleAndAuthors);
    EXPECT_EQ(UndoName(), "Song Title and Authors");
    EXPECT_EQ(Song().GetTitle(), "Minuet in G");

    Drive<CMeasureNumbersDlg>([](CMeasureNumbersDlg& dialog) {
        // The choice at index 2 is the one that gives the interval of 5 checked below.
        dialog.ChoiceRadio(2)->click();
        dialog.accept();
    });
    View().OnCommand(CDisplayCommands::kCmdMeasureNumbers);
    EXPECT_EQ(UndoName(), "Change Measure Numbering");
    EXPECT_EQ(Song().GetMeasureNumberInterval(), 5);
}

TEST_F(ViewCommandDialogsFillTest, HideTypesAndRestingStavesDialogs) {
    Drive<CHideTypesOfObjectsDlg>([](CHideTypesOfObjectsDlg& dialog) {
        // The box is flipped, not set to a fixed state, so the command has a change to record
        // whatever the song started with.
        dialog.LyricsBox()->setChecked(!dialog.LyricsBox()->isChecked());
        dialog.accept();
    });
    View().OnCommand(CDisplayCommands::kCmdShowHideTypesOfObjects);
    EXPECT_EQ(UndoName(), "Hide Types of Objects");

    // The staves' flags change inside the view's step.
    KE::CTrack* first = Tracks().front();
    // The old flag is kept because the driver toggles the row's selection, and the last check asks
    // for the opposite value.
    const bool hidden = first->GetHideWhenEmpty() != 0;
    Drive<CHideEmptyStavesDlg>([first](CHideEmptyStavesDlg& dialog) {
        dialog.HideRestingBox()->setChecked(true);
        // Rows are matched by the track pointer stored in their user data, so the search depends
        // on neither the order nor the text of the list.
        for (int row = 0; row < dialog.StaffList()->count(); ++row)
            if (dialog.StaffList()->item(row)->data(Qt::UserRole).value<quintptr>() ==
                reinterpret_cast<quintptr>(first))
                dialog.StaffList()->item(row)->setSelected(!dialog.StaffList()->item(row)->isSelected());
        dialog.accept();
    });
    View().OnCommand(CDisplayCommands::kCmdRestingStavesOptions);
    EXPECT_EQ(UndoName(), "Hide/Show Resting Staves");
    EXPECT_NE(Song().GetHideRestingStaves(), 0);
    EXPECT_NE(first->GetHideWhenEmpty() != 0, hidden);
}

TEST_F(ViewCommandDialogsFillTest, EasyNotesAndSpacingCarryTheirCheckBoxes) {
    Drive<CPitchNamesInNoteheadsDlg>([](CPitchNamesInNoteheadsDlg& dialog) {
        dialog.AccidentalsBox()->setChecked(false);
        dialog.accept();
    });
    View().OnCommand(CStaffCommands::kCmdSetEasyNotesStaves);
    EXPECT_EQ(UndoName(), "Set Easy Notes Staff(s)");
    KE::CStaffDescription* staff = StaffOf(Tracks().front());
    ASSERT_NE(staff, nullptr);
    EXPECT_NE(staff->GetPitchNamesInNoteheads(), 0);
    EXPECT_EQ(staff->GetShowCourtesyAccidentals(), 0);

    // A new default size with the scale box cleared leaves the other sizes.
    KE::CSongFontManager& fonts = *Song().GetSongFontManager();
    // Lyrics get a size of 90 up front, so scaling them along with the new default size would show
    // in the last check.
    KE::CFontDescription lyric = fonts.GetPurposeFontDescription(&Part(), KE::kFontSlotLyrics);
    lyric.SetSize(90);
    fonts.SetFont(nullptr, &Part(), KE::kFontSlotLyrics, lyric);
    Drive<CFontSizeAndSpacingDlg>([](CFontSizeAndSpacingDlg& dialog) {
        // Selecting the old text makes the typed 12 replace it instead of being added to it.
        dialog.SizeBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.SizeBox()->lineEdit(), QStringLiteral("12"));
        // A failed ASSERT in here leaves just the lambda. The dialog then stays open, and Drive
        // reports and rejects it.
        ASSERT_TRUE(dialog.ScaleBox()->isChecked());
        dialog.ScaleBox()->setChecked(false);
        dialog.accept();
    });
    View().OnCommand(CFontSpacingCommands::kCmdFontSizeAndSpacing);
    EXPECT_EQ(UndoName(), "Set Font Size and Spacing");
    EXPECT_EQ(fonts.GetPurposeFontDescription(&Part(), KE::kFontSlotLyrics).m_size, 90);
}

}  // namespace
}  // namespace CX::propdlg
