// Chord transcription on the minuet: the range and staves offered, a run
// that writes chord symbols as one step, a run cancelled from its progress,
// and the chord-name style dialog over the same song.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTextEdit>

#include "app/dialogs/ChordChartView.h"
#include "app/dialogs/ChordNameStyleDlg.h"
#include "app/dialogs/ChordTranscriptionDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/HostRequestHandler.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/TrackList.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Adds the host request handler and a settings store to the property dialogs' fixture. Dialogs get
// their INI path and settings from the test's own files, so what one test saves is not seen by the
// next.
class ChordTranscriptionDlgTest : public PropertyDialogsTest {
protected:
    void SetUp() override {
        PropertyDialogsTest::SetUp();
        m_host.Register();
    }
    std::string Ini() const { return (m_files.tmp.path() + "/Brenlo.ini").toStdString(); }
    // Looks at the song's conductor, so it tells whether a run really wrote symbols and not what a
    // dialog reports.
    bool HasChords() { return KE::CChordSymbols::HasChordNames(*Song().GetConductor()); }
    int LastIndex() { return int(View().GetScore()->GetLastMeasureIndex()); }

    CHostRequestHandler m_host;
    SettingsFiles m_files;
    // Built from m_files, so it has to stay declared after it: members are initialized in the
    // order of declaration.
    SettingsRun m_run{m_files};
};

TEST_F(ChordTranscriptionDlgTest, TheViewsCommandOpensOneWindowAtATime) {
    CViewCommandDialogs dialogs;
    FillChordDialogs(dialogs);
    ASSERT_TRUE(dialogs.chordNameStyles);
    ASSERT_TRUE(dialogs.chordTranscription);
    // Only visible windows count, since a closed dialog stays among the application's widgets
    // until it is deleted.
    auto open = [] {
        std::vector<CChordTranscriptionDlg*> found;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = dynamic_cast<CChordTranscriptionDlg*>(w); d && d->isVisible()) found.push_back(d);
        return found;
    };
    dialogs.chordTranscription(View(), 1, 2);
    ASSERT_EQ(open().size(), 1u);
    // A QPointer turns null when its object is deleted, which is how the test sees the first
    // window go.
    QPointer<CChordTranscriptionDlg> first = open()[0];
    dialogs.chordTranscription(View(), 0, 1);
    // Deletions put off with deleteLater wait for the event loop, which a test does not run by
    // itself; this carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_EQ(open().size(), 1u);
    EXPECT_EQ(open()[0]->FromEdit()->text().toInt(), Song().GetFirstMeasureNumber());
    open()[0]->reject();
}

TEST_F(ChordTranscriptionDlgTest, OffersTheRangeAndTheStavesButNotDrums) {
    KE::CTrack* drums = Tracks().back();
    // Makes the last track a drum staff, so the list should hold one staff fewer than the song has
    // tracks.
    drums->SetDrumSettings(nullptr, true, 5, true, 0);
    CChordTranscriptionDlg dialog(View(), 2, 4, Ini(), &m_run.settings);
    const int first = Song().GetFirstMeasureNumber();
    // The dialog takes measure indexes but shows measure numbers, so the song's first number is
    // added. If that number is 1, indexes 2 and 4 show as 3 and 5.
    EXPECT_EQ(dialog.FromEdit()->text().toInt(), 2 + first);
    EXPECT_EQ(dialog.ToEdit()->text().toInt(), 4 + first);
    EXPECT_EQ(dialog.StaffList()->count(), int(Tracks().size()) - 1);
    for (int i = 0; i < dialog.StaffList()->count(); ++i)
        EXPECT_NE(dialog.StaffList()->item(i)->text().toStdString(), drums->GetName());
    EXPECT_FALSE(dialog.BassCombo()->isEnabled());
}

TEST_F(ChordTranscriptionDlgTest, ARunClampsItsRangeAndWritesChordsInOneStep) {
    // A previous run's audition track goes before the next one.
    KE::CTrack* audition = Song().GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
    audition->SetName(nullptr, CChordTranscriptionDlg::kAuditionTrackName);
    // Counted after the audition track is in place, so that only the run itself can add to it.
    const int before = UndoCount();
    CChordTranscriptionDlg dialog(View(), 0, 0, Ini(), &m_run.settings);
    // Both numbers lie outside the song. The run pulls them in to index 0 and the last index
    // instead of refusing them, hence no prompt is expected.
    dialog.FromEdit()->setText(QStringLiteral("-7"));
    dialog.ToEdit()->setText(QStringLiteral("999"));
    dialog.BassBox()->setChecked(true);
    dialog.accept();
    // The streamed text is evaluated only when the check fails, which means a prompt exists, so
    // index 0 is not read from an empty list.
    EXPECT_TRUE(m_prompt.Prompts().empty()) << m_prompt.Prompts()[0].text.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FromMeasure(), 0);
    EXPECT_EQ(dialog.ToMeasure(), LastIndex());
    EXPECT_TRUE(HasChords());
    // Writing the symbols adds a single undo step, so one Undo takes back the whole transcription.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Transcribe Chord Names");
    EXPECT_EQ(Song().GetTrackList()->FindTrackByName(CChordTranscriptionDlg::kAuditionTrackName, nullptr), nullptr);

    // The chart of the new chord names; a second chart of the view replaces the first.
    QPointer<CChordChartView> first = OpenChordChart(&View(), &Song(), nullptr, 12);
    ASSERT_TRUE(first);
    CChordChartView* chart = OpenChordChart(&View(), &Song(), nullptr, 12);
    QCoreApplication::processEvents();
    EXPECT_FALSE(first);
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->Editor()->toPlainText().isEmpty());
    chart->resize(560, 420);
    // The picture is saved beside the test program for looking at; no check depends on it.
    chart->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/chord_chart.png"));
    chart->close();
}

