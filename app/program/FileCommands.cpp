/*
 * Carries out the file, print setup, select-all and window-switching commands, and ties each to
 * its command id. The installer at the end registers small handlers that hold references to the
 * application and the main frame; each handler looks up the active view when its command runs, so
 * nothing is remembered between commands. Commands that need a score either ask the frame to
 * demand one or quietly do nothing. Print setup is the one that edits the song, as a single undo
 * step followed by a new layout.
 */
#include "app/program/FileCommands.h"

#include <QApplication>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <memory>

#include "app/devicewindow/MidiDeviceConfigDlg.h"
#include "app/dialogs/HtmlLinkCommands.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/PromptService.h"
#include "app/shell/WebPageOpener.h"
#include "app/view/PrintViewAdapter.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// Null both when no view is active and when the active one is of another type, so callers need
// only one check.
CQVView* ActiveScoreView(CCantrixMainFrame& frame) { return dynamic_cast<CQVView*>(frame.GetActiveScoreView()); }

// The child window that holds the view.
QMdiSubWindow* ChildOf(QWidget* view) {
    // The search starts at the view itself and climbs its parents; a null view skips the loop and
    // gives null.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

void OpenWithFileDialog(CCantrixApp& app) {
    CAppSettings* settings = app.GetSettings();
    if (!settings) return;
    // The filter string holds its entries joined by ";;": "A (*.a);;B (*.b)" becomes two filters,
    // and the catch-all goes last.
    QStringList filters = app.GetOpenFileFilter().split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    filters << QStringLiteral("All Files (*)");
    QString chosen;
    {
        CCustomFileDialog::NextFileDialogKind = kDialogOpen;
        CCustomFileDialog dialog(*settings, QStringLiteral("Open"), QStringLiteral("ond"), filters, {},
                                 app.GetMainWindow());
        if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = dialog.selectedFiles().front();
    }
    // The dialog is gone before the song loads; a file that cannot be read reports itself.
    app.OpenDocumentFile(chosen);
}

void CloseActiveSong(CCantrixMainFrame& frame) {
    // The child's own close asks the document to save first.
    if (QMdiSubWindow* child = ChildOf(frame.GetActiveScoreView())) child->close();
}

void PrintPreview(CCantrixMainFrame& frame) {
    CQVView* view = ActiveScoreView(frame);
    if (!view) {
        frame.RequireOpenScore();
        return;
    }
    // Outside Page View the command just switches to it; the message is only for a score already
    // shown that way.
    if (!view->IsPageView()) {
        frame.OnCmdMsg(CommandId::ViewPageView);
        return;
    }
    CPromptService::Current().Ask(
        QStringLiteral("Print Preview is the same as Page View.  The score is currently displayed in Page View."),
        EPromptButtons::Ok, EPromptIcon::Information, &frame);
}

// Paper size and orientation of the shown part, chosen in the printer's page dialog.
void PrintSetup(CCantrixApp& app, CCantrixMainFrame& frame) {
    // Asked before the dialog opens and, through the adapter, again after it closes, because
    // playback may have begun in between.
    if (!frame.IsStopped()) return;
    CQVView* view = ActiveScoreView(frame);
    KE::CSong* song = view ? view->GetSong() : nullptr;
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    // Without a part the dialog starts from the saved defaults, or from the plain ones if there
    // are no settings. Accepting it then ends in the error prompt below, unless a part is on
    // display by that time.
    KE::CPageOptions options;
    if (part)
        options = part->GetPageOptions();
    else if (CAppSettings* settings = app.GetSettings())
        settings->ApplyPageSetupDefaults(options);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(CPrinterPageSetupMgr::PageSizeOfPaperCode(int(options.DevModePaperSize)));
    printer.setPageOrientation(options.PortraitOrientation ? QPageLayout::Portrait : QPageLayout::Landscape);
    {
        QPageSetupDialog dialog(&printer, &frame);
        dialog.setWindowTitle(QStringLiteral("Print Setup"));
        if (dialog.exec() != QDialog::Accepted) return;
    }
    // The song may have closed while the dialog was up.
    view = ActiveScoreView(frame);
    // The pointers taken before the dialog may dangle, as its event loop lets other commands run.
    // Each is looked up again from the active view, so the choice goes to the part on display now.
    song = view ? view->GetSong() : nullptr;
    part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) {
        CPromptService::Current().Ask(
            QStringLiteral("Setup for the printed page cannot be established. CPrinterPageSetupMgr Error 4783."),
            EPromptButtons::Ok, EPromptIcon::Error, &frame);
        return;
    }
    CPrintViewAdapter target(*view);
    if (target.IsPlaying()) return;
    // Read afresh from the part, so that only paper and orientation change and the defaults or
    // older values loaded for the dialog are not written back.
    options = part->GetPageOptions();
    const QPageLayout layout = printer.pageLayout();
    const LONG paper = CPrinterPageSetupMgr::PaperCodeOfPageSize(layout.pageSize());
    const LONG portrait = layout.orientation() == QPageLayout::Portrait ? 1 : 0;
    // Both values unchanged means no undo entry and no new layout. Portrait is compared as 1 or 0,
    // the form in which it is stored below.
    if (paper == options.DevModePaperSize && portrait == options.PortraitOrientation) return;
    options.DevModePaperSize = paper;
    options.PortraitOrientation = portrait;
    // May be null; the change is then made without undo. Otherwise the options and the layout
    // invalidation share one transaction, so a single undo takes back both.
    KE::CUndoManager* undo = target.PrintUndoManager();
    if (undo) undo->BeginTransaction("Paper Size and Orientation");
    part->SetPageOptions(undo, options);
    // Laid-out measures keep the old page's widths otherwise.
    song->InvalidateMeasureLayouts(undo);
    if (undo) undo->EndTransaction();
    // Marking and engraving come after the transaction has ended and the new options are in the
    // part, so the layout works from the new page size.
    song->MarkAllMeasuresDirty(true);
    target.ReEngraveAndLayOut();
}

