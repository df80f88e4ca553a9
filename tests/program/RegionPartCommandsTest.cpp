// The Region, Edit, Staff, Part and Play commands that work on a region of the
// score or open the part and display dialogs, run as a user runs them: by
// command through the program's own assembly, with the dialogs they open
// answered where they stand.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QWizard>

#include <functional>

#include "ProgramFixture.h"
#include "app/dialogs/ActiveHighlightingDlg.h"
#include "app/dialogs/ChordChartView.h"
#include "app/dialogs/HideEmptyStavesDlg.h"
#include "app/dialogs/IntegerValueDlg.h"
#include "app/dialogs/PartPreparation.h"
#include "app/dialogs/PartWizard.h"
#include "app/dialogs/SelectRangeDlg.h"
#include "app/dialogs/SongInfoDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Drives commands through RunBy, which takes the window watcher away, starts the command, lets a
// timer hand the open dialog to the test's callback, waits for the layout and puts a new watcher
// in place. The tests then judge a command by what it leaves behind: the region, the selection,
// the undo step's name, the settings or the last prompt. StartOn has to succeed first, because the
// accessors for the song and the region dereference the active view. Callbacks run inside the
// dialog's own loop, so they report back through captured locals.
class RegionPartCommandsTest : public ProgramFixture {
protected:
    // Runs the command; `act` gets the modal dialog it opens (null when none
    // is open) while that dialog's loop runs and may answer it; a dialog left
    // open is cancelled. The window watcher, which would cancel at once,
    // stands aside meanwhile.
    bool Run(int id, const std::function<void(QWidget*)>& act = {}) {
        // Without an act nothing is scheduled to answer a dialog, so a command that opens a modal
        // one needs an act here.
        return RunBy([this, id] { return program->Frame()->OnCmdMsg(id); }, act);
    }
    // The same with the command's typed code.
    bool Type(const QString& code, const std::function<void(QWidget*)>& act) {
        // Declaring this overload hides the base fixture's Type, so a call in these tests gets the
        // version with a callback.
        return RunBy(
            [this, code] {
                for (QChar c : code) program->Frame()->OnTypedCharacter(c, false);
                // Typed characters give no result to pass on, so true says just that they were
                // sent.
                return true;
            },
            act);
    }
    bool RunBy(const std::function<bool()>& start, const std::function<void(QWidget*)>& act) {
        // The watcher cancels a new window on the next turn of the event loop, which would come
        // before the act below gets to see the dialog.
        watcher.reset();
        m_act = act;
        // Once the command (or the typed code's posted command) has run.
        if (act) QTimer::singleShot(0, qApp, [this] { QTimer::singleShot(0, qApp, [this] { AnswerModal(); }); });
        const bool handled = start();
        SettleLayout();
        // The act may hold references to the test's locals, so it is dropped before the caller's
        // scope can end.
        m_act = {};
        // The new watcher counts from zero: its Shown() and Titles() tell nothing of windows from
        // before this command.
        watcher = std::make_unique<CWindowWatcher>();
        watcher->Watch(program->App().GetMainWindow());
        return handled;
    }

