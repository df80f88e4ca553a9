/*
 * Installs the callbacks that open the region dialogs: deleting measures for one view, selecting a
 * region for whichever view is passed in, and the tempo dialog of the toolbar. The callbacks look
 * up the view, song and region when they run, not when they are installed. Without the objects
 * they need, they open nothing.
 */
#include <QApplication>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RemoveMeasuresDlg.h"
#include "app/dialogs/SelectRangeDlg.h"
#include "app/dialogs/TempoRegionDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/DisplayCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// The view whose seams these are (the seams are filled while it is built).
CCantrixView* regionDialogsView(const CViewCommandDialogs* dialogs) {
    // The owner is recognised by the address of its CommandDialogs() member, so a copy of that
    // struct would find no view.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<CCantrixView*>(widget); view && &view->CommandDialogs() == dialogs) return view;
    return nullptr;
}

// An unfinished selection counts as no region.
bool hasRegion(CCantrixView& view) { return view.Region().State == KE::CRangeSelectionEngine::kComplete; }

void fillToolbarTempo() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
    CMainToolBar* toolbar = frame ? frame->MainToolBar() : nullptr;
    if (!toolbar) return;
    // The active view is asked for at each use, so the dialog follows the user from score to
    // score. Nothing opens when there is no such view or ToolbarRegion() returns false.
    toolbar->SetTempoDialog([frame, toolbar](int percent) {
        auto* view = dynamic_cast<CCantrixView*>(frame->GetActiveScoreView());
        KE::CLocation from;
        KE::CLocation to;
        if (view && CTempoDlg::ToolbarRegion(*view, from, to)) CTempoDlg::Open(toolbar, view, from, to, percent);
    });
}

}  // namespace

void FillRegionDialogs(CViewCommandDialogs& dialogs) {
    CViewCommandDialogs* seams = &dialogs;
    // first and last go in as the caller's proposal and come back through Ask(). Without a region,
    // 12 measures give index 11 for both; an empty song gives 0 rather than -1.
    dialogs.deleteMeasures = [seams](int& first, int& last) {
        CCantrixView* view = regionDialogsView(seams);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song || !song->GetConductor()) return false;
        // Without a region the dialog offers the song's last measure.
        if (!hasRegion(*view)) first = last = std::max(0, song->GetConductor()->GetMeasureCount() - 1);
        return CDeleteMeasureDlg::Ask(*song, first, last, view);
    };
    CDisplayCommands::SelectRegionDialog() = [](CCantrixView& view) {
        if (!view.GetSong() || !view.GetScore()) return;
        CSelectRangeDlg dialog(view, &view);
        dialog.exec();
    };
    fillToolbarTempo();
}

}  // namespace CX
