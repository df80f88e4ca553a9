#pragma once
// CListMidiDeviceConfig: The manager's named configurations, in the user's order.
#include "scrivel/devices/MidiConfigList.h"
#include "scrivel/devices/MidiDeviceConfig.h"

namespace KE {

class CListMidiDeviceConfig : public CMidiConfigList<CMidiDeviceConfig> {
    DECLARE_SERIAL(CListMidiDeviceConfig)
public:
    void Serialize(CArchive& ar) override;
};

}  // namespace KE