    void AnswerModal() {
        // Null when the command opened no modal window; the act is called all the same and has to
        // check for it.
        QWidget* modal = QApplication::activeModalWidget();
        if (m_act) m_act(modal);
        // The active modal widget is asked for again because the act may have accepted the dialog.
        // Only the same dialog, still open, is rejected; without that its loop would keep start()
        // from returning.
        if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget()); still && still == modal)
            still->reject();
    }

    KE::CSong& Song() { return *ActiveView()->GetSong(); }
    CRangeSelection& Region() { return ActiveView()->Region(); }
    std::string UndoName() {
        char name[128] = {};
        KE::CUndoManager* undo = Song().GetActiveUndoManager();
        // A missing undo manager and a negative result both give an empty string, so tests read
        // empty as no step to undo.
        return !undo || undo->GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    int Selected() { return int(ActiveView()->GetScore()->GetSelection()->GetCount()); }
    // The text stays from earlier commands, so a test that needs to know whether a new prompt came
    // compares the number of prompts as well.
    QString LastPrompt() { return prompt.Prompts().empty() ? QString() : prompt.Prompts().back().text; }

    // Select Region with measures (numbers as shown) and beats, all staves.
    bool SelectRegion(int fromMeasure, int fromBeat, int toMeasure, int toBeat) {
        // Stays false when no dialog or one of another class comes up, so such a run can't pass
        // for a selection.
        bool answered = false;
        Run(CommandId::RegionSelect, [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CSelectRangeDlg*>(modal);
            if (!dialog) return;
            dialog->findChild<QPushButton*>(QStringLiteral("1278"))->click();
            // Fields 0 to 2 hold the start and 3 to 5 the end, with measure and beat first and the
            // third field of each set to 0. SelectRegion(2, 1, 4, 1) thus fills in 2, 1, 0, 4, 1,
            // 0.
            const int values[6] = {fromMeasure, fromBeat, 0, toMeasure, toBeat, 0};
            for (int i = 0; i < 6; ++i) dialog->Field(i)->setText(QString::number(values[i]));
            dialog->accept();
            // accept() can refuse the values and leave the dialog open; the result is then not
            // Accepted, and AnswerModal cancels the dialog afterwards.
            answered = dialog->result() == QDialog::Accepted;
        });
        return answered && Region().State == KE::CRangeSelectionEngine::kComplete;
    }

    // The first staff's lyrics through Edit > Paste lyrics over the whole part.
    bool PasteLyrics() {
        QGuiApplication::clipboard()->setText(QStringLiteral("Twin kle twin kle lit tle star how I won der"));
        // The whole part becomes the region the paste works on, replacing a region selected
        // before.
        Run(CommandId::EditSelectAll);
        Run(CommandId::EditPasteLyrics);
        // Success is judged by the song having a lyric track, so the check says something new only
        // for a song that had none.
        return Song().GetTrackList()->FindLyricTrack() != nullptr;
    }

    // Held as a member so that the delayed AnswerModal finds it; empty outside RunBy.
    std::function<void(QWidget*)> m_act;

    // Clicks through the part wizard to Finish (the defaults of each page).
    static void Finish(QWidget* modal) {
        // Another dialog, or none, is left alone here, and the caller's checks on the new part or
        // chart then fail.
        auto* wizard = dynamic_cast<CPartWizard*>(modal);
        if (!wizard) return;
        // At most six steps: a page that refuses to be left can't keep the loop going for good.
        for (int i = 0; i < 6 && wizard->currentId() != CPartWizard::kFontPage; ++i) wizard->next();
        wizard->button(QWizard::FinishButton)->click();
    }
};

