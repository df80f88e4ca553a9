#include "scrivel/engravedraw/EngraveLayoutHooks.h"

#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/engravedraw/WaitingRests.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/song/ConductorMeasure.h"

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
}

}  // namespace KE
