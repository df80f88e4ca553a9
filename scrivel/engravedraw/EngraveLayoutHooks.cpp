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
    for (CStaff* staff : system.GetStaves()) {
        CTrack* track = staff->HasFlags(kOndrelLeftOutByLayout) ? nullptr : staff->GetTrack();
        if (!track) continue;
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
            CMeasure* measure = staff->GetMeasureAtSlot(slot);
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
}

}  // namespace KE
