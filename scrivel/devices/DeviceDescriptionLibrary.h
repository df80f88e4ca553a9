#pragma once
// CDeviceDescriptionLibrary: the manufacturers of a MIDI Device Description
// file (".mdd"), listed in [Manufacturers], with their device models;
// devices of the set-up are exported to it and imported from it, and
// instrument definition files (".ins") are imported into it.
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/DeviceManufacturer.h"
#include "scrivel/devices/MidiDeviceDescriptionNode.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {

class CDeviceDescriptionFile;

class CDeviceDescriptionLibrary : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CDeviceDescriptionLibrary)
public:
    // The longest manufacturer name: the reader takes this many characters.
    static constexpr size_t kManufacturerNameChars = 29;
    // The longest manufacturer name an imported file gives.
    static constexpr size_t kImportedNameChars = 30;

    CDeviceDescriptionLibrary() = default;

    const std::vector<std::unique_ptr<CDeviceManufacturer>>& GetManufacturers() const { return m_manufacturers; }

    // Replaces the library with what the file describes. A file that
    // describes more than the reader's bound leaves the library empty and
    // says so.
    CEngineResult ReadLibrary(CDeviceDescriptionFile& file);
    // The instruments of an ".ins" file as a new manufacturer at the end of
    // the list, named after the file. A path not ending in ".ins" adds
    // nothing; a file that cannot be read adds an empty manufacturer and a
    // warning.
    CEngineResult ImportInstrumentDefinitions(const std::string& path);
    // Reads the file the way its kind asks: an instrument definition file is
    // imported (a name ending in ".ins" in other letters is refused with a
    // message, as the import would add nothing), any other file is opened in
    // `file` as a MIDI Device Description file and read whole.
    CEngineResult ReadFileOfKind(const std::string& path, CDeviceDescriptionFile& file);
    // The name ends in ".ins", in any letters.
    static bool IsInstrumentDefinitionFile(const std::string& path);

    // With deep, removes every manufacturer's sections; removes
    // [Manufacturers]; with clear, empties the library.
    void DeleteAllSections(CDeviceDescriptionFile& file, bool deep, bool clear);
    // Mfg1, Mfg2, ... into [Manufacturers]; with deep, each device list and device too.
    void WriteManufacturerList(CDeviceDescriptionFile& file, bool deep) const;
    // A new manufacturer sorted in by name and listed. Null, with the
    // reason, when the name cannot be stored or is there already.
    CDeviceManufacturer* AddManufacturer(const std::string& name, CDeviceDescriptionFile& file, std::string* error);
    // Takes the manufacturer out of the file and destroys it.
    void DeleteManufacturer(CDeviceManufacturer* manufacturer, CDeviceDescriptionFile& file);

    // The manufacturer name an ".ins" path gives: its base name in lower
    // case with a capital first letter, at most kImportedNameChars characters.
    static std::string ImportedManufacturerName(const std::string& path);

private:
    std::vector<std::unique_ptr<CDeviceManufacturer>> m_manufacturers;
};

}  // namespace KE
