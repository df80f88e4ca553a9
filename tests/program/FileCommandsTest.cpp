// The File, Edit, Settings and Window menus' commands as the assembled program
// runs them: each sent through the frame's routing, as a menu item sends it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "ProgramFixture.h"
#include "app/shell/AppFolders.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/FrontPanelView.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Checks menu commands by what they leave behind in windows, dialogs, prompts, the song and its
// undo list. Each test first starts the program on a small song, because the view, the part and
// the window counts come from it. A dialog is worked by a callback given to RunWithDialog or by a
// timer that fires in the dialog's own event loop; elsewhere the fixture's watcher supplies the
// titles to compare. Answers to message prompts are queued in prompt before the command that may
// ask for them.
class FileCommandsTest : public ProgramFixture {
protected:
    QString CopyOfSong(const QString& name) {
        const QString path = dir.filePath(name);
        // QFile::copy never overwrites: if the name is already in dir it returns false and the
        // older file stays, so each copy within a test needs its own name.
        QFile::copy(SmallSong(), path);
        return path;
    }
};

TEST_F(FileCommandsTest, OpenChoosesAFileInTheCustomDialogAndCloseClosesIt) {
    ASSERT_TRUE(StartOn(SmallSong()));
    const QString second = CopyOfSong(QStringLiteral("second.mid"));
    ASSERT_EQ(ScoreWindows(), 1);

    // These stay false unless the callback meets the expected dialog, so a wrong dialog fails the
    // checks below instead of crashing in the callback.
    bool custom = false, openKind = false;
    QStringList filters;
    EXPECT_TRUE(RunWithDialog(CommandId::FileOpen, [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CCustomFileDialog*>(modal);
        if (!dialog) return;
        custom = true;
        openKind = dialog->Kind() == kDialogOpen && dialog->acceptMode() == QFileDialog::AcceptOpen;
        filters = dialog->nameFilters();
        // The full path picks the file whatever folder the dialog shows; accept then ends the
        // dialog as its Open button would.
        dialog->selectFile(second);
        dialog->accept();
    }));
    EXPECT_TRUE(custom);
    EXPECT_TRUE(openKind);
    // nameFilters returns whole filter strings and contains compares them exactly. The pattern
    // stands twice because the label spells it out and Qt reads the last parentheses as the
    // pattern.
    EXPECT_TRUE(filters.contains(QStringLiteral("MIDI file (*.mid) (*.mid)")))
        << filters.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(filters.contains(QStringLiteral("MusicXML file (*.musicxml *.xml) (*.musicxml *.xml)")));
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 2; }));
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_TRUE(program->Frame()->MdiArea()->activeSubWindow()->windowTitle().contains(QLatin1String("second")));
    // The start page lists the file as soon as it shows again.
    if (CChildFrame* start = program->Frame()->StartPage()) {
        program->Frame()->MdiArea()->setActiveSubWindow(start);
        Settle();
        auto* page = dynamic_cast<CFrontPanelView*>(start->View());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->PageText().contains(QLatin1String("second.mid")));
        // Moves on from the start page so that it is not the active window when FileClose is sent
        // below.
        program->Frame()->MdiArea()->activateNextSubWindow();
        Settle();
    }

    // A cancelled dialog opens nothing.
    EXPECT_TRUE(RunWithDialog(CommandId::FileOpen, [](QWidget* modal) {
        if (auto* dialog = dynamic_cast<CCustomFileDialog*>(modal)) dialog->reject();
    }));
    EXPECT_EQ(ScoreWindows(), 2);

    // Close takes the active song only; its save question, if any, is answered No.
    prompt.Queue(EPromptAnswer::No);
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::FileClose));
    EXPECT_TRUE(WaitFor([this] { return ScoreWindows() == 1; }));
    EXPECT_TRUE(program->App().GetMainWindow()->isVisible());
}

