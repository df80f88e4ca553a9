// Dialogs of the assembled program as a user meets them: the key tool's
// dialog opened by a click, the chord builder's sound button, the staff
// setup grid of a freshly imported MIDI file, a song opened from the play
// list, and the chord-style dialog reached from the part wizard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "ProgramFixture.h"
#include "app/dialogs/ChordBuilderDlg.h"
#include "app/dialogs/ChordStyleDlg.h"
#include "app/dialogs/KeySignatureDlg.h"
#include "app/dialogs/MruComboBox.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/PartWizard.h"
#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListFile.h"
#include "app/dialogs/PlayListProgram.h"
#include "app/dialogs/StaffSetupGrid.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "app/shell/CommandId.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMgr.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Answers the windows the program shows by their titles; a window without
// an answer is cancelled (or closed) as the fixture's watcher does, unless
// it is to stay open.
class CDialogAnswers : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    // Installed on the application object, the filter sees events before the widgets do, so a
    // dialog is noticed wherever in the program it is opened.
    explicit CDialogAnswers(QWidget* main) : m_main(main) { qApp->installEventFilter(this); }
    ~CDialogAnswers() override {
        // qApp is null once the application object is gone, and then there is nothing left to take
        // the filter off.
        if (qApp) qApp->removeEventFilter(this);
    }
    // The answer serves every later window with exactly this title until another call replaces it.
    // It runs later from the event loop, so what it captures by reference must live until the
    // window has been answered.
    void On(const QString& title, Answer answer) { m_answers[title] = std::move(answer); }
    // An empty function marks the title: eventFilter finds the entry, sees nothing to call and
    // leaves the window alone.
    void KeepOpen(const QString& title) { m_answers[title] = {}; }
    // In the order of showing, repeats included, so a test can count how often a window came up.
    const QStringList& Titles() const { return m_titles; }

protected:
    // Returns false on every path, so the window still gets its own show event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* widget = ShownWindow(watched, event, m_main);
        if (!widget) return false;
        // Noted before the answer is looked up, so windows kept open or cancelled are listed too.
        m_titles << widget->windowTitle();
        const auto found = m_answers.find(widget->windowTitle());
        // An entry with an empty function means keep open; no entry at all falls through to the
        // cancel below.
        if (found != m_answers.end() && !found->second) return false;
        // The timer gets its own copy and hangs on qApp, so it needs neither the map entry nor
        // this object when it fires.
        Answer answer = found != m_answers.end() ? found->second : Answer();
        QPointer<QWidget> target(widget);
        // The zero timer lets the show event finish first. For a modal dialog the answer then runs
        // inside that dialog's own event loop, where accept() or reject() can end it.
        QTimer::singleShot(0, qApp, [target, answer] {
            if (!target) return;
            if (answer) answer(target.data());
            // The answer may have closed or even deleted the window, hence the second check. One
            // left visible, for example because an ASSERT returned early from the answer, is
            // cancelled here so that a modal loop cannot hang the test.
            if (target && target->isVisible()) CancelWindow(target);
        });
        return false;
    }

private:
    QWidget* m_main;
    std::map<QString, Answer> m_answers;
    QStringList m_titles;
};

// A test registers its answers first and then gives the command or click that opens the dialog.
// Results come back through locals captured by reference, which are checked once the program has
// settled.
class DialogFaultsTest : public ProgramFixture {
protected:
    // On false there is no answers object, so a test must stop there. Windows shown while StartOn
    // runs still belong to the fixture's watcher.
    bool Start(const QString& song) {
        if (!StartOn(song)) return false;
        // Our answers take the fixture watcher's place.
        watcher.reset();
        // Made after the watcher is gone, so that no window is answered twice, and before the
        // layout settles, so that a window shown meanwhile is already noted.
        answers = std::make_unique<CDialogAnswers>(program->App().GetMainWindow());
        SettleLayout();
        return true;
    }
    void TearDown() override {
        // The filter holds the main window's pointer, so it goes before the base fixture tears
        // down.
        answers.reset();
        ProgramFixture::TearDown();
    }

