#pragma once
// The staves a part shows, in its order.
#include <vector>

namespace KE {

class CStaffArrangement;
class CStaffDescription;

using CShownStaffList = std::vector<CStaffDescription*>;

// The descriptions the part shows, in its order.
CShownStaffList ShownStaffDescriptions(CStaffArrangement* part);

}  // namespace KE
