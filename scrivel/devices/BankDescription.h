#pragma once
// CBankDescription: one described bank: its name, its value (as the
// device's bank-select method sends it) and its programs. Its programs are
// stored in [Bank:device,bank]; files that share one list of programs among
// several devices keep it in [Bank:bank], which is read when the first is
// missing a key.
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/MidiDeviceDescriptionNode.h"
#include "scrivel/devices/ProgramDescription.h"

namespace KE {

class CDeviceDescriptionFile;
class CDeviceManufacturer;
class CListMidiProgram;
class CMidiBank;
class CMidiDevice;

class CBankDescription : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CBankDescription)
public:
    CBankDescription(std::string name, int value);
    // The set-up's bank with its programs and their drum notes.
    CBankDescription(const CMidiBank& bank, CDeviceManufacturer& manufacturer);

    const std::string& GetName() const { return m_name; }
    int GetValue() const { return m_value; }
    const std::vector<std::unique_ptr<CProgramDescription>>& GetPrograms() const { return m_programs; }
    CProgramDescription* AddProgram(std::unique_ptr<CProgramDescription> program);
    // The first program of that number, or null.
    CProgramDescription* FindProgram(int number) const;

    // Reads the programs and their note names; false once the file's entry bound is reached.
    bool ReadPrograms(const std::string& device, CDeviceDescriptionFile& file, CDeviceManufacturer& manufacturer);
    // Program1, Program2, ... into [Bank:device,bank], then each program's note names.
    void WriteBank(const std::string& device, CDeviceDescriptionFile& file) const;
    // Removes [Bank:device,bank], [Bank:bank] and the note-name sections of its programs.
    void DeleteBankSections(const std::string& device, CDeviceDescriptionFile& file) const;

    // A new bank of the device, with the programs and their drum notes when asked.
    CMidiBank* ToBank(CMidiDevice& device, bool withPrograms) const;
    // Free-standing copies of the programs (without note names) at the end of the list.
    void AppendProgramsTo(CListMidiProgram& list) const;

    static std::string SectionName(const std::string& device, const std::string& bank);

private:
    std::string m_name;
    int m_value;
    std::vector<std::unique_ptr<CProgramDescription>> m_programs;
};

}  // namespace KE
