#pragma once
// CListWindowsMidiPort: The manager's MIDI ports, in the order discovery found them. It destroys its ports only when
// its owns flag is set.
#include "scrivel/devices/MidiConfigList.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace KE {

class CListWindowsMidiPort : public CMidiConfigList<CWindowsMidiPort> {
    DECLARE_SERIAL(CListWindowsMidiPort)
public:
    void Serialize(CArchive& ar) override;
};

}  // namespace KE