TEST_F(RegionPartCommandsTest, SelectRegionDialogWritesTheRegionAndRefusesBadPlaces) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    // Preset without a region: every shown staff, from the first measure.
    QString fromStaff, toStaff, fromMeasure;
    // The callback reads the presets and leaves the dialog open, so AnswerModal cancels it, which
    // is what the kNoRange check below relies on.
    Run(CommandId::RegionSelect, [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CSelectRangeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        fromStaff = dialog->FromCombo()->currentText();
        toStaff = dialog->ToCombo()->currentText();
        fromMeasure = dialog->Field(0)->text();
        EXPECT_EQ(dialog->Field(1)->text(), "1");
    });
    EXPECT_EQ(fromMeasure, "1");
    EXPECT_FALSE(fromStaff.isEmpty());
    EXPECT_NE(fromStaff, toStaff);
    EXPECT_EQ(Region().State, KE::CRangeSelectionEngine::kNoRange) << "cancelled: no region";

    // Typed as its code, the command opens the same dialog.
    QString typed;
    Type(QStringLiteral("qsreg"), [&](QWidget* modal) {
        if (modal) typed = modal->windowTitle();
    });
    EXPECT_EQ(typed, "Select Region");

    ASSERT_TRUE(SelectRegion(2, 1, 4, 1));
    // The dialog numbers measures from 1 and the region stores them from 0: 2 becomes 1, and 4
    // becomes 3.
    EXPECT_EQ(Region().StartLocation.m_measure, 1);
    EXPECT_EQ(Region().EndLocation.m_measure, 3);
    // The song has two staves, so a region over all of them starts and ends on different tracks.
    EXPECT_NE(Region().FromTrack, Region().ToTrack);

    // Refusals keep the dialog open with their message; the region stays.
    struct SCase {
        int fromMeasure, fromBeat, toMeasure, toBeat;
        const char* message;
    } cases[] = {
        {5, 1, 3, 1, "The 'from' location must be less than the 'to' location."},
        {2, 0, 4, 1, "Beat numbers start at 1, and therefore must be greater than or equal to 1."},
        {2, 1, 40, 1, "Please enter an integer between 1 and 9."},
    };
    for (const SCase& c : cases) {
        bool stayed = false;
        Run(CommandId::RegionSelect, [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CSelectRangeDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The preset is the region there is.
            EXPECT_EQ(dialog->Field(0)->text(), "2");
            const int values[6] = {c.fromMeasure, c.fromBeat, 0, c.toMeasure, c.toBeat, 0};
            for (int i = 0; i < 6; ++i) dialog->Field(i)->setText(QString::number(values[i]));
            dialog->accept();
            // A dialog still visible after accept() has refused; this has to be read here, before
            // AnswerModal cancels it.
            stayed = dialog->isVisible();
        });
        EXPECT_TRUE(stayed) << c.message;
        EXPECT_EQ(LastPrompt(), QLatin1String(c.message));
        // Stored from 0, these are still measures 2 and 4 of the region selected before the loop,
        // which also lets the next round find 2 preset.
        EXPECT_EQ(Region().StartLocation.m_measure, 1);
        EXPECT_EQ(Region().EndLocation.m_measure, 3);
    }
}

TEST_F(RegionPartCommandsTest, RegionCommandsActOnTheSelectedRegion) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    // Without a region the commands say how to make one and change nothing.
    for (int id : {CommandId::EditClear, CommandId::EditPasteTempo, CommandId::RegionRemoveRestsSmallerThanHalf}) {
        // Prompts pile up over the test, so the count before the command shows that exactly one
        // was added.
        const size_t before = prompt.Prompts().size();
        Run(id);
        EXPECT_EQ(prompt.Prompts().size(), before + 1) << id;
        EXPECT_TRUE(UndoName().empty()) << id;
    }

    // Convert to notes selects the region's notes and lets the region go;
    // the selection turns back into the region.
    ASSERT_TRUE(SelectRegion(2, 1, 4, 1));
    Run(CommandId::RegionConvertToNotes);
    const int notes = Selected();
    EXPECT_GT(notes, 0);
    EXPECT_EQ(Region().State, KE::CRangeSelectionEngine::kNoRange);
    Run(CommandId::RegionSelectionToRegion);
    ASSERT_EQ(Region().State, KE::CRangeSelectionEngine::kComplete);
    // The region is rebuilt from the selected notes, and it starts again in the measure shown as
    // 2.
    EXPECT_EQ(Region().StartLocation.m_measure, 1);
    Run(CommandId::RegionUnselect);
    EXPECT_EQ(Region().State, KE::CRangeSelectionEngine::kNoRange);

    // Each command after a fresh region: its undo step (or none).
    struct SCase {
        int id;
        const char* step;
    } cases[] = {
        {CommandId::RegionRemoveRestsSmallerThanHalf, "Remove Rests"},
        {CommandId::EditCopy, ""},
        {CommandId::EditPasteTempo, "Paste Tempo"},
        {CommandId::EditClear, "Edit Clear"},
    };
    for (const SCase& c : cases) {
        ASSERT_TRUE(SelectRegion(2, 1, 4, 1)) << c.id;
        // Read after the region is selected, so a change seen below belongs to the command alone.
        const std::string before = UndoName();
        const size_t prompts = prompt.Prompts().size();
        Run(c.id);
        // With a region there is nothing to ask or refuse, so a new prompt means the command did
        // not accept it.
        EXPECT_EQ(prompt.Prompts().size(), prompts) << c.id << ": " << LastPrompt().toStdString();
        EXPECT_EQ(UndoName(), *c.step ? std::string(c.step) : before) << c.id;
    }
    CAppSettings* settings = program->App().GetSettings();
    ASSERT_NE(settings, nullptr);
    // 960 ticks are a half note, two quarters of 480, matching the command for rests smaller than
    // a half.
    EXPECT_EQ(settings->Get(ESetting::MinRestNotRemoved), 960);

    // Clear took the region's notes: none are left to select there.
    ASSERT_TRUE(SelectRegion(2, 1, 4, 1));
    Run(CommandId::RegionConvertToNotes);
    EXPECT_EQ(Selected(), 0);
    ASSERT_TRUE(SelectRegion(5, 1, 7, 1));
    Run(CommandId::RegionConvertToNotes);
    EXPECT_GT(Selected(), 0) << "measures outside the cleared region keep their notes";

    // Select all (Ctrl+A) makes the whole part the region, from its first
    // staff of music.
    auto* bar = dynamic_cast<CCantrixMenuBar*>(program->Frame()->GetMenuBarMenu());
    ASSERT_NE(bar, nullptr);
    QAction* all = bar->FindAction(CommandId::EditSelectAll);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    // Triggering the menu's own action tests its connection to the command, which Run would
    // bypass.
    all->trigger();
    SettleLayout();
    ASSERT_EQ(Region().State, KE::CRangeSelectionEngine::kComplete);
    EXPECT_EQ(Region().StartLocation.m_measure, 0);
    EXPECT_FALSE(Region().FromTrack->IsConductor());
}

