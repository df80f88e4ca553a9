/*
 * Empties, fills and stores a list of programs. Clear loops over a copy of the pointers because
 * Remove erases from m_items, and it marks the set-up modified even when nothing was removed;
 * Append sets no mark itself.
 */
#include "scrivel/devices/ListMidiProgram.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CListMidiProgram, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CListMidiProgram::Clear(bool keepDefault) {
    std::vector<CMidiProgram*> programs = m_items;
    for (CMidiProgram* program : programs) {
        if (keepDefault && program->GetNumber() == kDefaultProgramNumber) continue;
        Remove(program);
        delete program;
    }
    SetModified();
}

void CListMidiProgram::Append(CMidiProgram* program) {
    if (GetParent()) KE_INTERNAL_ERROR();
    Add(program);
}

void CListMidiProgram::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
