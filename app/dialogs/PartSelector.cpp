/*
 * Puts a song's parts in listing order: one walk over the linked list sets the conductor part
 * aside, the others are sorted, and the caller gets a vector of pointers to the song's own parts.
 */
#include "app/dialogs/PartSelector.h"

#include <algorithm>
#include <string>

#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

std::vector<KE::CStaffArrangement*> CPartListing::ListedParts(const KE::CListStaffArrangement* parts) {
    std::vector<KE::CStaffArrangement*> sorted;
    KE::CStaffArrangement* conductor = nullptr;
    if (!parts) return sorted;
    for (KE::CStaffArrangement* part = parts->GetHead(); part; part = part->GetNext()) {
        // Compares nine characters, so "Conductor Score" matches too; a second match is sorted by
        // name like the others.
        if (!conductor && part->GetName().compare(0, 9, "Conductor") == 0)
            conductor = part;
        else
            sorted.push_back(part);
    }
    // Byte order, as the names are stored.
    std::stable_sort(sorted.begin(), sorted.end(), [](const KE::CStaffArrangement* a, const KE::CStaffArrangement* b) {
        return a->GetName() < b->GetName();
    });
    if (conductor) sorted.insert(sorted.begin(), conductor);
    // Exact match, so a name that merely contains the reserved one stays.
    sorted.erase(
        std::remove_if(sorted.begin(), sorted.end(),
                       [](const KE::CStaffArrangement* part) { return part->GetName() == kTemporaryPartName; }),
        sorted.end());
    return sorted;
}

}  // namespace CX