    // Follows the active view, so it names another song once another document is in front. It
    // needs a view with a song, which is not checked here.
    KE::CSong& Song() { return *ActiveView()->GetSong(); }
    // The staves in list order without the conductor track, so front() is the first staff. The
    // pointers are gathered anew on each call; the tests call it again after an undo instead of
    // keeping old ones.
    std::vector<KE::CTrack*> Tracks() {
        std::vector<KE::CTrack*> tracks;
        KE::CTrackList* list = Song().GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* track = list->GetNext(pos); !track->IsConductor()) tracks.push_back(track);
        return tracks;
    }
    std::string UndoName() {
        // Zeroed, so the result is an empty string if no name is written into it.
        char name[128] = {};
        Song().GetUndoManager()->GetUndoName(name, sizeof name);
        return name;
    }
    // Sets the mouse mode before switching to the tool. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void Choose(CToolMgr::EKind kind, bool addMode) {
        CToolMgr* tools = program->Tools();
        ASSERT_NE(tools, nullptr);
        if (addMode)
            tools->MouseModes().OnAddMode();
        else
            tools->MouseModes().OnSelectMode();
        tools->SwitchToTool(tools->Tool(kind));
    }
    // Where a click on the first staff at the measure's start lands in the view.
    QPoint StaffPoint(long measure) {
        auto* page = dynamic_cast<KE::CPage*>(ActiveView()->GetCurrentPage());
        KE::CPoint p;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failure the point is meaningless, but the test is already marked failed.
        EXPECT_TRUE(page && page->GetStaffPointOfLocation(Tracks().front(),
                                                          KE::CLocation(measure, KE::CSlice::FromTicks(0)), p));
        const QRect one = ActiveView()->PageToDevice(QRect(int(p.x), int(p.y), 1, 1));
        // A rectangle 16 page units high is converted just for its height, which gives the
        // downward offset in view pixels at the current scale. The 2 to the right is in view
        // pixels already.
        const QRect step = ActiveView()->PageToDevice(QRect(int(p.x), int(p.y), 1, 16));
        return one.topLeft() + QPoint(2, step.height());
    }

    std::unique_ptr<CDialogAnswers> answers;
};

TEST_F(DialogFaultsTest, AKeyToolClickOffersTheSongsMeasuresAndTakesThemOnOk) {
    ASSERT_TRUE(Start(SmallSong(8)));
    // Read before the edit. Measures are counted from 0 in the code and from 1 in the dialog, so
    // the count is also the number of the last measure.
    const int measures = Song().GetConductor()->GetMeasureCount();
    QString from, to;
    bool closed = false;
    answers->On(QStringLiteral("Key Signature"), [&](QWidget* window) {
        auto* dialog = dynamic_cast<CKeySigDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        from = dialog->FromEdit()->text();
        to = dialog->ToEdit()->text();
        dialog->Spin()->setValue(2);  // D major
        dialog->accept();
        // accept() may refuse and leave the dialog up, so visibility tells whether OK was taken.
        // After a refusal the filter cancels the dialog and closed stays false.
        closed = !dialog->isVisible();
    });
    Choose(CToolMgr::kKeySig, true);
    QTest::mouseClick(ActiveView(), Qt::LeftButton, Qt::NoModifier, StaffPoint(2));
    SettleLayout();
    ASSERT_TRUE(answers->Titles().contains(QStringLiteral("Key Signature")))
        << answers->Titles().join(QLatin1Char('|')).toStdString();
    // The click was on measure index 2, which the dialog shows as 3.
    EXPECT_EQ(from, QStringLiteral("3"));
    // The range runs to the song's last measure, not to "the end" as a number.
    EXPECT_EQ(to, QString::number(measures));
    EXPECT_TRUE(closed) << "OK refused the dialog's own values";
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(UndoName(), "Set Key Signature");
    // Both ends of the range: the clicked measure and the last one, which is index 7 if the count
    // is 8.
    for (long m : {2L, long(measures - 1)}) {
        // CreateMissing::No keeps the check from making the measure it looks for; a missing one
        // comes back as null.
        KE::CTrackMeasure* measure = Tracks().front()->GetMeasure(int(m), nullptr, KE::CreateMissing::No);
        ASSERT_NE(measure, nullptr);
        EXPECT_EQ(measure->GetSoundingKey().m_count, 2) << "measure " << m;
    }
}

