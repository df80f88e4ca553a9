#pragma once
// CDeviceManufacturer: one maker in a description library: its device
// models, listed in [Devices for Mfg:name], and the note-name tables its
// programs point at.
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/DeviceDescription.h"
#include "scrivel/devices/MidiDeviceDescriptionNode.h"
#include "scrivel/devices/NoteNameTable.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {

class CDeviceDescriptionFile;
class CMidiDevice;

class CDeviceManufacturer : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CDeviceManufacturer)
public:
    explicit CDeviceManufacturer(std::string name);
    ~CDeviceManufacturer() override;

    const std::string& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<CDeviceDescription>>& GetDevices() const { return m_devices; }
    const std::vector<std::unique_ptr<CNoteNameTable>>& GetNoteTables() const { return m_tables; }
    CDeviceDescription* AppendDevice(std::unique_ptr<CDeviceDescription> device);
    CNoteNameTable* AddNoteTable(std::unique_ptr<CNoteNameTable> table);
    // Exact, first match in list order; null when none.
    CDeviceDescription* FindDevice(const std::string& name) const;
    CNoteNameTable* FindNoteTable(const std::string& name) const;

    // Reads the device list and every device; false once the file's entry bound is reached.
    bool ReadDevices(CDeviceDescriptionFile& file);
    // Device1, Device2, ... into [Devices for Mfg:name]; with deep, each device too.
    void WriteDeviceList(CDeviceDescriptionFile& file, bool deep) const;
    // Removes [Devices for Mfg:name]; with deep, each device's sections too.
    void DeleteManufacturerSections(CDeviceDescriptionFile& file, bool deep) const;

    // A description of the set-up's device (with its banks when asked),
    // sorted in by name and written. Null, with the reason, when a name
    // cannot be stored or a device of that name is there already.
    CDeviceDescription* AddDevice(const CMidiDevice& device, CDeviceDescriptionFile& file, bool withBanks,
                                  std::string* error);
    // Takes the device out of the file and destroys it.
    void DeleteDevice(CDeviceDescription* device, CDeviceDescriptionFile& file);

    // Reads the instruments of an instrument definition file (".ins") into
    // this manufacturer. A file that cannot be read leaves it as it was,
    // with a warning saying why.
    CEngineResult ReadInstrumentDefinitions(const std::string& path);

    static std::string SectionName(const std::string& manufacturer) { return "Devices for Mfg:" + manufacturer; }

private:
    std::string m_name;
    // Declared before the devices: programs point at the tables.
    std::vector<std::unique_ptr<CNoteNameTable>> m_tables;
    std::vector<std::unique_ptr<CDeviceDescription>> m_devices;
};

}  // namespace KE
