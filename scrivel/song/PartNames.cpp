/*
 * Finds free names for new parts by counting up from a wanted name, with shortcuts past runs
 * already walked. Unique only proposes a name: until Take records it, the next call with the same
 * input returns it again.
 */
#include "scrivel/song/PartNames.h"

#include <vector>

#include "scrivel/foundation/Utilities.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

CPartNames::CPartNames(const CListStaffArrangement& list) {
    for (CStaffArrangement* part = list.GetHead(); part; part = part->GetNext()) m_taken.insert(part->GetName());
}

std::string CPartNames::Unique(const std::string& name) {
    std::string candidate = name;
    std::vector<std::string> walked;
    while (m_taken.count(candidate)) {
        walked.push_back(candidate);
        // Once "Piano" has led to "Piano 2", a later call jumps straight there and counts on only
        // if that name has been taken since.
        if (auto known = m_firstFreeAfter.find(candidate); known != m_firstFreeAfter.end())
            candidate = known->second;
        else if (candidate.empty())
            candidate = "Keyboard";
        else
            IncrementNameNumber(candidate);
    }
    for (std::string& taken : walked) m_firstFreeAfter[std::move(taken)] = candidate;
    return candidate;
}

}  // namespace KE