TEST_F(DialogFaultsTest, ChordBuilderSelectSoundOpensThePlayAlongSound) {
    ASSERT_TRUE(Start(SmallSong(4)));
    // Without this the filter would cancel the builder before its button could be pressed.
    answers->KeepOpen(QStringLiteral("Chord Builder"));
    Choose(CToolMgr::kChordName, false);
    program->Frame()->OnCmdMsg(CommandId::ChordDialog);
    Settle();
    CChordBuilderDlg* builder = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = dynamic_cast<CChordBuilderDlg*>(w); b && b->isVisible()) builder = b;
    ASSERT_NE(builder, nullptr) << answers->Titles().join(QLatin1Char('|')).toStdString();
    QPushButton* selectSound = nullptr;
    for (QPushButton* button : builder->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Select Sound")) selectSound = button;
    ASSERT_NE(selectSound, nullptr);
    // The sound dialog has no answer registered, so the filter notes its title and cancels it.
    selectSound->click();
    Settle();
    EXPECT_TRUE(answers->Titles().contains(QStringLiteral("Select Play-Along Sound")))
        << answers->Titles().join(QLatin1Char('|')).toStdString();
    // The filter leaves this window alone, so the test has to close it.
    builder->close();
    Settle();
}

TEST_F(DialogFaultsTest, StaffSetupGridShowsEveryImportedStaffOnAKnownDevice) {
    ASSERT_TRUE(Start(SmallSong(4)));
    // Taken before the window first opens, as the state that both Cancel and the later undo must
    // bring back.
    std::vector<std::string> before;
    for (KE::CTrack* track : Tracks()) before.push_back(track->GetOutputDeviceName());
    ASSERT_GE(before.size(), 2u);
    QStringList cells;
    // One answer serves both openings; it reads this flag when it runs, so the flag is set before
    // each command.
    bool ok = true;
    answers->On(QStringLiteral("Staff Setup"), [&](QWidget* window) {
        auto* dialog = dynamic_cast<CMultiTrackSetupDlg*>(window);
        ASSERT_NE(dialog, nullptr);
        // The answer runs twice, and without the clearing the second run would append to the first
        // run's cells.
        cells.clear();
        // Grid rows count from 1 up to and including RowCount(), so row 1 becomes cells[0] and
        // lines up with the first track.
        for (int row = 1; row <= dialog->Grid()->RowCount(); ++row)
            cells << dialog->Grid()->CellText(row, CTrackGridCtl::kColDevice);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
    });

    // Cancel: the devices the window resolved go back with its step.
    ok = false;
    program->Frame()->OnCmdMsg(CommandId::StaffSetup);
    SettleLayout();
    // Also catches a window that never opened, since cells is then empty.
    ASSERT_EQ(cells.size(), qsizetype(before.size())) << answers->Titles().join(QLatin1Char('|')).toStdString();
    for (const QString& cell : cells) EXPECT_FALSE(cell.startsWith(QLatin1String("(invalid)"))) << cell.toStdString();
    std::vector<std::string> afterCancel;
    for (KE::CTrack* track : Tracks()) afterCancel.push_back(track->GetOutputDeviceName());
    EXPECT_EQ(afterCancel, before);

    // OK: the song keeps the devices shown, and one undo puts the old ones back.
    ok = true;
    program->Frame()->OnCmdMsg(CommandId::StaffSetup);
    SettleLayout();
    EXPECT_EQ(UndoName(), "Staff Setup");
    std::vector<KE::CTrack*> tracks = Tracks();
    // The cells are those of the second opening, the one that was accepted.
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(QString::fromStdString(tracks[i]->GetOutputDeviceName()), cells[qsizetype(i)]);
    ASSERT_TRUE(Song().GetUndoManager()->Undo());
    std::vector<std::string> undone;
    for (KE::CTrack* track : Tracks()) undone.push_back(track->GetOutputDeviceName());
    EXPECT_EQ(undone, before);
}

