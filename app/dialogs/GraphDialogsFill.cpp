// The graph tool's dialog seam answered by the program's dialogs: the range
// value dialogs of volume, pan and other controllers, the tempo dialogs and
// the controller list.
#include <QDialog>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RangeValueDlgs.h"
#include "app/dialogs/SelectGenericControlTypeDlg.h"
#include "app/dialogs/TempoRegionDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/tools/GraphToolDialogs.h"
#include "app/view/CantrixView.h"

namespace CX {

namespace {

// Runs the dialog and copies its range and values only on acceptance, so a cancelled dialog leaves
// the answer untouched. It works for every dialog class that has these six getters.
template <class Dialog>
bool readPair(Dialog& dialog, SGraphValueAnswer& answer) {
    if (dialog.exec() != QDialog::Accepted) return false;
    answer.staff = dialog.FromStaff();
    answer.from = dialog.FromLocation();
    answer.to = dialog.ToLocation();
    answer.initial = dialog.InitialValue();
    answer.ending = dialog.EndingValue();
    answer.different = dialog.EndingDifferent();
    return true;
}

}  // namespace

// Sets four callbacks in d. None of the lambdas captures anything, so they stay usable after this
// function returns; all they need comes in as arguments.
void FillGraphDialogs(CGraphToolDialogs& d) {
    d.rangeValue = [](const SGraphValueRequest& r, SGraphValueAnswer& answer) {
        // In MIDI, controller 7 is channel volume and 10 is pan; other numbers go to the generic
        // dialog below.
        if (r.controller == 7) {
            CVolumeDlg dialog(r.song, r.staff, r.from, r.to, r.initial);
            return readPair(dialog, answer);
        }
        if (r.controller == 10) {
            // The pan values are read through InitialPan and EndingPan, names readPair doesn't
            // use, so the answer is copied here by hand.
            CPanDlg dialog(r.song, r.staff, r.from, r.to, r.initial);
            if (dialog.exec() != QDialog::Accepted) return false;
            answer.staff = dialog.FromStaff();
            answer.from = dialog.FromLocation();
            answer.to = dialog.ToLocation();
            answer.initial = dialog.InitialPan();
            answer.ending = dialog.EndingPan();
            answer.different = dialog.EndingDifferent();
            return true;
        }
        CGenericControllerValueDlg dialog(r.song, r.staff, r.from, r.to, r.controller, r.initial);
        // Tested before the dialog runs: an unknown controller shows nothing and gives false,
        // which the caller sees just like a cancel.
        if (!dialog.IsKnownController()) return false;
        return readPair(dialog, answer);
    };
    d.tempoRegion = [](CCantrixView& view, const KE::CLocation& from, const KE::CLocation& to) {
        // The view's window need not be the main frame. The cast then gives null, the toolbar is
        // null too, and the tempo percentage falls back to 100.
        auto* frame = dynamic_cast<CCantrixMainFrame*>(view.window());
        CMainToolBar* toolbar = frame ? frame->MainToolBar() : nullptr;
        CTempoDlg::Open(toolbar, &view, from, to, toolbar ? toolbar->GetTempoPercent() : 100);
    };
    d.tempoGraphRange = [](CCantrixView& view) {
        CTempoGraphMinMaxDlg dialog(view.GetSong(), &view, &view);
        dialog.exec();
    };
    d.selectController = [](SControllerChoice& choice) {
        // The choice carries the starting controller in and the picked one out; after a cancel it
        // still holds the starting one.
        CSelectGenericControlTypeDlg dialog(choice.controller, choice.used);
        if (dialog.exec() != QDialog::Accepted) return false;
        choice.controller = dialog.Controller();
        return true;
    };
}

}  // namespace CX
