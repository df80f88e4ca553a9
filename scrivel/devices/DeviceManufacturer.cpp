/*
 * Owns one maker's devices and note tables, and mirrors the device names as the keys Device1,
 * Device2 and so on of one section. Reading appends devices in file order, while AddDevice sorts
 * them in by name. Adding and deleting both drop that section and write it anew from the vector.
 * Instrument definition files take another path: their bytes go to a CInstrumentDefinitionReader,
 * which fills this object without touching a description file.
 */
#include "scrivel/devices/DeviceManufacturer.h"

#include <vector>

#include "platform/core/InputFile.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/InstrumentDefinitionReader.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_DYNAMIC(CDeviceManufacturer, CMidiDeviceDescriptionNode)

namespace {
// What the reader takes of a device name.
constexpr size_t kDeviceNameChars = 79;
}  // namespace

CDeviceManufacturer::CDeviceManufacturer(std::string name) : m_name(std::move(name)) {}

CDeviceManufacturer::~CDeviceManufacturer() {
    // Devices first: their programs point at the tables.
    m_devices.clear();
    m_tables.clear();
}

// The device gets its back pointer before it is listed. The returned pointer stays good when the
// vector grows, because the vector moves only the owning pointers.
CDeviceDescription* CDeviceManufacturer::AppendDevice(std::unique_ptr<CDeviceDescription> device) {
    device->SetManufacturer(this);
    return m_devices.emplace_back(std::move(device)).get();
}

CNoteNameTable* CDeviceManufacturer::AddNoteTable(std::unique_ptr<CNoteNameTable> table) {
    return m_tables.emplace_back(std::move(table)).get();
}

CDeviceDescription* CDeviceManufacturer::FindDevice(const std::string& name) const {
    for (const auto& device : m_devices)
        if (device->GetName() == name) return device.get();
    return nullptr;
}

CNoteNameTable* CDeviceManufacturer::FindNoteTable(const std::string& name) const {
    for (const auto& table : m_tables)
        if (table->GetName() == name) return table.get();
    return nullptr;
}

// The list ends with true at the first missing number or at a name starting with "?". On false the
// devices read so far stay here, and CDeviceDescriptionLibrary::ReadLibrary then clears the whole
// library.
bool CDeviceManufacturer::ReadDevices(CDeviceDescriptionFile& file) {
    const std::string section = SectionName(m_name);
    for (int i = 1;; ++i) {
        const std::string name = file.GetString(section, "Device" + std::to_string(i), "?", kDeviceNameChars);
        if (name.starts_with('?')) return true;
        // Counted before the device is made, so a spent budget adds no further device.
        if (!file.TakeEntry()) return false;
        if (!AppendDevice(std::make_unique<CDeviceDescription>(name))->ReadDevice(file, *this)) return false;
    }
}

// Lists all names before any device writes its own sections. Keys numbered beyond the present
// count are not removed, which is why AddDevice and DeleteDevice delete the section beforehand.
void CDeviceManufacturer::WriteDeviceList(CDeviceDescriptionFile& file, bool deep) const {
    const std::string section = SectionName(m_name);
    int i = 0;
    for (const auto& device : m_devices) file.WriteString(section, "Device" + std::to_string(++i), device->GetName());
    if (deep)
        for (const auto& device : m_devices) device->WriteDevice(file, true);
}

// With deep, the devices must still be in the vector, since each one removes its own sections.
void CDeviceManufacturer::DeleteManufacturerSections(CDeviceDescriptionFile& file, bool deep) const {
    file.DeleteSection(SectionName(m_name));
    if (deep)
        for (const auto& device : m_devices) device->DeleteDeviceSections(file, true);
}

CDeviceDescription* CDeviceManufacturer::AddDevice(const CMidiDevice& device, CDeviceDescriptionFile& file,
                                                   bool withBanks, std::string* error) {
    if (!CDeviceDescriptionFile::CheckName(device.GetName(), kDeviceNameChars, error)) return nullptr;
    // All bank names are checked before the file or the list is touched, so a refused name changes
    // neither.
    if (withBanks)
        for (const CMidiBank* bank : *device.GetBanks())
            if (!CDeviceDescription::CheckBankNames(*bank, error)) return nullptr;
    file.DeleteSection(SectionName(m_name));
    auto description = std::make_unique<CDeviceDescription>(device);
    // The sorted insertion does not go through AppendDevice, so the back pointer is set here.
    description->SetManufacturer(this);
    CDeviceDescription* added = InsertSorted(m_devices, std::move(description));
    // InsertSorted gives null when a device of that name is there; the new description is then
    // destroyed and the list keeps its old content.
    if (!added) {
        if (error) *error = "\"" + m_name + "\" has a device named \"" + device.GetName() + "\" already.";
    } else {
        added->WriteDevice(file, false);
        if (withBanks)
            for (const CMidiBank* bank : *device.GetBanks())
                if (!added->AddBank(*bank, file, true, *this, error)) break;
    }
    // Runs after a duplicate as well, to put back the list section deleted above.
    WriteDeviceList(file, false);
    return added;
}

void CDeviceManufacturer::DeleteDevice(CDeviceDescription* device, CDeviceDescriptionFile& file) {
    if (!device) return;
    file.DeleteSection(SectionName(m_name));
    std::unique_ptr<CDeviceDescription> taken;
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
        if ((*it)->GetName() == device->GetName()) {
            // Keeps the device alive past the erase, because DeleteDeviceSections is called on it
            // after the shortened list has been written.
            taken = std::move(*it);
            m_devices.erase(it);
            break;
        }
    WriteDeviceList(file, false);
    if (taken) taken->DeleteDeviceSections(file, true);
}

CEngineResult CDeviceManufacturer::ReadInstrumentDefinitions(const std::string& path) {
    CInputFile input;
    std::string error;
    if (!input.Open(path, &error))
        return CEngineResult::Warning(kFileOpenError,
                                      "The instrument definition file \"" + path + "\" cannot be opened.", error);
    // Tested before ReadAll, so an oversized file is never loaded into memory.
    if (input.GetSize() > CInstrumentDefinitionReader::kMaxFileSize)
        return CEngineResult::Warning(kFileOpenError,
                                      "\"" + path + "\" is too large for an instrument definition file.");
    std::vector<std::uint8_t> bytes;
    if (!input.ReadAll(bytes, &error))
        return CEngineResult::Warning(kFileOpenError, "The instrument definition file \"" + path + "\" cannot be read.",
                                      error);
    CInstrumentDefinitionReader reader(*this);
    // The reader works on a view of bytes, which therefore has to outlive the call. False means
    // the instrument section's header line was not found, and in that case nothing was added. An
    // empty file ends here too.
    if (!reader.Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return CEngineResult::Warning(kDamagedFileError, "\"" + path + "\" holds no instrument definitions.");
    return CEngineResult::Success();
}

}  // namespace KE
