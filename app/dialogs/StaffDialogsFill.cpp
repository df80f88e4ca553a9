#include <QApplication>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/StaffSetupDlg.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "app/shell/AppSettings.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The view being built whose command set this is.
CCantrixView* viewOfStaffDialogs(const CViewCommandDialogs& dialogs) {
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
    COneTrackSetupDlg dialog(song->GetActiveUndoManager(), &view, *song, track, true,
                             CMidiConfigService::GetCurrentMidiDeviceConfig(), COneTrackSetupDlg::kTemplateId, &view);
    return dialog.exec() == QDialog::Accepted;
}

int runStaffSetupWindow(CCantrixView& view, KE::CTrack* first) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetCurrentStaffArrangement()) return 0;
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
    if constexpr (requires { dialogs.multiStaffSetup; })
        dialogs.multiStaffSetup = [](CCantrixView& view, KE::CTrack* first) {
            return runStaffSetupWindow(view, first);
        };
}

}  // namespace

void FillStaffDialogs(CViewCommandDialogs& dialogs) {
    fillStaffSetupWindow(dialogs);
    if (CCantrixView* view = viewOfStaffDialogs(dialogs); view && !view->ProductHooks().staffSetup)
        view->ProductHooks().staffSetup = [view](KE::CTrack* track) { return runOneStaffSetup(*view, track); };
}

}  // namespace CX
