/*
 * Connects a view's command dialogs to the real dialogs for staff setup, staff selection, merging
 * and template files. FillStaffDialogs() stores lambdas that find their view when called, run a
 * modal dialog and hand the answer back through reference parameters or a return value. The
 * one-staff setup differs: it goes into the view's own hooks, so the view must be found at once.
 * The helpers give up quietly when there is no song to work on.
 */
#include <QApplication>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/MergeTrackDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/StaffSetupDlg.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/SelectTrackDlg.h"
#include "app/view/ViewCommandDialogs.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The view being built whose command set this is.
CCantrixView* viewOfStaffDialogs(const CViewCommandDialogs& dialogs) {
    // A view is recognised by the address of its command set. The list of views is searched first,
    // and the application's widgets afterwards, to find a score view that isn't in that list.
    for (CQVView* view : CQVView::AllViews())
        if (auto* score = dynamic_cast<CCantrixView*>(view); score && &score->CommandDialogs() == &dialogs)
            return score;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* score = dynamic_cast<CCantrixView*>(widget); score && &score->CommandDialogs() == &dialogs)
            return score;
    return nullptr;
}

// One staff's set-up, run inside the edit its opener holds.
bool runOneStaffSetup(CCantrixView& view, KE::CTrack* track) {
    KE::CSong* song = view.GetSong();
    if (!song || !track) return false;
    // The dialog works with the song's active undo manager and opens no edit here, so the caller
    // must already have one open.
    COneTrackSetupDlg dialog(song->GetActiveUndoManager(), &view, *song, track, true,
                             CMidiConfigService::GetCurrentMidiDeviceConfig(), COneTrackSetupDlg::kTemplateId, &view);
    return dialog.exec() == QDialog::Accepted;
}

// Returns 1 after acceptance and otherwise the dialog's own result. Cancelling gives 0, the same
// as having no song or no arrangement.
int runStaffSetupWindow(CCantrixView& view, KE::CTrack* first) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetCurrentStaffArrangement()) return 0;
    // Stands in for the profile when the application has no settings. It is declared before the
    // dialog, which receives its address, and so is destroyed after it.
    CSettingsStore own;
    CQVApp* app = GetQVApp();
    CSettingsStore& profile = app && app->GetSettings() ? app->GetSettings()->Profile() : own;
    CMultiTrackSetupDlg dialog(song->GetActiveUndoManager(), *song, song->GetCurrentStaffArrangement(), first,
                               CMidiConfigService::GetCurrentMidiDeviceConfig(), &view, &profile, &view);
    const int result = dialog.exec();
    return result == QDialog::Accepted ? 1 : result;
}

// The window's slot arrives with the view's newer command set; until then
// the staff setup command asks the one-staff hook.
template <class TDialogs>
void fillStaffSetupWindow(TDialogs& dialogs) {
    // The test depends on the template parameter, so a set without this member skips the
    // assignment. In an ordinary function the missing member would be a compile error.
    if constexpr (requires { dialogs.multiStaffSetup; })
        dialogs.multiStaffSetup = [](CCantrixView& view, KE::CTrack* first) {
            return runStaffSetupWindow(view, first);
        };
}

// One staff, or several; split hands offers the transcription options.
bool selectTracks(CCantrixView* view, const QString& title, bool several, KE::CTrack* preselected,
                  std::vector<KE::CTrack*>& chosen) {
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!song) return false;
    // The title text itself decides whether options are offered. Rewording "Split Hands" at the
    // caller, or translating it, would drop them without an error.
    const bool options = !several && title == QLatin1String("Split Hands");
    // Choosing several staves wins over the title: several with "Split Hands" still gives
    // kTemplateSeveral.
    const int templateId = several   ? CSelectTrackDlg::kTemplateSeveral
                           : options ? CSelectTrackDlg::kTemplateWithOptions
                                     : CSelectTrackDlg::kTemplateId;
    CSelectTrackDlg dialog(templateId, title, song->GetCurrentStaffArrangement(), true, preselected, view);
    // The lambda refers to the local dialog, which exists for the whole of exec() below.
    if (options)
        dialog.SetTranscriptionOptions([&dialog] {
            CTranscriptionOptionsDlg transcription(nullptr, &dialog);
            transcription.exec();
        });
    if (dialog.exec() != QDialog::Accepted) return false;
    // Several staves are added after what the caller's list already holds, while a single staff
    // replaces its contents.
    if (several)
        chosen.insert(chosen.end(), dialog.Tracks().begin(), dialog.Tracks().end());
    else
        chosen.assign(1, dialog.Track());
    return true;
}

// Names given beforehand are fixed: the piano reduction's "Piano" and "Pno".
bool mergeTracks(CCantrixView* view, std::vector<KE::CTrack*>& chosen, std::string& name, std::string& shortName) {
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!song) return false;
    // A non-empty long name alone selects the piano form; the short name isn't tested. With an
    // empty name the dialog is the ordinary merge.
    const bool piano = !name.empty();
    CMergeTrackDlg dialog(piano ? CMergeTrackDlg::kPianoTemplateId : CMergeTrackDlg::kTemplateId,
                          piano ? QStringLiteral("Prepare Piano Reduction") : QStringLiteral("Merge Staves"),
                          song->GetCurrentStaffArrangement(), false, piano, chosen, view);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The list and both names are assigned here after acceptance, so the caller should use them
    // just when the result is true.
    chosen = dialog.Tracks();
    name = dialog.Name();
    shortName = dialog.ShortName();
    return true;
}

// A song file from the templates folder.
QString templateFile(CCantrixView* view) {
    CAppSettings* settings = ProgramSettings();
    if (!settings) return {};
    // These are static values meant for the next file dialog, so they must be set before the
    // dialog is constructed. The folder is cleared right afterwards so that it doesn't carry over
    // to a later, unrelated one.
    CCustomFileDialog::NextFileDialogKind = kDialogOpen;
    CCustomFileDialog::NextFileDialogFolder = settings->GetTemplatesFolder();
    CCustomFileDialog dialog(*settings, QStringLiteral("Open"), QStringLiteral("ond"),
                             {QStringLiteral("Ondrel file (*.ond)")}, {}, view);
    CCustomFileDialog::NextFileDialogFolder.clear();
    // An empty string means there were no settings, the user cancelled or nothing was selected. Of
    // several selected files, the first is used.
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void FillStaffDialogs(CViewCommandDialogs& dialogs) {
    fillStaffSetupWindow(dialogs);
    // The lambdas below keep this pointer, so the command set must not move or be destroyed while
    // they can still be called.
    CViewCommandDialogs* own = &dialogs;
    dialogs.selectTracks = [own](const QString& title, bool several, KE::CTrack* preselected,
                                 std::vector<KE::CTrack*>& chosen) {
        return selectTracks(ViewOfDialogs(*own), title, several, preselected, chosen);
    };
    dialogs.mergeTracks = [own](std::vector<KE::CTrack*>& chosen, std::string& name, std::string& shortName) {
        return mergeTracks(ViewOfDialogs(*own), chosen, name, shortName);
    };
    dialogs.templateFile = [own] { return templateFile(ViewOfDialogs(*own)); };
    // A staff setup hook that is already present is kept. If no view owns this set yet, no hook is
    // installed, and it isn't tried again later by this function.
    if (CCantrixView* view = viewOfStaffDialogs(dialogs); view && !view->ProductHooks().staffSetup)
        view->ProductHooks().staffSetup = [view](KE::CTrack* track) { return runOneStaffSetup(*view, track); };
}

}  // namespace CX
