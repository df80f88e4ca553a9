/*
 * Keeps the manufacturer list in memory in step with the numbered keys Mfg1, Mfg2 and so on of a
 * description file. Reading walks these keys up to the first gap and lets each manufacturer read
 * its own devices, all of them drawing on one entry budget held by the file object. Adding and
 * deleting drop the whole list section, change the vector and write the list again, so the numbers
 * stay without gaps. Nothing here calls Save: changes stay in the CDeviceDescriptionFile until its
 * holder saves it.
 */
#include "scrivel/devices/DeviceDescriptionLibrary.h"

#include <cctype>

#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_DYNAMIC(CDeviceDescriptionLibrary, CMidiDeviceDescriptionNode)

namespace {
constexpr const char* kManufacturers = "Manufacturers";
}  // namespace

CEngineResult CDeviceDescriptionLibrary::ReadLibrary(CDeviceDescriptionFile& file) {
    m_manufacturers.clear();
    // The file object starts with no entries left, so this has to run before the first TakeEntry.
    file.ResetEntryBudget();
    bool complete = true;
    for (int i = 1; complete; ++i) {
        // The default "?" makes a missing key look like the end mark, so with Mfg1, Mfg2 and Mfg4
        // present only two manufacturers are read.
        const std::string name = file.GetString(kManufacturers, "Mfg" + std::to_string(i), "?", kManufacturerNameChars);
        if (name.starts_with('?')) break;
        // The entry is counted before the manufacturer is made. A false from either side ends the
        // loop through its condition.
        complete = file.TakeEntry() &&
                   m_manufacturers.emplace_back(std::make_unique<CDeviceManufacturer>(name))->ReadDevices(file);
    }
    if (complete) return CEngineResult::Success();
    // Dropped whole, so that no caller holds a manufacturer with part of its devices missing.
    m_manufacturers.clear();
    return CEngineResult::Failure(
        kDamagedFileError,
        "The MIDI Device Description file \"" + file.GetPath() + "\" describes more instruments than can be read.",
        "Its sections refer to each other too many times over.");
}

bool CDeviceDescriptionLibrary::IsInstrumentDefinitionFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".ins";
}

CEngineResult CDeviceDescriptionLibrary::ReadFileOfKind(const std::string& path, CDeviceDescriptionFile& file) {
    if (!IsInstrumentDefinitionFile(path)) {
        CEngineResult opened = file.Open(path);
        return opened ? ReadLibrary(file) : opened;
    }
    // The import reports success without adding anything when the ending is not exactly ".ins", as
    // with "GM.INS", so an unchanged count is how that case is told apart.
    const size_t before = m_manufacturers.size();
    CEngineResult imported = ImportInstrumentDefinitions(path);
    if (imported && m_manufacturers.size() == before)
        return CEngineResult::Failure(kFileOpenError,
                                      "\"" + path +
                                          "\" is not imported: the name of an instrument definition file "
                                          "ends in \".ins\", written in small letters.");
    return imported;
}

// For "/midi/MY SYNTH.ins" the folder and ending go, the rest becomes "my synth", and the result
// is "My synth".
std::string CDeviceDescriptionLibrary::ImportedManufacturerName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.ends_with(".ins")) name.resize(name.size() - 4);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    // Cut at a character boundary.
    size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // UTF-8 continuation bytes are passed over, so chars counts characters. When the 31st one
        // starts at i, the name is cut just before it.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (chars++ == kImportedNameChars) {
            name.resize(i);
            break;
        }
    }
    return name;
}

// Appends without sorting and leaves the description file alone; the new manufacturer is listed
// there once WriteManufacturerList runs.
CEngineResult CDeviceDescriptionLibrary::ImportInstrumentDefinitions(const std::string& path) {
    if (path.size() < 4 || !path.ends_with(".ins")) return CEngineResult::Success();
    CDeviceManufacturer* manufacturer =
        m_manufacturers.emplace_back(std::make_unique<CDeviceManufacturer>(ImportedManufacturerName(path))).get();
    return manufacturer->ReadInstrumentDefinitions(CDeviceDescriptionFile::ResolvePath(path));
}

void CDeviceDescriptionLibrary::DeleteAllSections(CDeviceDescriptionFile& file, bool deep, bool clear) {
    // This has to come before the clear below, as the manufacturers' names tell which sections to
    // remove.
    if (deep)
        for (const auto& manufacturer : m_manufacturers) manufacturer->DeleteManufacturerSections(file, true);
    file.DeleteSection(kManufacturers);
    if (clear) m_manufacturers.clear();
}

// Overwrites keys but removes none: two names written over a list of three would leave the old
// Mfg3 to be read again. AddManufacturer and DeleteManufacturer therefore delete the section
// first.
void CDeviceDescriptionLibrary::WriteManufacturerList(CDeviceDescriptionFile& file, bool deep) const {
    int i = 0;
    for (const auto& manufacturer : m_manufacturers)
        file.WriteString(kManufacturers, "Mfg" + std::to_string(++i), manufacturer->GetName());
    if (deep)
        for (const auto& manufacturer : m_manufacturers) manufacturer->WriteDeviceList(file, true);
}

CDeviceManufacturer* CDeviceDescriptionLibrary::AddManufacturer(const std::string& name, CDeviceDescriptionFile& file,
                                                                std::string* error) {
    if (!CDeviceDescriptionFile::CheckName(name, kManufacturerNameChars, error)) return nullptr;
    file.DeleteSection(kManufacturers);
    CDeviceManufacturer* added = InsertSorted(m_manufacturers, std::make_unique<CDeviceManufacturer>(name));
    if (!added && error) *error = "The manufacturer \"" + name + "\" is there already.";
    // Needed for a duplicate name too, since the old list section is already gone by then.
    WriteManufacturerList(file, false);
    return added;
}

void CDeviceDescriptionLibrary::DeleteManufacturer(CDeviceManufacturer* manufacturer, CDeviceDescriptionFile& file) {
    if (!manufacturer) return;
    file.DeleteSection(kManufacturers);
    std::unique_ptr<CDeviceManufacturer> taken;
    for (auto it = m_manufacturers.begin(); it != m_manufacturers.end(); ++it)
        if ((*it)->GetName() == manufacturer->GetName()) {
            // Moved out before the erase, which would otherwise destroy the manufacturer while the
            // last step still needs its name and devices to find their sections.
            taken = std::move(*it);
            m_manufacturers.erase(it);
            break;
        }
    WriteManufacturerList(file, false);
    if (taken) taken->DeleteManufacturerSections(file, true);
}

}  // namespace KE
