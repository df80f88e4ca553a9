/*
 * Describes a program from a plain name and number, or from a set-up program whose drum notes are
 * turned into a note-name table.
 */
#include "scrivel/devices/ProgramDescription.h"

#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/devices/NoteNameTable.h"

namespace KE {

IMPLEMENT_DYNAMIC(CProgramDescription, CMidiDeviceDescriptionNode)

CProgramDescription::CProgramDescription(std::string name, int number) : m_name(std::move(name)), m_number(number) {}

CProgramDescription::CProgramDescription(const CMidiProgram& program, CDeviceManufacturer& manufacturer)
    : m_name(program.GetName()), m_number(program.GetNumber()) {
    // Without drum notes the manufacturer gets no table and m_table stays null.
    if (!program.HasDrumNotes()) return;
    m_table = CNoteNameTable::Create(manufacturer);
    for (const CDrumNote* note : *program.GetDrumNotes()) m_table->AddEntry(note->GetName(), note->GetPlaybackPitch());
}

}  // namespace KE
