/*
 * Collects named keys in the order they are added and writes them as one section of a description
 * file. Create hands the new table to the manufacturer, while the entries belong to the table.
 */
#include "scrivel/devices/NoteNameTable.h"

#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceManufacturer.h"

namespace KE {

IMPLEMENT_DYNAMIC(CNoteNameTable, CMidiDeviceDescriptionNode)

CNoteNameTable::CNoteNameTable(std::string name) : m_name(std::move(name)) {}

CNoteNameTable* CNoteNameTable::Create(CDeviceManufacturer& manufacturer, std::string name) {
    return manufacturer.AddNoteTable(std::make_unique<CNoteNameTable>(std::move(name)));
}

CNoteNameDescription* CNoteNameTable::AddEntry(std::string name, int key) {
    // Entries are neither sorted nor checked for duplicates. The returned pointer stays valid when
    // the vector grows, since each entry is held separately.
    return m_entries.emplace_back(std::make_unique<CNoteNameDescription>(std::move(name), key)).get();
}

std::string CNoteNameTable::SectionName(const std::string& device, const std::string& bank,
                                        const std::string& program) {
    return device + ":" + bank + ":" + program;
}

void CNoteNameTable::WriteNoteTable(const std::string& device, const std::string& bank, const std::string& program,
                                    CDeviceDescriptionFile& file) const {
    const std::string section = SectionName(device, bank, program);
    int i = 0;
    for (const auto& entry : m_entries)
        file.WriteString(section, "NoteName" + std::to_string(++i),
                         std::to_string(entry->GetKey()) + "," + entry->GetName());
}

}  // namespace KE
