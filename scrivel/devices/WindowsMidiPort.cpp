/*
 * Represents one named port with its stored properties, its open input and output, and its links
 * into the configurations. Opening looks the name up afresh in what the port system reports, and
 * the opened handles last until Close, a reopening or the destructor. Switching between external
 * and internal use first undoes the old arrangement, then finds or makes a device and connects it
 * where a configuration lacks it. An internal device is remembered by name, not by pointer.
 */
#include "scrivel/devices/WindowsMidiPort.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/MidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {

IMPLEMENT_SERIAL(CWindowsMidiPort, CDrawMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

namespace {
// Port records from this schema on carry the saved output volume.
constexpr int kSavedVolumeSchema = 526;
}  // namespace

CWindowsMidiPort::CWindowsMidiPort() = default;

CWindowsMidiPort::~CWindowsMidiPort() { Close(); }

CWindowsMidiPort* CWindowsMidiPort::Create(CListWindowsMidiPort* list, std::string name) {
    auto* port = new CWindowsMidiPort;
    port->m_name = std::move(name);
    if (list) {
        list->Add(port);
        port->SetModified();
    }
    return port;
}

std::string CWindowsMidiPort::NormalisePortName(std::string name) {
    // Only the first bracket of each kind is replaced: "Synth [A] [B]" becomes "Synth (A) [B]".
    if (size_t open = name.find('['); open != std::string::npos) name[open] = '(';
    if (size_t close = name.find(']'); close != std::string::npos) name[close] = ')';
    return name;
}

void CWindowsMidiPort::SetHasInput(bool on) {
    m_hasInput = on;
    SetModified();
}

void CWindowsMidiPort::SetHasOutput(bool on) {
    m_hasOutput = on;
    SetModified();
}

void CWindowsMidiPort::SetExternal(bool external) {
    if (external == m_external) return;
    SetModified();
    CMidiDeviceConfigManager* manager = GetConfigManager();
    // m_external still holds the old kind here. An external port loses its connections in all
    // configurations; an internal one gives up its own device.
    if (m_external) {
        RemoveFromConfigurations();
    } else if (manager) {
        if (CMidiDevice* device = GetInternalDevice(*manager)) device->Delete();
    }
    // This must change before the loop, because GetDeviceInConfig passes the flag on to the device
    // and stores the internal name by it.
    m_external = external;
    if (!manager || !manager->GetConfigs()) return;
    for (CMidiDeviceConfig* config : *manager->GetConfigs()) {
        CMidiDevice* device = GetDeviceInConfig(*config);
        // Filled when the device is made, never again over the user's edits.
        if (!m_external && device && LacksGpoName() && !device->FindBankByNamePrefix("General MIDI"))
            device->GetGeneralMidiBank();
    }
}

void CWindowsMidiPort::SetInternalDeviceName(std::string name) {
    m_internalDeviceName = std::move(name);
    SetModified();
}

CMidiDevice* CWindowsMidiPort::GetInternalDevice(CMidiDeviceConfigManager& manager) const {
    return manager.FindDevice(m_internalDeviceName);
}

void CWindowsMidiPort::SetSavedVolume(std::uint32_t volume) {
    m_savedVolume = volume;
    SetModified();
}

// Input ports are not opened yet: the port system offers outputs only.
bool CWindowsMidiPort::Open(CMidiPortSystem& ports, bool openInput, bool openOutput, bool reopen, bool& showErrors,
                            std::string* message) {
    // When no output is wanted or present, nothing is closed or opened, even with reopen; the
    // result tells whether an output is already open.
    if (!openOutput || !m_hasOutput) return m_output != nullptr;
    if (m_output && !reopen) return true;
    // This drops the input as well, so a caller that needs both sides has to open the input after
    // the output.
    Close();
    std::vector<std::string> names;
    try {
        names = ports.GetOutputPortNames();
    } catch (const CMidiPortError&) {
        // A failed listing is treated like an empty one, so the call returns false without a
        // message.
        names.clear();
    }
    // A port the system no longer reports is not opened, and nothing is said.
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const std::string& name) { return NormalisePortName(name) == m_name; });
    if (found == names.end()) return false;
    m_outputDeviceId = int(found - names.begin());
    try {
        // The port is opened under the system's own spelling, since m_name has its brackets
        // replaced.
        m_output = ports.OpenOutput(*found);
    } catch (const CMidiPortError& e) {
        if (showErrors && message)
            *message = e.IsBusy() ? BusyMessage(m_name)
                                  : "Error opening MIDI output device: " + m_name + ": " + e.what();
        // The flag belongs to the caller and is cleared on failure, so passing the same variable
        // on to further ports yields one message at most.
        showErrors = false;
        return false;
    }
    return m_output != nullptr;
}

