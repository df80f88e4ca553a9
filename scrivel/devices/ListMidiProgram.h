#pragma once
// CListMidiProgram: A bank's programs in the order they were added; a list without parent is a free-standing one that
// dialogs fill.
#include "scrivel/devices/MidiConfigList.h"
#include "scrivel/devices/MidiProgram.h"

namespace KE {

class CListMidiProgram : public CMidiConfigList<CMidiProgram> {
    DECLARE_SERIAL(CListMidiProgram)
public:
    // Destroys every program, or all but program 128 when asked.
    void Clear(bool keepDefault);
    // Only for a free-standing list: one that belongs to a bank refuses.
    void Append(CMidiProgram* program);

    void Serialize(CArchive& ar) override;
};

}  // namespace KE