TEST_F(RegionPartCommandsTest, DisplayDialogsApplyWhatIsChosen) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    CAppSettings* settings = program->App().GetSettings();
    ASSERT_NE(settings, nullptr);
    // Both values are taken before a dialog runs, and the done checks below compare against them.
    const bool hiding = Song().GetHideRestingStaves() != 0;
    const int highlight = settings->Get(ESetting::HighlightActiveNotes);
    struct SCase {
        int id;
        // The answer runs while the dialog is open, done after the command has returned. An answer
        // that meets the wrong dialog changes nothing, so done reports the failure.
        std::function<void(QWidget*)> answer;
        std::function<bool()> done;
    } cases[] = {
        {CommandId::StaffSongTitleAndAuthors,
         [](QWidget* w) {
             auto* d = dynamic_cast<CSongInfoDlg*>(w);
             if (!d) return;
             d->TitleEdit()->setText(QStringLiteral("Renamed Song"));
             d->accept();
         },
         [&] { return Song().GetTitle() == "Renamed Song" && UndoName() == "Song Title and Authors"; }},
        {CommandId::StaffRestingStavesOptions,
         [](QWidget* w) {
             auto* d = dynamic_cast<CHideEmptyStavesDlg*>(w);
             if (!d) return;
             // Flipped rather than set, so the outcome differs from the starting state whichever
             // that was.
             d->HideRestingBox()->setChecked(!d->HideRestingBox()->isChecked());
             d->accept();
         },
         [&] {
             // The song and the stored setting must both have moved away from the song's old
             // state, so the two agree afterwards.
             return (Song().GetHideRestingStaves() != 0) != hiding && UndoName() == "Hide/Show Resting Staves" &&
                    (settings->Get(ESetting::HideEmptyStaves) != 0) != hiding;
         }},
        {CommandId::PlayHighlightingOptions,
         [](QWidget* w) {
             auto* d = dynamic_cast<CActiveHighlightingDlg*>(w);
             if (!d) return;
             d->NotesBox()->setChecked(!d->NotesBox()->isChecked());
             d->accept();
         },
         [&] { return settings->Get(ESetting::HighlightActiveNotes) != highlight; }},
        {CommandId::ViewStretchSpecify,
         [](QWidget* w) {
             auto* d = dynamic_cast<CStretchRulerDlg*>(w);
             if (!d) return;
             d->ValueEdit()->setText(QStringLiteral("3"));
             d->accept();
         },
         [&] { return ActiveView()->Stretch() == 3; }},
        {CommandId::StaffCopyFormatting,
         [](QWidget* w) {
             // This dialog is told by its window title rather than by its class, so a changed
             // title fails the case.
             if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == "Copy Formatting to Other Parts")
                 d->accept();
         },
         [&] { return UndoName() == "Copy Formatting to Other Parts"; }},
    };
    // The stretch shows in window view only.
    Run(CommandId::ViewWindowView);
    for (const SCase& c : cases) {
        Run(c.id, c.answer);
        EXPECT_TRUE(c.done()) << c.id;
    }
}

