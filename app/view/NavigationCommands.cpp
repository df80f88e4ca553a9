/*
 * Carries out the view commands that need a value from the user first. OnCommand picks a helper by
 * id, and each helper asks through a callback held in the view's command dialogs; a callback that
 * is not set, or one that answers false, ends the command there. The measure and rehearsal mark
 * jumps both finish in GoToLocation, while the page jump does its own paging because it goes to
 * the top of the page.
 */
#include "app/view/NavigationCommands.h"

#include <algorithm>

#include "app/view/CantrixView.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"

namespace CX {

namespace {

void zoomPercentage(CCantrixView& view) {
    auto& ask = view.CommandDialogs().zoomPercent;
    int percent = view.ZoomPercent();
    // percent goes in as the current zoom and is read again afterwards, so zero or less is dropped
    // before it reaches the view.
    if (!ask || !ask(percent) || percent <= 0) return;
    view.SetZoomPercent(percent);
}

void stretchSpecify(CCantrixView& view) {
    auto& ask = view.CommandDialogs().stretchRuler;
    int pixels = view.Stretch();
    // Zero is accepted here, only a negative stretch is dropped. Going from 10 to 13 takes three
    // StepStretch(true) calls, after which the second loop has nothing to do.
    if (!ask || !ask(pixels) || pixels < 0) return;
    // The view changes its stretch only a pixel at a time (window view lays
    // out again on each; page view's layout ignores the stretch).
    while (view.Stretch() < pixels && !view.IsPageView()) view.StepStretch(true);
    while (view.Stretch() > pixels && !view.IsPageView()) view.StepStretch(false);
    view.setFocus();
}

void goToPage(CCantrixView& view) {
    KE::CScore* score = view.GetScore();
    auto& ask = view.CommandDialogs().goToPage;
    if (!score || score->GetPageCount() == 0 || !ask) return;
    int index = std::max(0L, view.GetCurrentPageIndex());
    if (!ask(index)) return;
    // With 5 pages an answer of 9 becomes 4. The empty score has already returned above, so the
    // upper bound cannot fall below the lower one, which std::clamp requires.
    index = std::clamp(index, 0, int(score->GetPageCount()) - 1);
    if (!view.GoToPage(index, true, CQVView::kPageTop, true)) return;
    if (view.IsPlaying()) {
        view.HoldOffFollowing();
    } else if (KE::CScorePage* page = score->GetPage(index)) {
        KE::CLocation start;
        start.InitAtMeasureStart(page->GetFirstMeasure());
        view.SetPlaybackLocation(start);
    }
    view.update();
}

void goToMeasure(CCantrixView& view) {
    KE::CScore* score = view.GetScore();
    auto& ask = view.CommandDialogs().goToMeasure;
    if (!score || !ask) return;
    int measure = 0;
    if (!ask(measure)) return;
    // The inner max keeps the upper bound at 0 even if the last measure index is negative.
    measure = std::clamp(measure, 0, std::max(0, int(score->GetLastMeasureIndex())));
    KE::CLocation start;
    start.InitAtMeasureStart(measure);
    CNavigationCommands::GoToLocation(view, start);
}

void goToRehearsalMark(CCantrixView& view) {
    auto& ask = view.CommandDialogs().goToRehearsalMark;
    KE::CLocation location;
    if (!view.GetScore() || !ask || !ask(location)) return;
    CNavigationCommands::GoToLocation(view, location);
}

}  // namespace

bool CNavigationCommands::GoToLocation(CCantrixView& view, const KE::CLocation& location) {
    KE::CScore* score = view.GetScore();
    if (!score) return false;
    // A measure that no page holds skips the paging but still moves the cursor and reaches
    // ShowMeasure.
    if (KE::CScorePage* page = score->FindPageOfMeasure(location.m_measure))
        if (!view.GoToPage(page->GetPageIndex(), false, CQVView::kKeepPosition, true)) return false;
    if (view.IsPlaying())
        view.HoldOffFollowing();
    else
        view.SetPlaybackLocation(location);
    view.ShowMeasure(int(location.m_measure));
    return true;
}

// True means the id belongs here, even when the user cancelled the dialog.
bool CNavigationCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case kCmdZoomPercentage:
        zoomPercentage(view);
        return true;
    case kCmdStretchSpecify:
        stretchSpecify(view);
        return true;
    case kCmdGoToPage:
        goToPage(view);
        return true;
    case kCmdGoToMeasure:
        goToMeasure(view);
        return true;
    case kCmdGoToRehearsalMark:
        goToRehearsalMark(view);
        return true;
    default:
        return false;
    }
}

}  // namespace CX
