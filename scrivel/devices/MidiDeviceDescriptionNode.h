#pragma once
// CMidiDeviceDescriptionNode: what every node of a MIDI Device Description
// library (".mdd" files and imported instrument definitions) shares: a
// run-time class, and the name-sorted insertion the library's lists use.
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace KE {

class CMidiDeviceDescriptionNode : public CObject {
    DECLARE_DYNAMIC(CMidiDeviceDescriptionNode)
public:
    ~CMidiDeviceDescriptionNode() override = default;

protected:
    // Inserts the node before the first whose name sorts after it (byte
    // order). A node of the same name met first stops the insertion: the new
    // node is dropped and null returned.
    template <class T>
    static T* InsertSorted(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> node) {
        auto at = list.begin();
        for (; at != list.end(); ++at) {
            if ((*at)->GetName() == node->GetName()) return nullptr;
            if ((*at)->GetName() > node->GetName()) break;
        }
        return list.insert(at, std::move(node))->get();
    }
};

}  // namespace KE