TEST_F(RegionPartCommandsTest, PartMenuPreparesPartsAndOpensTheChordChartAsADocumentWindow) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    ASSERT_TRUE(PasteLyrics());
    // Kept to show that the wizard makes another part current instead of altering this one.
    KE::CStaffArrangement* before = Song().GetCurrentStaffArrangement();
    const int parts = int(Song().GetPartList()->GetCount());

    // Sing-along: the wizard, then a new part made current in one step.
    Run(CommandId::LyricsSingAlongPart, &RegionPartCommandsTest::Finish);
    EXPECT_EQ(int(Song().GetPartList()->GetCount()), parts + 1);
    EXPECT_NE(Song().GetCurrentStaffArrangement(), before);
    EXPECT_EQ(Song().GetCurrentStaffArrangement()->GetName(), "Sing-Along Part");
    EXPECT_EQ(UndoName(), "Prepare Sing-Along Part");

    // Easy notes from the Part menu's own command.
    Run(CommandId::StaffEasyNotesPart, &RegionPartCommandsTest::Finish);
    EXPECT_EQ(Song().GetCurrentStaffArrangement()->GetName(), "Easy Notes Part");

    // The chord chart opens inside the main frame, beside the song's window.
    prompt.Queue(EPromptAnswer::Yes);  // add karaoke line breaks
    Run(CommandId::ViewChordChart, &RegionPartCommandsTest::Finish);
    CChordChartView* chart = nullptr;
    // The chart is looked for among the frame's document windows, so one opened as a separate
    // window would not be found.
    for (QMdiSubWindow* sub : program->Frame()->MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub))
            if (auto* view = dynamic_cast<CChordChartView*>(child->View())) chart = view;
    ASSERT_NE(chart, nullptr) << LastPrompt().toStdString();
    EXPECT_TRUE(chart->windowTitle().startsWith(QLatin1String("ChordChart (")));
    // "Twin" is the first syllable PasteLyrics put on the clipboard, so the chart took its words
    // from the song.
    EXPECT_TRUE(chart->Editor()->toPlainText().contains(QLatin1String("Twin")));
    EXPECT_FALSE(chart->isWindow());
}

TEST_F(RegionPartCommandsTest, PartTakingAnotherStaffsLyricsHidesKaraokeLineBreaks) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    ASSERT_TRUE(PasteLyrics());
    KE::CTrack* lyrics = Song().GetTrackList()->FindLyricTrack();
    KE::CTrack* melody = nullptr;
    KE::CStaffArrangement* part = Song().GetCurrentStaffArrangement();
    KE::POSITION pos = nullptr;
    // Picks the first staff whose track is neither the conductor nor the lyric track, so the
    // melody is sure to take its words from another staff. The loop moves on through pos, which
    // has to be the same variable in both calls.
    for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s && !melody;
         s = part->GetNextStaffDescription(pos, false))
        if (s->GetTrack() && !s->GetTrack()->IsConductor() && s->GetTrack() != lyrics) melody = s->GetTrack();
    ASSERT_NE(melody, nullptr);
    // The command toggles, so it runs only when the switch is off; run blindly it could turn the
    // switch off and leave the last check proving nothing.
    if (!program->Frame()->KaraokeLineBreaks()) Run(CommandId::ViewKaraokeLineBreaks);
    ASSERT_TRUE(program->Frame()->KaraokeLineBreaks());
    auto* view = dynamic_cast<CCantrixView*>(ActiveView());
    ASSERT_NE(view, nullptr);
    // The choices are filled in by hand and handed straight to Prepare, with no wizard in between,
    // so this test alone decides which track gives the lyrics and which receives them.
    SPartPreparationChoices choices;
    choices.type = SPartPreparationChoices::kSingAlong;
    choices.includeLyrics = true;
    choices.lyricTrack = lyrics;
    choices.melodyTrack = melody;
    choices.melodyOption = 2;
    choices.chordNameOption = 1;
    ASSERT_TRUE(CPartPreparation::Prepare(*view, choices, SPartPreparationChoices::kSingAlong));
    // The melody's track was picked as one other than the lyric track, so lyrics on it show that
    // they were carried over.
    EXPECT_TRUE(melody->HasLyrics());
    EXPECT_FALSE(program->Frame()->KaraokeLineBreaks());
}

