#pragma once
// CNoteNameDescription: one named key of a note-name table (a drum map of a
// described program).
#include <string>

#include "scrivel/devices/MidiDeviceDescriptionNode.h"

namespace KE {

class CNoteNameDescription : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CNoteNameDescription)
public:
    CNoteNameDescription(std::string name, int key);

    const std::string& GetName() const { return m_name; }
    int GetKey() const { return m_key; }

private:
    std::string m_name;
    int m_key;
};

}  // namespace KE