TEST_F(FileCommandsTest, OpenDialogsTranscriptionButtonRunsTheTranscriptionOptions) {
    ASSERT_TRUE(StartOn(SmallSong()));
    bool found = false, shownForMidi = false, hiddenForSongs = false;
    // The watcher closes the transcription options dialog, then the file dialog.
    QTimer::singleShot(0, qApp, [&] {
        // Runs while FileOpen, sent below, is still blocked in the dialog's event loop. That is
        // why the timer is set before the command, and why the captured locals are still alive
        // here.
        auto* dialog = dynamic_cast<CCustomFileDialog*>(QApplication::activeModalWidget());
        QPushButton* button = dialog ? dialog->TranscriptionButton() : nullptr;
        if (!button) return;
        found = true;
        // The first filter takes MIDI files: the button shows; the song filter hides it.
        shownForMidi = button->isVisibleTo(dialog);
        button->click();
        // Emitting the signal by hand stands in for picking the filter from the list. If no filter
        // had this prefix, nothing would be emitted and the button would still count as shown.
        for (const QString& filter : dialog->nameFilters())
            if (filter.startsWith(QLatin1String("Ondrel file"))) emit dialog->filterSelected(filter);
        // isVisibleTo asks whether the button would show if the dialog did, so the result does not
        // depend on the dialog being on screen.
        hiddenForSongs = !button->isVisibleTo(dialog);
    });
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::FileOpen));
    Settle();
    ASSERT_TRUE(found);
    EXPECT_TRUE(shownForMidi);
    EXPECT_TRUE(hiddenForSongs);
    EXPECT_TRUE(watcher->Titles().contains(QStringLiteral("Transcription Options")))
        << watcher->Titles().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ScoreWindows(), 1);
}

TEST_F(FileCommandsTest, DialogCommandsOpenTheirWindows) {
    ASSERT_TRUE(StartOn(SmallSong()));
    const struct {
        int id;
        const char* title;
    } rows[] = {
        {CommandId::FilePrintSetup, "Print Setup"},
        {CommandId::SettingsSelectMidiConfig, "MIDI Device Configuration"},
        {CommandId::SettingsTranscriptionOptions, "Transcription Options"},
        {CommandId::FileOpenFromWebAddress, "Open from web address"},
        {CommandId::SettingsAutoSaveOptions, "Auto-Save Options"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(EnsureSongOpen());
        // Titles accumulate over the rows, so the count must grow before the last title is
        // compared; otherwise a title from an earlier row could be taken for this one.
        const int before = watcher->Shown();
        EXPECT_TRUE(program->Frame()->OnCmdMsg(row.id)) << row.title;
        Settle();
        ASSERT_GT(watcher->Shown(), before) << row.title;
        EXPECT_EQ(watcher->Titles().last(), QLatin1String(row.title));
        CloseLeftWindows();
    }
}

TEST_F(FileCommandsTest, AutoSaveRecoveryOpensTheDialogInTheRecoverFolder) {
    ASSERT_TRUE(StartOn(SmallSong()));
    QString folder;
    EXPECT_TRUE(RunWithDialog(CommandId::FileAutoSaveRecovery, [&](QWidget* modal) {
        if (auto* dialog = dynamic_cast<CCustomFileDialog*>(modal)) folder = dialog->InitialFolder();
    }));
    EXPECT_EQ(folder, program->App().GetPath(kPathRecover));
    // The folder is held in a static member, so a value left here would outlast this dialog.
    EXPECT_TRUE(CCustomFileDialog::NextFileDialogFolder.isEmpty());
}

TEST_F(FileCommandsTest, PrintSetupGivesTheChosenOrientationToTheShownPart) {
    ASSERT_TRUE(StartOn(SmallSong()));
    KE::CStaffArrangement* part = ActiveView()->GetSong()->GetCurrentStaffArrangement();
    // The part must start as portrait (1), or the 0 expected after the dialog would not prove a
    // change.
    ASSERT_EQ(part->GetPageOptions().PortraitOrientation, 1);
    bool clicked = false;
    EXPECT_TRUE(RunWithDialog(CommandId::FilePrintSetup, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QPageSetupDialog*>(modal);
        if (!dialog) return;
        // The button is found by its label. The ampersand marking the shortcut letter is removed
        // first, so "L&andscape" also matches; text() returns a copy, so the label itself is
        // unchanged.
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text().remove(QLatin1Char('&')) == QLatin1String("Landscape")) {
                radio->click();
                clicked = true;
            }
        dialog->accept();
    }));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(part->GetPageOptions().PortraitOrientation, 0);
    // One step undoes it.
    KE::CUndoManager* undo = ActiveView()->GetSong()->GetUndoManager();
    char name[100] = {};
    ASSERT_GT(undo->GetUndoName(name, sizeof name), 0);
    EXPECT_STREQ(name, "Paper Size and Orientation");
    ASSERT_TRUE(undo->Undo());
    // Reads through the pointer taken before the dialog, so this relies on the undo restoring the
    // options in the same part object.
    EXPECT_EQ(part->GetPageOptions().PortraitOrientation, 1);
}