TEST_F(RegionPartCommandsTest, KaraokeLineBreakMarksShowOnThePageWhileTheSwitchIsOn) {
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    QGuiApplication::clipboard()->setText(QStringLiteral("Twin kle/ twin kle/ lit tle star/ how I won der/"));
    Run(CommandId::EditSelectAll);
    Run(CommandId::EditPasteLyrics);
    ASSERT_NE(Song().GetTrackList()->FindLyricTrack(), nullptr);
    CQVView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    // Brings the switch to the wanted state, toggling only when it differs, and grabs the view
    // once the new layout is done; grabbed earlier, the picture could still show the old one.
    const auto page = [&](bool shown) {
        if (program->Frame()->KaraokeLineBreaks() != shown) Run(CommandId::ViewKaraokeLineBreaks);
        EXPECT_EQ(program->Frame()->KaraokeLineBreaks(), shown);
        SettleLayout();
        return view->grab().toImage();
    };
    const QImage hidden = page(false);
    const QImage shown = page(true);
    EXPECT_NE(hidden, shown) << "the slashes after the syllables";
    // Back in the first state the picture must match exactly, which ties the difference above to
    // the switch and not to some other change in the view.
    EXPECT_EQ(page(false), hidden);
}

TEST_F(RegionPartCommandsTest, KaraokeFileOffersTheSingAlongPart) {
    const QString karaoke = dir.filePath(QStringLiteral("twinkle.kar"));
    // The program opens a copy in the test's own folder, so the shared data file stays as it is.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KE_TEST_DATA_DIR "/karaoke.kar"), karaoke));
    ASSERT_TRUE(StartOn(SmallSong(8)));
    SettleLayout();
    // The wizard shows, with the karaoke prompt, once the file's song is laid
    // out; it runs its own loop, so it is looked for from a timer.
    QStringList prompts;
    bool offered = false;
    // The watcher would reject the wizard on the next turn, before the timer could read its
    // labels.
    watcher.reset();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* wizard = dynamic_cast<CPartWizard*>(QApplication::activeModalWidget());
        if (!wizard) {
            // Other questions of the opening (fix-ups) are cancelled.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
            return;
        }
        for (QLabel* label : wizard->findChildren<QLabel*>()) prompts << label->text();
        // Set before the rejection, so the wait below ends once the wizard has been seen; if it
        // never comes, the wait gives up after 20 seconds.
        offered = true;
        wizard->reject();
    });
    // Started before the file is opened, since the wizard's loop may run inside that call and the
    // timer has to be ticking by then.
    poll.start(50);
    program->App().OpenDocumentFile(karaoke);
    EXPECT_TRUE(WaitFor([&] { return offered; }));
    // Until here each tick rejects whatever modal dialog it finds, so the polling ends before the
    // checks go on.
    poll.stop();
    EXPECT_TRUE(prompts.contains(QLatin1String(CPartWizard::kKaraokePrompt)));
    watcher = std::make_unique<CWindowWatcher>();
    watcher->Watch(program->App().GetMainWindow());
}

}  // namespace
}  // namespace CX
