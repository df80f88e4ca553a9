#pragma once
// CListMidiDevice: The manager's devices, in the user's order.
#include "scrivel/devices/MidiConfigList.h"
#include "scrivel/devices/MidiDevice.h"

namespace KE {

class CListMidiDevice : public CMidiConfigList<CMidiDevice> {
    DECLARE_SERIAL(CListMidiDevice)
public:
    void Serialize(CArchive& ar) override;
};

}  // namespace KE