void SelectMidiConfig(CCantrixApp& app) {
    // The configuration is not changed while the sequencer runs; the command then does nothing,
    // without a message.
    if (CMidiConfigService::IsSequencerRunning()) return;
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    if (!ports) return;
    KE::CMidiDeviceConfigManager& manager = ports->GetConfigManager();
    // The dialog gets the configuration in use as its starting point; its choice is read only
    // after it was accepted.
    CMidiDeviceConfigDlg dialog(app.GetPath(kPathIniFile).toStdString(), manager, manager.GetCurrentConfig(),
                                app.GetMainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    // Choosing the current one again changes nothing.
    app.GetMidiConfig().SelectMidiConfig(dialog.Chosen());
}

void DownloadMidiFiles(CCantrixApp& app) {
    // A page that opens ends the command silently; only a failure brings up the warning.
    if (CWebPageOpener::OpenUrl(CHtmlLinkCommands::MidiFilesAddress(app.GetSettings()))) return;
    CPromptService::Current().Ask(QStringLiteral("Ondrel is not able to access Microsoft Internet Explorer, perhaps "
                                                 "because it is not (completely) installed."),
                                  EPromptButtons::Ok, EPromptIcon::Warning, app.GetMainWindow());
}

// The whole part on display becomes the region.
void SelectAll(CCantrixMainFrame& frame) {
    CQVView* view = ActiveScoreView(frame);
    if (!view) {
        frame.RequireOpenScore();
        return;
    }
    // A song still loading has no score to take a region from yet.
    if (view->GetScore()) view->Region().SelectAllStaves();
}

// Ctrl+F6 moves on only from a song's window; the other windows keep it for themselves.
void NextSongOrWindow(CCantrixMainFrame& frame) {
    QWidget* view = frame.GetActiveScoreView();
    QWidget* focus = QApplication::focusWidget();
    // The focus may be nowhere, on the view itself or on a widget inside it. With the focus
    // anywhere else, such as in a tool window, the command does nothing.
    if (!view || (focus && focus != view && !view->isAncestorOf(focus))) return;
    frame.MdiArea()->activateNextSubWindow();
}

}  // namespace

// The handlers keep references to `app` and `frame`, so both must outlive any command that can
// still be sent.
void InstallFileCommands(CCantrixApp& app, CCantrixMainFrame& frame) {
    app.SetCommandHandler(CommandId::FileOpen, [&app] { OpenWithFileDialog(app); });
    app.SetCommandHandler(CommandId::FileClose, [&frame] { CloseActiveSong(frame); });
    app.SetCommandHandler(CommandId::FilePrintPreview, [&frame] { PrintPreview(frame); });
    app.SetCommandHandler(CommandId::FilePrintSetup, [&app, &frame] { PrintSetup(app, frame); });
    app.SetCommandHandler(CommandId::SettingsSelectMidiConfig, [&app] { SelectMidiConfig(app); });
    app.SetCommandHandler(CommandId::FileDownloadMidiFiles, [&app] { DownloadMidiFiles(app); });
    app.SetCommandHandler(CommandId::EditSelectAll, [&frame] { SelectAll(frame); });
    app.SetCommandHandler(CommandId::WindowNextSongOrWindow, [&frame] { NextSongOrWindow(frame); });

    // The open dialog's button runs the same dialog as the Settings menu's item.
    CCustomFileDialog::SetTranscriptionOptionsHandler([](QWidget*) {
        // The application is looked up when the button is pressed, not when the handler is
        // installed; with none running the press does nothing.
        if (CQVApp* running = GetQVApp()) running->OnCommand(CommandId::SettingsTranscriptionOptions);
    });
    frame.SetAddressPrompt([&frame] {
        // Cancel returns a null string, and the dialog's accepted flag is not asked for, so the
        // receiver sees empty text both for Cancel and for OK on an empty field.
        return QInputDialog::getText(&frame, QStringLiteral("Open from web address"),
                                     QStringLiteral("Web address of a MIDI, karaoke, song or zip file:"));
    });
}

}  // namespace CX
