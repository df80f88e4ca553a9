/*
 * Moves a device model between the set-up's live device, this description and its [Device:name]
 * section, and edits the bank list in step with the file. Numbered Bank keys are read until the
 * first gap, so an edit deletes the old section, changes the list and writes everything again. The
 * deep flag extends deleting and writing to the sections of the banks; without it only the
 * device's own section is touched.
 */
#include "scrivel/devices/DeviceDescription.h"

#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceManufacturer.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"

namespace KE {

IMPLEMENT_DYNAMIC(CDeviceDescription, CMidiDeviceDescriptionNode)

namespace {
// The index is the method value used by BankSelectName and ParseBankSelect, so the order must not
// change. The text is what files hold.
constexpr const char* kBankSelectNames[] = {"Normal", "Ctl 0", "Ctl 32", "Patch 100 to 127", "None"};
// What the reader takes of a value.
constexpr size_t kBankSelectChars = 18;
// Covers the whole "value,name" text, so the room for a name shrinks with the digits of its
// number; see CheckBankNames.
constexpr size_t kBankValueChars = 36;
}  // namespace

CDeviceDescription::CDeviceDescription(std::string name) : m_name(std::move(name)) {}

CDeviceDescription::CDeviceDescription(const CMidiDevice& device)
    : m_name(device.GetName()),
      m_bankSelectMethod(device.GetBankSelectMethod()),
      m_hasInput(device.HasInput()),
      m_hasOutput(device.HasOutput()),
      m_external(device.IsExternal()),
      // The set-up has no contrast settings: a description of it carries the reader's defaults.
      m_contrastPercent(100),
      m_contrastCenter(64),
      m_hardwareDelay(device.GetHardwareDelay()) {}

const char* CDeviceDescription::BankSelectName(int method) {
    // An unknown method is written as "Normal" and therefore reads back as 0.
    return method >= 0 && method < 5 ? kBankSelectNames[method] : kBankSelectNames[0];
}

int CDeviceDescription::ParseBankSelect(const std::string& text) {
    for (int method = 0; method < 5; ++method)
        if (text == kBankSelectNames[method]) return method;
    return 0;
}

CBankDescription* CDeviceDescription::AppendBank(std::unique_ptr<CBankDescription> bank) {
    return m_banks.emplace_back(std::move(bank)).get();
}

CBankDescription* CDeviceDescription::FindBank(int value) const {
    for (const auto& bank : m_banks)
        if (bank->GetValue() == value) return bank.get();
    return nullptr;
}

bool CDeviceDescription::ReadDevice(CDeviceDescriptionFile& file, CDeviceManufacturer& manufacturer) {
    const std::string section = SectionName(m_name);
    // OutputDevice wins over InOut, and InOut over the default of 1. A file with only InOut=0
    // gives a device without output, while its input is still on. WriteDevice writes OutputDevice
    // and not InOut.
    m_hasOutput = file.GetInt(section, "OutputDevice", file.GetInt(section, "InOut", 1)) != 0;
    m_hasInput = file.GetInt(section, "InputDevice", 1) != 0;
    m_external = file.GetInt(section, "ExternalDevice", 1) != 0;
    m_hardwareDelay = file.GetInt(section, "HardwareDelayMsec", 0);
    m_bankSelectMethod = ParseBankSelect(file.GetString(section, "BankSelect", "Normal", kBankSelectChars));
    m_contrastPercent = file.GetInt(section, "ContrastPercent", 100);
    m_contrastCenter = file.GetInt(section, "ContrastCenter", 64);
    for (int i = 1;; ++i) {
        const std::string value = file.GetString(section, "Bank" + std::to_string(i), "?", kBankValueChars);
        if (value.starts_with('?')) return true;
        int number = 0;
        std::string name;
        CDeviceDescriptionFile::SplitNumberedValue(value, number, name);
        if (!file.TakeEntry()) return false;
        // The bank joins the list before its programs are read, so a bank cut short by the entry
        // budget stays with what it has. Banks are appended without clearing the list first: a
        // second call on the same description would add them again.
        if (!AppendBank(std::make_unique<CBankDescription>(name, number))->ReadPrograms(m_name, file, manufacturer))
            return false;
    }
}

void CDeviceDescription::WriteDevice(CDeviceDescriptionFile& file, bool deep) const {
    const std::string section = SectionName(m_name);
    file.WriteInt(section, "InputDevice", m_hasInput ? 1 : 0);
    file.WriteInt(section, "OutputDevice", m_hasOutput ? 1 : 0);
    file.WriteInt(section, "ExternalDevice", m_external ? 1 : 0);
    file.WriteInt(section, "HardwareDelayMsec", m_hardwareDelay);
    file.WriteString(section, "BankSelect", BankSelectName(m_bankSelectMethod));
    file.WriteInt(section, "ContrastPercent", m_contrastPercent);
    file.WriteInt(section, "ContrastCenter", m_contrastCenter);
    // Keys are overwritten or added here, never removed. After the list has shrunk, the caller
    // must have deleted the section first, or the last old Bank keys would be read as banks again.
    int i = 0;
    for (const auto& bank : m_banks)
        file.WriteString(section, "Bank" + std::to_string(++i),
                         std::to_string(bank->GetValue()) + "," + bank->GetName());
    if (deep)
        for (const auto& bank : m_banks) bank->WriteBank(m_name, file);
}

void CDeviceDescription::DeleteDeviceSections(CDeviceDescriptionFile& file, bool deep) const {
    file.DeleteSection(SectionName(m_name));
    if (deep)
        for (const auto& bank : m_banks) bank->DeleteBankSections(m_name, file);
}

bool CDeviceDescription::CheckBankNames(const CMidiBank& bank, std::string* error) {
    // A bank's "value,name" and a program's "number,name" must read back whole.
    if (!CDeviceDescriptionFile::CheckName(bank.GetName(), kBankValueChars - std::to_string(bank.GetValue()).size() - 1,
                                           error))
        return false;
    for (const CMidiProgram* program : *bank.GetPrograms())
        if (!CDeviceDescriptionFile::CheckName(
                program->GetName(), kBankValueChars - std::to_string(program->GetNumber()).size() - 1, error))
            return false;
    return true;
}

CBankDescription* CDeviceDescription::AddBank(const CMidiBank& bank, CDeviceDescriptionFile& file, bool deep,
                                              CDeviceManufacturer& manufacturer, std::string* error) {
    // Names are checked before anything is deleted, so a refused name leaves the file as it was.
    if (!CheckBankNames(bank, error)) return nullptr;
    auto description = std::make_unique<CBankDescription>(bank, manufacturer);
    DeleteDeviceSections(file, deep);
    // A null result means the name is taken. The code still goes on to WriteDevice, because the
    // sections were deleted above and the unchanged list has to be put back.
    CBankDescription* added = InsertSorted(m_banks, std::move(description));
    if (!added && error) *error = "The device \"" + m_name + "\" has a bank named \"" + bank.GetName() + "\" already.";
    WriteDevice(file, deep);
    return added;
}

void CDeviceDescription::DeleteBank(CBankDescription* bank, CDeviceDescriptionFile& file) {
    if (!bank) return;
    DeleteDeviceSections(file, false);
    // The name decides, not the pointer: a bank belonging to another description of the same
    // device selects this one's bank of that name. Without a match nothing is taken and the
    // section is merely rewritten.
    for (const auto& candidate : m_banks)
        if (candidate->GetName() == bank->GetName()) {
            bank = candidate.get();
            break;
        }
    std::unique_ptr<CBankDescription> taken;
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it)
        if (it->get() == bank) {
            // Held here because its name and programs are still needed to delete its sections
            // after it has left the list. WriteDevice then renumbers the rest: with the second of
            // three banks gone, the third becomes Bank2.
            taken = std::move(*it);
            m_banks.erase(it);
            break;
        }
    WriteDevice(file, false);
    if (taken) taken->DeleteBankSections(m_name, file);
}

CMidiDevice* CDeviceDescription::ToDevice(CMidiDeviceConfigManager& manager, bool withBanks) const {
    // The contrast settings are not passed on, as the set-up's device has none.
    CMidiDevice* device = CMidiDevice::Create(manager.GetDevices(), m_name, true);
    device->SetHasInput(m_hasInput);
    device->SetHasOutput(m_hasOutput);
    device->SetExternal(m_external);
    device->SetHardwareDelay(m_hardwareDelay);
    device->SetBankSelectMethod(m_bankSelectMethod);
    if (withBanks)
        for (const auto& bank : m_banks) bank->ToBank(*device, true);
    return device;
}

}  // namespace KE
