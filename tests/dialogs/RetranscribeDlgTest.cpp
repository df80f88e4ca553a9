// The re-transcribe and transcription options dialogs: staves offered and
// preselected, the refusal without a staff, and the stored choices.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RetranscribeDlg.h"
#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/shell/AppSettings.h"
#include "app/view/MeasureCommands.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::retranscribedlgtest {
namespace {

// Adds application settings to the score view fixture. The tests hand the dialogs the same
// settings object that they prepare beforehand and read afterwards, so a stored choice can be
// checked without opening a second dialog.
class RetranscribeDlgTest : public propdlg::PropertyDialogsTest {
protected:
    CAppSettings& Settings() { return m_run.settings; }
    // Must stay declared before m_run, which is built from it and is destroyed first.
    SettingsFiles m_files;
    SettingsRun m_run{m_files};
};

TEST_F(RetranscribeDlgTest, OffersShownStavesAndPreselectsTheRegionsRun) {
    const std::vector<KE::CTrack*> tracks = Tracks();
    // tracks[1] is used below, so a song with a single staff has to stop the test here.
    ASSERT_GE(tracks.size(), 2u);
    StaffOf(tracks.front())->SetHiddenState(nullptr, 1);
    // Null for both tracks means no region: every staff offered starts selected. The hidden first
    // staff is not offered, so the list is one shorter than the tracks.
    CReTranscribeDlg all(&Part(), nullptr, nullptr, &Settings());
    ASSERT_EQ(all.StaffList()->count(), int(tracks.size()) - 1);
    EXPECT_EQ(all.StaffList()->selectedItems().size(), all.StaffList()->count());
    StaffOf(tracks.front())->SetHiddenState(nullptr, 0);
    // The same track at both ends makes a run of one staff, so only its row starts selected, and
    // accept() returns just that track.
    CReTranscribeDlg range(&Part(), tracks[1], tracks[1], &Settings());
    ASSERT_EQ(range.StaffList()->selectedItems().size(), 1);
    EXPECT_EQ(range.StaffList()->selectedItems().front()->text().toStdString(), tracks[1]->GetName());
    range.accept();
    EXPECT_EQ(range.ChosenTracks(), std::vector<KE::CTrack*>{tracks[1]});
    EXPECT_EQ(range.result(), QDialog::Accepted);
}

TEST_F(RetranscribeDlgTest, TheCommandRunsTheDialogAndMakesOneStep) {
    // Supplies the dialogs that the view's commands open, so it has to come before OnCommand().
    FillTransposeDialogs(View().CommandDialogs());
    const int steps = UndoCount();
    // Set up before the command is sent, because OnCommand() does not return while the modal
    // dialog is open.
    propdlg::WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CReTranscribeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    ASSERT_TRUE(View().OnCommand(CMeasureCommands::kCmdRetranscribe));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Re-Transcribe Rhythms");
}

TEST_F(RetranscribeDlgTest, RefusesOkWithoutAStaff) {
    CReTranscribeDlg dialog(&Part(), nullptr, nullptr, &Settings());
    dialog.show();
    // Without a region every staff starts selected, so the selection has to be cleared to reach
    // the refusal.
    dialog.StaffList()->clearSelection();
    dialog.accept();
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text.toStdString(), CReTranscribeDlg::kNoStaffMessage);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(RetranscribeDlgTest, StoredChoicesShowAndSetAsDefaultWritesThem) {
    Settings().Set(ESetting::MinRestNotRemoved, 960);
    // The combo shows "Standard" for this stored name, and the stored 960 shows as the button that
    // keeps all rests.
    Settings().SetRhythmStyle("Waltz");
    CReTranscribeDlg dialog(&Part(), nullptr, nullptr, &Settings());
    CTranscriptionChoices& choices = *dialog.Choices();
    EXPECT_EQ(choices.Rests()->checkedButton()->text(), "Do Not Remove Rests");
    EXPECT_EQ(choices.StyleCombo()->currentText(), "Standard");
    EXPECT_FALSE(choices.StyleDescription()->text().isEmpty());
    // The picture is written only when the variable names a directory; otherwise the test leaves
    // no image behind.
    if (const QString dir = qEnvironmentVariable("CANTRIX_TEST_PNG_DIR"); !dir.isEmpty())
        dialog.grab().save(dir + "/retranscribe.png");
    dialog.SetAsDefaultButton()->click();
    // Saving writes what the dialog shows, not what it read: the checked button's own value 7680
    // replaces 960, and "Standard" replaces "Waltz".
    EXPECT_EQ(Settings().Get(ESetting::MinRestNotRemoved), 7680);
    EXPECT_EQ(Settings().GetRhythmStyle(), "Standard");
}

TEST_F(RetranscribeDlgTest, TranscriptionOptionsDefaultsStoreAndRefuse) {
    {
        CTranscriptionOptionsDlg dialog(&Settings());
        CTranscriptionChoices& choices = *dialog.Choices();
        EXPECT_EQ(choices.StyleCombo()->currentText(), "Standard");
        EXPECT_EQ(choices.Voices()->checkedId(), 1);
        EXPECT_TRUE(choices.OverlapsBox()->isChecked());
        // Id 3 is the button for 7680, the value still read after Cancel below. Id 1, chosen
        // later, stores 240.
        EXPECT_EQ(choices.Rests()->checkedId(), 3);
        for (QCheckBox* box : {choices.GraceBox(), choices.TrillsBox(), choices.TremolosBox()})
            EXPECT_TRUE(box->isChecked());
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(dialog.Recommendation(i)->isChecked());
        EXPECT_EQ(dialog.LyricLengthEdit()->text(), "12");
        if (const QString dir = qEnvironmentVariable("CANTRIX_TEST_PNG_DIR"); !dir.isEmpty())
            dialog.grab().save(dir + "/transcription_options.png");
        // "8th Rest" chosen, then Cancel: nothing stored.
        choices.Rests()->button(1)->setChecked(true);
        dialog.reject();
        EXPECT_EQ(Settings().Get(ESetting::MinRestNotRemoved), 7680);
    }
    // Starts again from the default settings, since the cancelled dialog stored nothing.
    CTranscriptionOptionsDlg dialog(&Settings());
    dialog.show();
    dialog.Choices()->Rests()->button(1)->setChecked(true);
    dialog.Recommendation(3)->setChecked(false);
    // The length is made invalid after two valid changes, so the first accept() has good and bad
    // input together. It keeps the dialog open, and only the text needs correcting before the
    // second accept().
    dialog.LyricLengthEdit()->setText("many");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_EQ(m_prompt.Prompts().back().text.toStdString(), CDialogWithHelp::kIntegerMessage);
    dialog.LyricLengthEdit()->setText("20");
    dialog.accept();
    // The choices made before the refusal survive it: button 1 is stored as 240, the cleared box 3
    // as 0 and the corrected length as 20.
    EXPECT_EQ(Settings().Get(ESetting::MinRestNotRemoved), 240);
    EXPECT_EQ(Settings().Get(ESetting::AutoRecommendGuitarTransposition), 0);
    EXPECT_EQ(Settings().GetHideLyricsGreaterThanLength(), 20);
}

}  // namespace
}  // namespace CX::retranscribedlgtest
