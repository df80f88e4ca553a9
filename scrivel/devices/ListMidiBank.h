#pragma once
// CListMidiBank: A device's banks; the first is the device's default bank.
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiConfigList.h"

namespace KE {

class CListMidiBank : public CMidiConfigList<CMidiBank> {
    DECLARE_SERIAL(CListMidiBank)
public:
    void Serialize(CArchive& ar) override;
};

}  // namespace KE
