#pragma once
// The listing rule of the song's parts (the first "Conductor" part first,
// the others by name, the reserved temporary part never), shared by the
// parts dialog and the view's part selector.
#include <vector>

namespace KE {
class CListStaffArrangement;
class CStaffArrangement;
}  // namespace KE

namespace CX {

struct CPartListing {
    static constexpr const char* kTemporaryPartName = "<~TemporaryPart~>";

    // The parts in listing order.
    static std::vector<KE::CStaffArrangement*> ListedParts(const KE::CListStaffArrangement* parts);
};

}  // namespace CX
