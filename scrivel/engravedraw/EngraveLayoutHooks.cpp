#include "scrivel/engravedraw/EngraveLayoutHooks.h"

#include <algorithm>

#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/engravedraw/WaitingRests.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

void CEngraveLayoutHooks::GetBracketItems(const CConductorMeasure& measure, std::vector<CBracketItem*>& items) {
    const auto* list = dynamic_cast<const CEngraveBracketList*>(measure.GetBracketList());
    if (!list) return;
    // A group whose tracks are gone has no staves to span.
    for (CEngraveBracket* b : list->GetBrackets())
        if (b->GetFirstTrack() && b->GetLastTrack()) items.push_back(b);
}

void CEngraveLayoutHooks::LayOutBeams(CMeasure& measure, CLayoutDC* dc) { LayOutBeamsAndTies(measure, dc); }

void CEngraveLayoutHooks::BuildWaitingRests(CSystem& system, CLayoutDC* dc) {
    if (m_waiting) m_waiting->BuildShown(system, dc);
    if (!m_results || !system.MakesMeasuresOnDemand()) return;
    const std::lock_guard lock(m_resultsLock);
    for (CStaff* staff : system.GetStaves())
        if (!staff->HasFlags(kOndrelLeftOutByLayout) && !staff->MeasuresWait()) buildStaffRests(*staff, dc);
}

bool CEngraveLayoutHooks::BuildsStaffRestsLater(const CStaff& staff) {
    CTrack* track = staff.GetTrack();
    if (!m_results || m_waiting || !track) return false;
    const LONG first = staff.GetSystem() ? staff.GetSystem()->GetFirstMeasure() : 0;
    const std::lock_guard lock(m_resultsLock);
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        const CMeasure* measure = staff.GetMadeMeasureAtSlot(slot);
        // A measure with chords or texts was drawn by the pass.
        if (measure && !measure->GetFreeTexts().empty()) continue;
        if (measure && measure->HasNotes()) continue;
        // Later means without a drawing context: rests alone need none.
        const SEngravedMeasure* engraved = m_results->FindMeasure(track, int(first + slot));
        if (!engraved) continue;
        const SWrittenMeasure& w = engraved->written;
        if (!w.beams.empty() || !w.carried.empty() ||
            !std::all_of(w.chords.begin(), w.chords.end(),
                         [](const SWrittenChord& c) { return c.rest && c.heads.empty() && c.tuplet == 0; }))
            return false;
    }
    return true;
}

void CEngraveLayoutHooks::BuildStaffRests(CStaff& staff) {
    if (!m_results) return;
    const std::lock_guard lock(m_resultsLock);
    buildStaffRests(staff, nullptr);
}

void CEngraveLayoutHooks::buildStaffRests(CStaff& staff, CLayoutDC* dc) {
    CTrack* track = staff.GetTrack();
    if (!track) return;
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        CMeasure* measure = staff.GetMadeMeasureAtSlot(slot);
        if (!measure || !measure->GetFreeTexts().empty()) continue;
        // Made by the system (with the signs it shows, at most), it has no rests yet.
        const CCellList& cells = measure->GetCellsOfKind(kStaffRowKind);
        if (std::any_of(cells.begin(), cells.end(), [](const CCell* c) { return c->HoldsNotes(); })) continue;
        // A measure of nothing, kept as its track's state or made since
        // (an edit's undo records it as a measure) without anything in it.
        if (!measure->GetKeptState()) {
            SBlankMeasureState blank;
            CTrackMeasure* held = measure->GetTrackMeasureCached();
            if (!held || !held->GetBlankState(blank)) continue;
        }
        if (const SEngravedMeasure* engraved = m_results->FindMeasure(track, int(measure->GetMeasureIndex()))) {
            BuildDrawnRests(*measure, *engraved, dc);
            engraved->written.ReleaseOrder();
        }
    }
}

}  // namespace KE
