/*
 * Exports the score to a MusicXML file chosen by the user. Run drives the rest: it warns about
 * lyrics that stand off their notes, asks for a file name starting from ProposedName, lays the
 * score out in page view, writes the file and puts the view back. The score, song and view are
 * reached through CPrintTarget. Both questions come before the cursor, status bar or view is
 * changed, so a refusal there needs no cleanup.
 */
#include "app/view/ExportMusicXml.h"

#include <QApplication>
#include <QFileInfo>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/MainFrame.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellDocument.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"
#include "scrivel/engrave/EngineAppTexts.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// A function-local static, so the hook exists before its first use whatever the order of static
// construction. While it is empty the real dialog is shown.
CExportMusicXml::FileHook& fileHook() {
    static CExportMusicXml::FileHook hook;
    return hook;
}

// Null when there is no application, no main window or a main window of another type, so callers
// must test it.
CCustomStatusBar* statusBar() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
    return frame ? frame->GetStatusBar() : nullptr;
}

// Returns an empty string for Cancel, for an empty choice and also when there are no settings to
// give the dialog; Run treats them alike and writes nothing.
QString askFileName(CPrintTarget& target, const QString& proposed) {
    if (fileHook()) return fileHook()(proposed);
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    if (!settings) return {};
    CCustomFileDialog::NextFileDialogKind = kDialogExportMusicXml;
    CCustomFileDialog dialog(*settings, QStringLiteral("Export as MusicXML File"), QStringLiteral("xml"),
                             {QStringLiteral("MusicXML (*.xml)")}, proposed, target.PrintWidget());
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void CExportMusicXml::SetFileHook(FileHook hook) { fileHook() = std::move(hook); }

QString CExportMusicXml::StrayLyricList(CPrintTarget& target) {
    KE::CSong* song = target.PrintSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return {};
    std::vector<KE::CTrack*> tracks;
    part->CollectStaffTracks(tracks, true, true);
    QString list;
    for (KE::CTrack* track : tracks) {
        // Counting only: nothing moves and no undo record is made.
        const int count = track->ReattachStrayLyrics(nullptr, 60, 60, true);
        if (count > 0) list += QString::asprintf("\n   %i lyrics in staff '%s'\n", count, track->GetName().c_str());
    }
    return list;
}

// completeBaseName cuts only the last suffix, so /songs/duet.v2.xyz gives duet.v2. A target with
// no path takes the document's title, and the song's own title serves only when there is no
// document either.
QString CExportMusicXml::ProposedName(CPrintTarget& target) {
    const QString title = QFileInfo(target.DocumentPath()).completeBaseName();
    if (!title.isEmpty()) return title;
    if (CShellDocument* document = target.PrintDocument()) return document->Title();
    KE::CSong* song = target.PrintSong();
    return song ? QString::fromStdString(song->GetTitle()) : QString();
}

bool CExportMusicXml::Run(CPrintTarget& target) {
    KE::CScore* score = target.PrintScore();
    if (!score || !target.PrintSong()) return false;

    const QString list = StrayLyricList(target);
    if (!list.isEmpty()) {
        const QString text = QString::fromStdString(KE::GetApplicationNameText()) +
                             QStringLiteral(
                                 " has found that some lyrics are not aligned with\n"
                                 "note in the staves listed below:\n") +
                             list +
                             QStringLiteral(
                                 "\nThis may result in misalignment or complete loss of lyrics\n"
                                 "in the exported MusicXML file.\n\n"
                                 "It is recommended that you use the Align Lyrics with Notes\n"
                                 "command in the Lyrics menu (Shift+L) before using this\n"
                                 "Export MusicXML command.\n\n"
                                 "Do you still wish to continue with the Export MusicXML?");
        if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Warning, target.PrintWidget()) !=
            EPromptAnswer::Yes)
            return false;
    }

    const QString path = askFileName(target, ProposedName(target));
    if (path.isEmpty()) return false;

    // Override cursors stack, so this one needs the restoreOverrideCursor below; there is no early
    // return between the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CCustomStatusBar* bar = statusBar();
    if (bar) bar->SetMessage(QStringLiteral("Exporting MusicXML . . ."));

    // MusicXML carries the printed pages: window view is paged for the export.
    const bool switched = !target.IsPageView();
    // Read before the switch, since paging the view can change which measure is shown first; it
    // puts window view back where the user had it.
    const int shownMeasure = target.ShownFirstMeasure();
    if (switched) target.SetPageView(true);

    // The program registers the writer at start; a view used alone still exports.
    KE::RegisterMusicXmlLayer();
    KE::CPageDrawingOptions options;
    options.fontSize = CQVView::ScoreFontSize(score);
    // The writer gets a measuring context of its own, made with the PDF resolution and the view's
    // score font size, not one taken from the screen.
    auto dc = KE::CreateMeasuringContext(CPrinterPageSetupMgr::kPdfResolution, options);
    const KE::CEngineResult result = KE::SaveScoreAsMusicXml(*score, dc.get(), path.toStdString());

    // Done whether or not the write succeeded; the result is looked at only afterwards.
    if (switched) {
        target.SetPageView(false);
        target.ShowMeasure(shownMeasure);
    }
    if (bar) bar->SetMessage(QString());
    QApplication::restoreOverrideCursor();

    // A failed write is said, not passed over: the user would look for a file
    // that is not there.
    if (!result || !result.message.empty())
        CPromptService::Current().Ask(QString::fromStdString(result.message), EPromptButtons::Ok,
                                      result ? EPromptIcon::Warning : EPromptIcon::Error, target.PrintWidget());
    // A success that carries a message was shown as a warning and still returns true.
    return bool(result);
}

}  // namespace CX