TEST_F(ChordTranscriptionDlgTest, ACancelledRunLeavesTheSongAsItWas) {
    const int before = UndoCount();
    CChordTranscriptionDlg dialog(View(), 0, LastIndex(), Ini(), &m_run.settings);
    bool sawRunning = false;
    // The timer is set before accept() because accept() does not return until the run is over. It
    // fires when the run lets events through, so the click lands in the middle of the run, and
    // sawRunning proves that it did.
    QTimer::singleShot(0, &dialog, [&] {
        sawRunning = dialog.IsRunning();
        dialog.CancelExecutionButton()->click();
    });
    dialog.accept();
    EXPECT_TRUE(sawRunning);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, "Execution of chord transcription has been canceled");
    EXPECT_FALSE(HasChords());
    EXPECT_EQ(UndoCount(), before);
    // Both flags are cleared once the run has stopped, so a cancelled dialog does not stay marked
    // as running or as being cancelled.
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_FALSE(dialog.IsCancelRequested());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(ChordTranscriptionDlgTest, NameStylesStartFromDefaultsAndApplyAsOneStep) {
    KE::CChordNameDisplayOptions stored;
    // A minor form of 1 is put in the settings only, so finding it in the dialog shows that the
    // options came from there and not from the song.
    stored.m_nMinor = 1;
    m_run.settings.SetChordNameDisplay(stored);
    {
        CChordNameStyleDlg dialog(View(), &m_run.settings);
        EXPECT_EQ(dialog.Options().m_nMinor, 1) << "a song without chord symbols starts from the defaults";
        dialog.Buttons(1)[1]->setChecked(true);  // the second dim7 form
        dialog.OnSaveAsDefault();
        // The option's value is not the button's index: button 1 of group 1 gives 2, while button
        // 1 of group 3 gives 1 further down.
        EXPECT_EQ(dialog.Options().m_nDiminishedSeventh, 2);
        dialog.reject();
    }
    // Saving as default writes to the settings at once, so it outlives the Cancel that follows;
    // only the song is left untouched.
    EXPECT_EQ(m_files.profileValue("ChordNames/DisplayDim7").toInt(), 2);
    EXPECT_EQ(KE::CChordNameDisplayOptions(Song().GetChordNameDisplayOptions()).m_nDiminishedSeventh, 0)
        << "Cancel leaves the song alone";

    const int before = UndoCount();
    CChordNameStyleDlg dialog(View(), &m_run.settings);
    dialog.Buttons(3)[1]->setChecked(true);
    dialog.accept();
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Chord Name Display Options");
    const KE::CChordNameDisplayOptions now(Song().GetChordNameDisplayOptions());
    EXPECT_EQ(now.m_nAugmented, 1);
    // This dialog did not touch dim7. The 2 is the default saved above, taken up because the song
    // still has no chord symbols, and OK then stored it in the song with the new choice.
    EXPECT_EQ(now.m_nDiminishedSeventh, 2);

    // Once the song has chord symbols it opens with its own choices.
    KE::CLocation at;
    at.InitAtMeasureStart(0);
    // The chord is added inside an edit of the view, which must be opened first and closed with
    // EndEdit.
    ASSERT_TRUE(View().BeginEdit(QStringLiteral("Add Chord")));
    ASSERT_NE(KE::CChordSymbols::AddChordName(*View().GetScore(), at, false), nullptr);
    View().EndEdit(true);
    // The default is set to differ from the song's 1, so the 1 found below can only have come from
    // the song.
    stored.m_nAugmented = 0;
    m_run.settings.SetChordNameDisplay(stored);
    CChordNameStyleDlg withChords(View(), &m_run.settings);
    EXPECT_EQ(withChords.Options().m_nAugmented, 1);
    EXPECT_TRUE(withChords.Buttons(3)[1]->isChecked());
}

}  // namespace
}  // namespace CX::propdlg