TEST_F(DialogFaultsTest, PlayListOpenSkipsTheImportFixUps) {
    // Both files have the same content, so a difference in the fix-ups comes from the way they are
    // opened.
    const QString byHand = WriteFile(QStringLiteral("by hand.mid"), FluteChords(4));
    const QString listed = WriteFile(QStringLiteral("listed.mid"), FluteChords(4));
    ASSERT_TRUE(Start(SmallSong(4)));
    const QString fixUps = QStringLiteral("Recommended corrections");

    // Opened as a file, the song offers its fix-ups.
    ASSERT_TRUE(program->App().OpenDocumentFile(byHand));
    SettleLayout();
    // No answer is registered for this title, so the window is cancelled, but it has been counted.
    EXPECT_EQ(answers->Titles().count(fixUps), 1) << answers->Titles().join(QLatin1Char('|')).toStdString();

    // Opened with the play list's "Open >>", it does not.
    const QString folder = dir.path();
    // The list names songs without their extension: "listed.mid" goes in as "listed".
    ASSERT_TRUE(CPlayListFile::Write(CPlayListFile::PlayListPath(folder, QStringLiteral("Mine")), folder,
                                     {QFileInfo(listed).completeBaseName()}));
    ASSERT_TRUE(program->Frame()->OnCmdMsg(CommandId::ViewPlaylists));
    Settle();
    CPlayListBar* bar = ProgramPlayListBar();
    ASSERT_NE(bar, nullptr);
    bar->FolderCombo()->insertItem(0, folder);
    bar->FolderCombo()->setCurrentIndex(0);
    // Reads the lists of the folder just selected, so that "Mine" can be found in the box below.
    bar->FillPlayLists();
    const QList<QListWidgetItem*> lists = bar->PlayListBox()->findItems(QStringLiteral("Mine"), Qt::MatchExactly);
    ASSERT_EQ(lists.size(), 1);
    bar->PlayListBox()->setCurrentItem(lists.front());
    ASSERT_EQ(bar->SongCount(), 1);
    bar->SongList()->setCurrentRow(0);
    auto* open = qobject_cast<QPushButton*>(bar->Control(CPlayListBar::kOpenSong));
    ASSERT_NE(open, nullptr);
    open->click();
    // The file name is compared because another song is already open. View and song are tested for
    // null, as either may be absent while the document changes.
    ASSERT_TRUE(WaitFor([&] {
        CQVView* view = ActiveView();
        return view && view->GetSong() &&
               QFileInfo(QString::fromStdString(view->GetSong()->GetPathName())).fileName() ==
                   QLatin1String("listed.mid");
    }));
    SettleLayout();
    // A window that should not appear can only be ruled out after giving it time to show up.
    Settle(200);
    // Still 1, the one from "by hand.mid".
    EXPECT_EQ(answers->Titles().count(fixUps), 1) << answers->Titles().join(QLatin1Char('|')).toStdString();
}

