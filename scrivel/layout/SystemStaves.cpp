/*
 * Walks the part's staff descriptions from first to last and keeps those whose IsShown holds; a
 * null part gives an empty list.
 */
#include "scrivel/layout/SystemStaves.h"

#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"

namespace KE {

CShownStaffList ShownStaffDescriptions(CStaffArrangement* part) {
    CShownStaffList shown;
    if (!part) return shown;
    POSITION pos = nullptr;
    for (CStaffDescription* d = part->GetFirstStaffDescription(pos, 0); d; d = part->GetNextStaffDescription(pos, 0))
        if (d->IsShown()) shown.push_back(d);
    return shown;
}

}  // namespace KE
