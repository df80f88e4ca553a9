/*
 * Runs a tool's change between BeginToolEdit and EndToolEdit, and offers lookups in the active
 * view and song. RunEdit gives the edit callback the decision: true commits the step, while false
 * or an engine exception undoes it. The lookups walk from the song to its conductor, arrangement
 * or staff and give null as soon as one link is absent.
 */
#include "app/tools/BarFamilyTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PromptService.h"
#include "app/tools/MouseModeMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace CX {

bool CBarFamilyTool::RunEdit(const QString& name, long measure, const std::function<bool()>& edit, unsigned commandId,
                             bool refuseWhilePlaying) {
    // When the step cannot begin, the edit callback never runs and there is nothing to roll back.
    if (!BeginToolEdit(name, commandId, refuseWhilePlaying)) return false;
    bool keep = false;
    bool failed = false;
    try {
        keep = edit();
    } catch (const KE::COndrelException&) {
        failed = true;
    }
    // A plain false rolls back silently; only an engine exception also shows a message, and that
    // after the step has been closed.
    if (!keep || failed) {
        EndToolEdit(false);
        if (failed) Frame()->ShowEngineMessage();
        return false;
    }
    // A negative measure marks nothing as changed.
    if (measure >= 0) MarkChangedMeasure(measure);
    return EndToolEdit(true, -1);
}

void CBarFamilyTool::EnterAddModeIfNothingSelected() {
    if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
}

bool CBarFamilyTool::ViewRange(KE::CLocation& start, KE::CLocation& end, KE::CTrack** first, KE::CTrack** last) const {
    CCantrixView* view = ActiveView();
    if (!view || view->Region().State != KE::CRangeSelectionEngine::kComplete) return false;
    KE::CTrack* from = nullptr;
    KE::CTrack* to = nullptr;
    // The caller's track pointers are written only after the range was read, so they keep their
    // old values on failure.
    if (!view->Region().GetRange(from, to, start, end)) return false;
    if (first) *first = from;
    if (last) *last = to;
    return true;
}

KE::CConductor* CBarFamilyTool::Conductor() const {
    KE::CSong* song = Song();
    return song ? song->GetConductor() : nullptr;
}

void CBarFamilyTool::Inform(const QString& text, bool informationIcon) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok,
                                  informationIcon ? EPromptIcon::Information : EPromptIcon::None);
}

KE::CTrack* CBarFamilyTool::FirstVisibleTrack() const {
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    KE::CStaffDescription* staff = part ? part->GetFirstVisibleStaffDescription(true) : nullptr;
    return staff ? staff->GetTrack() : nullptr;
}

}  // namespace CX
