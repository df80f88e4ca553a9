/*
 * Builds a page with one system for a run of measures and appends it to the score once it is
 * filled. The vertical measures go in first, then the staves with their own measures. The returned
 * system belongs to that page.
 */
#include "scrivel/layout/EngravingSystem.h"

#include <algorithm>
#include <memory>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemStaves.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace KE {

CSystem* CreateEngravingSystem(CScore& score, CStaffArrangement* part, LONG first, LONG count, bool measuresOnDemand) {
    // With first = 10 and count = 4, a score ending at measure 13 passes and one ending at 14 is
    // an internal error.
    if (first < 0 || count < 0 || score.GetLastMeasureIndex() >= first + count) KE_INTERNAL_ERROR();
    CConductor* conductor = score.GetConductor();
    auto* page = new CPage(&score, score.GetPageCount(), first);
    CSystem* system = page->InsertSystem(first, part);
    system->SetMeasuresOnDemand(measuresOnDemand);
    for (LONG m = first; m < first + count; ++m) {
        // Without a conductor, or with one that has no measures, 4/4 stands in.
        CMeterDef meter = conductor && conductor->GetMeasureCount() > 0 ? conductor->GetMeter(m) : CMeterDef(4, 4);
        auto* vm = new CVerticalMeasure(system, m, meter);
        vm->SetMeasureEndPosition(CSlice::FromMeasureLength(meter));
        system->AddVerticalMeasure(vm);
    }
    // Without a part the system keeps its vertical measures but gets no staves.
    if (part) {
        const CShownStaffList shown = ShownStaffDescriptions(part);
        system->ReserveStaves(shown.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            auto* staff = new CStaff(system, shown[k]);
            staff->SetBandOffset(StaffBandOffset(LONG(k)));
            system->AddStaff(staff);
            staff->CreateMeasures(count, measuresOnDemand);
        }
    }
    page->UpdateMeasureRange();
    score.AppendPage(page);
    return system;
}

}  // namespace KE
