#pragma once
// CDeviceDescription: one described device model: its name, bank-select
// method and flags, display contrast, hardware delay and banks, stored in
// [Device:name] with one Bank%i key per bank.
#include <memory>
#include <string>
#include <vector>

#include "scrivel/devices/BankDescription.h"
#include "scrivel/devices/MidiDeviceDescriptionNode.h"

namespace KE {

class CDeviceDescriptionFile;
class CDeviceManufacturer;
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfigManager;

class CDeviceDescription : public CMidiDeviceDescriptionNode {
    DECLARE_DYNAMIC(CDeviceDescription)
public:
    explicit CDeviceDescription(std::string name);
    // The set-up's device's name, method, flags and delay; no banks.
    explicit CDeviceDescription(const CMidiDevice& device);

    const std::string& GetName() const { return m_name; }
    int GetBankSelectMethod() const { return m_bankSelectMethod; }
    void SetBankSelectMethod(int method) { m_bankSelectMethod = method; }
    bool HasInput() const { return m_hasInput; }
    bool HasOutput() const { return m_hasOutput; }
    bool IsExternal() const { return m_external; }
    int GetContrastPercent() const { return m_contrastPercent; }
    int GetContrastCenter() const { return m_contrastCenter; }
    int GetHardwareDelay() const { return m_hardwareDelay; }
    CDeviceManufacturer* GetManufacturer() const { return m_manufacturer; }
    void SetManufacturer(CDeviceManufacturer* manufacturer) { m_manufacturer = manufacturer; }

    const std::vector<std::unique_ptr<CBankDescription>>& GetBanks() const { return m_banks; }
    CBankDescription* AppendBank(std::unique_ptr<CBankDescription> bank);
    // The first bank of that value, or null.
    CBankDescription* FindBank(int value) const;

    // Reads [Device:name] and the banks it lists; false once the file's entry bound is reached.
    bool ReadDevice(CDeviceDescriptionFile& file, CDeviceManufacturer& manufacturer);
    // Every key of [Device:name]; with deep, every bank's sections too.
    void WriteDevice(CDeviceDescriptionFile& file, bool deep) const;
    // Removes [Device:name]; with deep, every bank's sections too.
    void DeleteDeviceSections(CDeviceDescriptionFile& file, bool deep) const;

    // A description of the set-up's bank (its note-name tables made in the
    // manufacturer), sorted in by name and written.
    // Null, with the reason, when a name cannot be stored or a bank of that
    // name is there already.
    CBankDescription* AddBank(const CMidiBank& bank, CDeviceDescriptionFile& file, bool deep,
                              CDeviceManufacturer& manufacturer, std::string* error);
    // False, with the reason, when the bank's or a program's name cannot be stored.
    static bool CheckBankNames(const CMidiBank& bank, std::string* error);
    // Takes the bank out of the file and destroys it.
    void DeleteBank(CBankDescription* bank, CDeviceDescriptionFile& file);

    // A new device of the set-up, shown unassigned in every configuration,
    // with the banks (and their programs and drum notes) when asked.
    CMidiDevice* ToDevice(CMidiDeviceConfigManager& manager, bool withBanks) const;

    // "Normal", "Ctl 0", "Ctl 32", "Patch 100 to 127", "None".
    static const char* BankSelectName(int method);
    // The method of a name, compared exactly; anything else is 0.
    static int ParseBankSelect(const std::string& text);
    static std::string SectionName(const std::string& device) { return "Device:" + device; }

private:
    std::string m_name;
    int m_bankSelectMethod = 0;
    bool m_hasInput = true;
    bool m_hasOutput = true;
    bool m_external = true;
    int m_contrastPercent = 0;
    int m_contrastCenter = 0;
    int m_hardwareDelay = 0;
    std::vector<std::unique_ptr<CBankDescription>> m_banks;
    CDeviceManufacturer* m_manufacturer = nullptr;
};

}  // namespace KE
