/*
 * Connects the transcription and transposition commands to their dialogs. One function registers a
 * command handler with the application, the other fills the slots through which a view's commands
 * open the wizard, the re-transcribe dialog, part preparation and piano reduction.
 */
#include <QDialog>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/PartPreparation.h"
#include "app/dialogs/PianoReduction.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RetranscribeDlg.h"
#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/dialogs/TransposeWizard.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

void InstallTranscriptionCommands(CQVApp& app) {
    app.SetCommandHandler(CommandId::SettingsTranscriptionOptions, [] {
        CTranscriptionOptionsDlg dialog;
        dialog.exec();
    });
}

void FillTransposeDialogs(CViewCommandDialogs& dialogs) {
    // The slots keep this pointer and use it at each call to find the view, so the dialogs object
    // must stay at its address for as long as they can be called.
    CViewCommandDialogs* own = &dialogs;
    dialogs.transposeWizard = [own](bool actualPitches) {
        CCantrixView* view = ViewOfDialogs(*own);
        if (!view || !view->GetSong()) return;
        CTransposeWizard wizard(*view, actualPitches, view);
        wizard.exec();
    };
    dialogs.retranscribe = [own](std::vector<KE::CTrack*>& tracks, KE::CTranscriptionOptions& options) {
        CCantrixView* view = ViewOfDialogs(*own);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song) return false;
        // The first and last of the given tracks go to the dialog as its starting range; an empty
        // list passes null for both. Tracks and options are replaced only on acceptance.
        CReTranscribeDlg dialog(song->GetCurrentStaffArrangement(), tracks.empty() ? nullptr : tracks.front(),
                                tracks.empty() ? nullptr : tracks.back(), nullptr, view);
        if (dialog.exec() != QDialog::Accepted) return false;
        tracks = dialog.ChosenTracks();
        options = dialog.Options();
        return true;
    };
    dialogs.singAlongPart = [](CCantrixView& view, int mode) {
        CPartPreparation::PreparePart(view, SPartPreparationChoices::kSingAlong, mode == 1);
    };
    dialogs.preparePart = [](CCantrixView& view, int type) { CPartPreparation::PreparePart(view, type, false); };
    dialogs.pianoReduction = [](CCantrixView& view) { CPianoReduction::Run(view); };
}

}  // namespace CX