TEST_F(FileCommandsTest, PrintPreviewShowsPageViewOrSaysItIsShown) {
    ASSERT_TRUE(StartOn(SmallSong()));
    CQVView* view = ActiveView();
    // The song may already open in page view. Switching only when needed means the second send
    // below starts from page view either way.
    if (!view->IsPageView()) {
        EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::FilePrintPreview));
        Settle();
        EXPECT_TRUE(view->IsPageView());
    }
    // Counted after the switch, so only a prompt from the next send makes the difference of one.
    const size_t prompts = prompt.Prompts().size();
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::FilePrintPreview));
    ASSERT_EQ(prompt.Prompts().size(), prompts + 1);
    EXPECT_TRUE(prompt.Prompts().back().text.startsWith(QLatin1String("Print Preview is the same as Page View.")));
    EXPECT_TRUE(view->IsPageView());
}

TEST_F(FileCommandsTest, SelectAllMakesTheWholePartTheRegion) {
    ASSERT_TRUE(StartOn(SmallSong()));
    CQVView* view = ActiveView();
    ASSERT_TRUE(WaitFor([view] { return view->GetScore() != nullptr; }));
    // Held by reference, so the state checked after the command is the view's own and not an
    // earlier copy.
    CRangeSelection& region = view->Region();
    ASSERT_NE(region.State, KE::CRangeSelectionEngine::kComplete);
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::EditSelectAll));
    EXPECT_EQ(region.State, KE::CRangeSelectionEngine::kComplete);
    KE::CTrack* from = nullptr;
    KE::CTrack* to = nullptr;
    KE::CLocation start, end;
    // Fills in both tracks and both locations; the assertion stops the test before unset tracks
    // are compared.
    ASSERT_TRUE(region.GetRange(from, to, start, end));
    // Both staves of the song, melody to bass.
    EXPECT_NE(from, to);
}

TEST_F(FileCommandsTest, WindowCommandsMoveBetweenAndCloseSongs) {
    ASSERT_TRUE(StartOn(SmallSong()));
    program->App().OpenDocumentFile(CopyOfSong(QStringLiteral("second.mid")));
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 2; }));
    QMdiArea* area = program->Frame()->MdiArea();
    QMdiSubWindow* second = area->activeSubWindow();
    ActiveView()->setFocus();
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::WindowNextSongOrWindow));
    Settle();
    // Checks only that another window became active, not which one, since the start page may also
    // be among the windows.
    EXPECT_NE(area->activeSubWindow(), second);

    // Close all songs, answering No to any save question: no song window stays.
    for (int i = 0; i < 4; ++i) prompt.Queue(EPromptAnswer::No);
    // Two songs are open and four answers are queued, so each song could ask twice before the
    // answers run out.
    EXPECT_TRUE(program->Frame()->OnCmdMsg(CommandId::WindowCloseAllSongs));
    EXPECT_TRUE(WaitFor([this] { return ScoreWindows() == 0; }));
}

}  // namespace
}  // namespace CX