bool CWindowsMidiPort::OpenInput(CMidiPortSystem& ports, const MidiInCallback& callback, bool reopen, bool& showErrors,
                                 std::string* message) {
    if (!m_hasInput) return false;
    if (m_input && !reopen) return true;
    // Only the input is released, so an output opened earlier stays open.
    m_input.reset();
    std::vector<SMidiPortInfo> inputs;
    try {
        inputs = ports.GetInputPorts();
    } catch (const CMidiPortError&) {
        inputs.clear();
    }
    auto found = std::find_if(inputs.begin(), inputs.end(),
                              [&](const SMidiPortInfo& info) { return NormalisePortName(info.name) == m_name; });
    if (found == inputs.end()) return false;
    try {
        m_input = ports.OpenInput(found->name, callback);
    } catch (const CMidiPortError& e) {
        // A port with an output has said what is wrong with it there.
        if (showErrors && message && (e.IsBusy() || !m_hasOutput))
            *message = e.IsBusy() ? BusyMessage(m_name)
                                  : "Error opening MIDI input device: " + m_name + ": " + e.what();
        // The flag is cleared even when the text above was held back because the port has an
        // output.
        showErrors = false;
        return false;
    }
    return m_input != nullptr;
}

std::string CWindowsMidiPort::BusyMessage(const std::string& name) {
    return "The MIDI device \"" + name + "\" is in use by another program. Close it there, then try again in " +
           CSettingsStore::ApplicationName() + ".";
}

void CWindowsMidiPort::Close() {
    m_output.reset();
    m_input.reset();
}

// Looks first for a device already connected to this port in any configuration, then for one
// bearing the port's name, and creates one last. Each call marks the set-up modified, even when
// the device already exists.
CMidiDevice* CWindowsMidiPort::GetDeviceInConfig(CMidiDeviceConfig& config) {
    SetModified();
    CMidiDeviceConfigManager* manager = GetConfigManager();
    if (!manager) return nullptr;
    CMidiDevice* device = manager->FindDeviceOfPort(this);
    if (!device) device = manager->FindDevice(m_name);
    if (!device && manager->GetDevices()) device = CMidiDevice::Create(manager->GetDevices(), m_name, true);
    if (!device) return nullptr;
    device->SetExternal(m_external);
    if (!m_external) SetInternalDeviceName(device->GetName());
    // The device's sides are only switched on here, so one that the port lacks is left as it was.
    if (m_hasInput) device->SetHasInput(true);
    if (m_hasOutput) device->SetHasOutput(true);
    CListMidiDeviceConnection* connections = config.GetConnections();
    // A device that already has an input or output connection in this configuration keeps it; the
    // port is connected only when both searches find nothing.
    if (connections && !connections->FindOutputConnectionOfDevice(device) &&
        !connections->FindInputConnectionOfDevice(device))
        connections->Connect(this, device);
    return device;
}

void CWindowsMidiPort::RemoveFromConfigurations() {
    CMidiDeviceConfigManager* manager = GetConfigManager();
    if (!manager || !manager->GetConfigs()) return;
    for (CMidiDeviceConfig* config : *manager->GetConfigs()) {
        CListMidiDeviceConnection* connections = config->GetConnections();
        if (!connections) continue;
        // The loop runs over a copy of the elements because RemoveConnection changes the list
        // itself.
        std::vector<CMidiDeviceConnection*> all = connections->Elements();
        for (CMidiDeviceConnection* c : all)
            if (c->GetPort() == this) connections->RemoveConnection(c);
    }
}

bool CWindowsMidiPort::IsUsedIn(const CMidiDeviceConfig& config) const { return config.IsPortUsed(this, true, true); }

void CWindowsMidiPort::Serialize(CArchive& ar) {
    const int schema = SerializeDrawNodeBase(ar);
    if (schema < 0) return;
    if (ar.IsStoring()) {
        ar << std::uint8_t(m_detected) << std::uint8_t(m_hasInput) << std::uint8_t(m_hasOutput)
           << std::uint8_t(m_external) << std::uint8_t(m_new) << std::uint8_t(m_hasInternalDevice);
        ar << m_name << m_internalDeviceName << std::uint32_t(m_savedVolume);
        return;
    }
    // The reads must follow the order of the writes above, as the record carries no field names.
    m_detected = ar.ReadByte() != 0;
    m_hasInput = ar.ReadByte() != 0;
    m_hasOutput = ar.ReadByte() != 0;
    m_external = ar.ReadByte() != 0;
    m_new = ar.ReadByte() != 0;
    m_hasInternalDevice = ar.ReadByte() != 0;
    m_name = ar.ReadString();
    m_internalDeviceName = ar.ReadString();
    // Records older than this schema end before the volume; reading it regardless would consume
    // bytes of whatever follows, so 0 is used.
    m_savedVolume = schema >= kSavedVolumeSchema ? ar.ReadDWord() : 0;
}

}  // namespace KE