TEST_F(DialogFaultsTest, PartWizardReviewsTheChordStyleInItsOwnDialog) {
    ASSERT_TRUE(Start(SmallSong(4)));
    QString offered, chosen;
    // This answer runs nested inside the wizard's answer below, while review->click() is waiting
    // for the dialog.
    answers->On(QStringLiteral("Chord Style"), [&](QWidget* window) {
        auto* dialog = dynamic_cast<CChordStyleDlg*>(window);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->Chooser().GetName();
        QComboBox* styles = dialog->Chooser().Combo();
        // With a single style the last entry would also be the first, and choosing it would prove
        // nothing.
        ASSERT_GT(styles->count(), 1);
        styles->setCurrentIndex(styles->count() - 1);
        chosen = styles->currentText();
        dialog->accept();
    });
    QString shown;
    answers->On(QStringLiteral("Prepare Part Wizard"), [&](QWidget* window) {
        auto* wizard = dynamic_cast<CPartWizard*>(window);
        ASSERT_NE(wizard, nullptr);
        // Chord names analysed from the notes: the style can be reviewed.
        wizard->ChordGroup()->button(0)->click();
        QPushButton* review = nullptr;
        for (QPushButton* button : wizard->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Review or Edit Chord Style")) review = button;
        ASSERT_NE(review, nullptr);
        // click() does nothing on a disabled button, so a disabled one is reported here and not as
        // a missing dialog.
        ASSERT_TRUE(review->isEnabled());
        review->click();
        // Read directly after click(), so this relies on the chord-style dialog having finished by
        // the time click() returns.
        shown = wizard->StyleCombo()->currentText();
        wizard->reject();
    });
    program->Frame()->OnCmdMsg(CommandId::StaffPartWizard);
    Settle();
    ASSERT_TRUE(answers->Titles().contains(QStringLiteral("Chord Style")))
        << answers->Titles().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(offered.isEmpty());
    // Two empty strings would pass the comparison that follows, so an empty choice is ruled out
    // first.
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(shown, chosen) << "the wizard takes the style the dialog ended on";
}

TEST_F(DialogFaultsTest, PartWizardShowsTheMostRecentChordStyleAndKeepsItsSize) {
    ASSERT_TRUE(Start(SmallSong(4)));
    // Jazz was the style chosen last; it detects ninths, major sevenths and sus4.
    const std::string ini = ProgramChordStyleFile();
    // The most recent style is written after the program has started, so the wizard has to look it
    // up when it opens.
    KE::SeedBuiltInChordStyles(ini);
    KE::ChordStyle jazz;
    ASSERT_TRUE(jazz.Persist("Jazz", false, ini));
    jazz.WriteMostRecent(ini);
    QString style;
    std::vector<bool> boxes;
    std::vector<QSize> sizes;
    answers->On(QStringLiteral("Prepare Part Wizard"), [&](QWidget* window) {
        auto* wizard = dynamic_cast<CPartWizard*>(window);
        ASSERT_NE(wizard, nullptr);
        // The limit of 6 steps ends the loop if the font page is never reached. Each size is taken
        // before its step and the last one after the loop, so four steps give the five sizes
        // expected below.
        for (int i = 0; i < 6 && wizard->currentId() != CPartWizard::kFontPage; ++i) {
            sizes.push_back(wizard->size());
            wizard->next();
        }
        sizes.push_back(wizard->size());
        style = wizard->StyleCombo()->currentText();
        for (const char* name : {"check1516", "check2626", "check2627", "check2637", "check2628"}) {
            auto* box = wizard->findChild<QCheckBox*>(QLatin1String(name));
            // A failure leaves only this answer; the filter then cancels the wizard, and the short
            // list fails the comparison with five values.
            ASSERT_NE(box, nullptr) << name;
            boxes.push_back(box->isChecked());
        }
        wizard->reject();
    });
    program->Frame()->OnCmdMsg(CommandId::StaffPartWizard);
    Settle();
    EXPECT_EQ(style, QStringLiteral("Jazz"));
    // In the order of the names above: check2627 and check2628 are off, the other three on.
    EXPECT_EQ(boxes, (std::vector<bool>{true, true, false, true, false}));
    // Next stays under the mouse from step to step.
    ASSERT_EQ(sizes.size(), 5u);
    for (const QSize& size : sizes) EXPECT_EQ(size, sizes.front());
}

}  // namespace
}  // namespace CX
