#include "app/view/PracticeCommands.h"

#include <QDialog>

#include "app/shell/QVApp.h"
#include "app/view/PageTurnDlg.h"
#include "app/view/PickupBeatsDlg.h"
#include "app/view/QVView.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

CPracticeCommands::DialogRunner& Runner() {
    static CPracticeCommands::DialogRunner runner;
    return runner;
}

int RunDialog(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

CAppSettings* Settings() { return GetQVApp() ? GetQVApp()->GetSettings() : nullptr; }

SPickupOptions ToSettings(const KE::CPickupBeatsOptions& o) {
    SPickupOptions s;
    s.additionalBeats = int(o.m_additionalPickupBeats);
    s.countPartialStartMeasure = int(o.m_pickupMeasures);
    s.fullMeasures = int(o.m_fullMeasures);
    s.countHangoverBeats = int(o.m_countHangoverBeats);
    s.additionalHangoverMeasures = int(o.m_hangoverMeasures);
    s.evenWithoutMetronome = int(o.m_pickupWithoutMetronome);
    s.recordingOnly = int(o.m_pickupForRecordingOnly);
    s.practiceMeasureCount = int(o.m_practicePickupMeasures);
    return s;
}

}  // namespace

void CPracticeCommands::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

bool CPracticeCommands::OnCommand(CQVView& view, int id) {
    switch (id) {
    case kCmdPageTurnAnticipation:
        OnPageTurnAnticipation(view);
        return true;
    case kCmdPickupBeats:
        OnPickupBeats(view);
        return true;
    default:
        return false;
    }
}

void CPracticeCommands::OnPageTurnAnticipation(CQVView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    const int old = song->GetPageTurnAnticipation();
    CPageTurnDlg dialog(old, Settings(), &view);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.GetTicks() == old) return;
    if (!view.BeginEdit(QStringLiteral("Page Turn Anticipation"))) return;
    song->SetPageTurnAnticipation(song->GetActiveUndoManager(), dialog.GetTicks());
    view.EndEdit(true);
}

void CPracticeCommands::OnPickupBeats(CQVView& view) {
    KE::CSong* song = view.GetSong();
    KE::CPickupBeatsOptions* options = song ? song->GetPickupOptions() : nullptr;
    if (!options || view.IsPlaying()) return;
    CPickupBeatsDlg dialog(ToSettings(*options), Settings(), &view);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    // The count-in may change while a song plays: the edit is not refused then.
    if (!view.BeginEdit(QStringLiteral("Pickup Beats Options"), false)) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    const SPickupOptions o = dialog.GetOptions();
    options->SetOptions(undo, o.additionalBeats, o.countPartialStartMeasure, o.fullMeasures, o.countHangoverBeats,
                        o.additionalHangoverMeasures, o.evenWithoutMetronome, o.recordingOnly, o.practiceMeasureCount);
    song->InvalidateMeasureLayouts(undo);
    view.EndEdit(true);
}

}  // namespace CX
