#pragma once
// CMidiConfigReport: the whole MIDI set-up written out as plain text lines
// for diagnosis: ports, configurations with their connections, devices with
// their banks, programs and drum maps. Each line goes to the sink alone,
// without a line end; a line of one space separates blocks.
#include <functional>
#include <string>

namespace KE {

class CListMidiDevice;
class CListMidiDeviceConfig;
class CListWindowsMidiPort;
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;

class CMidiConfigReport {
public:
    using Sink = std::function<void(const std::string&)>;

    static void Report(CMidiDeviceConfigManager& manager, const Sink& line);
    static void ReportPorts(const CListWindowsMidiPort* ports, const Sink& line);
    static void ReportConfigs(const CListMidiDeviceConfig* configs, const Sink& line);
    static void ReportConfig(const CMidiDeviceConfig& config, const Sink& line);
    static void ReportDevices(const CListMidiDevice* devices, const Sink& line);
    static void ReportDevice(const CMidiDevice& device, const Sink& line);
    static void ReportBank(const CMidiBank& bank, const Sink& line);
    // The report's name of a bank-select method; "???" for an unknown code.
    static const char* BankSelectName(int method);
};

}  // namespace KE
