#pragma once
// CProgramDescription: one described program: its number (0..127, 128 for
// the bank's "Default Patch"), its name and the note-name table that names
// its drum keys (owned by the manufacturer), if any.
#include <string>

#include "scrivel/devices/MidiDeviceDescriptionNode.h"

namespace KE {

class CDeviceManufacturer;
class CMidiProgram;
class CNoteNameTable;

class CProgramDescription : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CProgramDescription)
public:
    CProgramDescription(std::string name, int number);
    // The set-up's program; its drum notes become a new unnamed table of the manufacturer.
    CProgramDescription(const CMidiProgram& program, CDeviceManufacturer& manufacturer);

    const std::string& GetName() const { return m_name; }
    int GetNumber() const { return m_number; }
    CNoteNameTable* GetNoteTable() const { return m_table; }
    void SetNoteTable(CNoteNameTable* table) { m_table = table; }

private:
    std::string m_name;
    int m_number;
    CNoteNameTable* m_table = nullptr;
};

}  // namespace KE
