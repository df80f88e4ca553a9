#pragma once
// CNoteNameTable: the named keys of a described program. Tables belong to
// their manufacturer; programs only point at them, so that one table can
// serve several programs.
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/MidiDeviceDescriptionNode.h"
#include "scrivel/devices/NoteNameDescription.h"

namespace KE {

class CDeviceDescriptionFile;
class CDeviceManufacturer;

class CNoteNameTable : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CNoteNameTable)
public:
    explicit CNoteNameTable(std::string name = {});
    // A new table registered with the manufacturer, which owns it.
    static CNoteNameTable* Create(CDeviceManufacturer& manufacturer, std::string name = {});

    const std::string& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<CNoteNameDescription>>& GetEntries() const { return m_entries; }
    CNoteNameDescription* AddEntry(std::string name, int key);

    // NoteName1, NoteName2, ... as "key,name" into [device:bank:program].
    void WriteNoteTable(const std::string& device, const std::string& bank, const std::string& program,
                        CDeviceDescriptionFile& file) const;
    static std::string SectionName(const std::string& device, const std::string& bank, const std::string& program);

private:
    std::string m_name;
    std::vector<std::unique_ptr<CNoteNameDescription>> m_entries;
};

}  // namespace KE
