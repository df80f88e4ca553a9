#include <QApplication>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RemoveMeasuresDlg.h"
#include "app/dialogs/TempoRegionDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// The view whose seams these are (the seams are filled while it is built).
CCantrixView* regionDialogsView(const CViewCommandDialogs* dialogs) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<CCantrixView*>(widget); view && &view->CommandDialogs() == dialogs) return view;
    return nullptr;
}

bool hasRegion(CCantrixView& view) { return view.Region().State == KE::CRangeSelectionEngine::kComplete; }

// The toolbar's tempo button: the selected region, else from the playback
// cursor to the next tempo change when that lies more than a beat later,
// else to the score's current location.
void openTempoDialog(CMainToolBar* toolbar, CCantrixView* view, int percent) {
    KE::CSong* song = view ? view->GetSong() : nullptr;
    KE::CScore* score = view ? view->GetScore() : nullptr;
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor || !score || conductor->GetMeasureCount() == 0) return;
    KE::CLocation from;
    KE::CLocation to;
    if (hasRegion(*view)) {
        from = view->Region().StartLocation;
        to = view->Region().EndLocation;
    } else {
        from = view->PlaybackLocation();
        if (from.m_measure < 0) from = KE::CLocation(0, KE::CSlice::FromTicks(0));
        const LONG start = conductor->GetTickOfLocation(from);
        LONG spanEnd = 0;
        conductor->GetTempoAtTick(start, false, nullptr, &spanEnd);
        if (spanEnd > start + 480 && spanEnd < conductor->GetSongEndTick())
            to = conductor->GetLocationOfTick(spanEnd);
        else
            to = score->GetCurrentLocation();
        if (to < from) to = from;
    }
    CTempoDlg::Open(toolbar, view, from, to, percent);
}

void fillToolbarTempo() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
    CMainToolBar* toolbar = frame ? frame->MainToolBar() : nullptr;
    if (!toolbar) return;
    toolbar->SetTempoDialog([frame, toolbar](int percent) {
        openTempoDialog(toolbar, dynamic_cast<CCantrixView*>(frame->GetActiveScoreView()), percent);
    });
}

}  // namespace

void FillRegionDialogs(CViewCommandDialogs& dialogs) {
    CViewCommandDialogs* seams = &dialogs;
    dialogs.deleteMeasures = [seams](int& first, int& last) {
        CCantrixView* view = regionDialogsView(seams);
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song || !song->GetConductor()) return false;
        // Without a region the dialog offers the song's last measure.
        if (!hasRegion(*view)) first = last = std::max(0, song->GetConductor()->GetMeasureCount() - 1);
        return CDeleteMeasureDlg::Ask(*song, first, last, view);
    };
    fillToolbarTempo();
}

}  // namespace CX
