/*
 * Holds one MIDI set-up: the connections that pair ports with devices, plus the default, metronome
 * and play-along devices chosen from them. Editing methods change the connection list, while
 * OpenPorts opens the ports, rebinds the devices and checks the default. A device carries two
 * run-time pointers set from here, its output connection (BindDevices) and its open port
 * (GetOutputPortOfDevice). BindDevices clears both on every device of the manager, so the port
 * pointer has to be fetched again before anything is sent. Connections are owned here; devices and
 * ports are merely referred to, so ForgetDevice has to run before a device goes away.
 */
#include "scrivel/devices/MidiDeviceConfig.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "platform/midi/MidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiDeviceConfig, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

namespace {
// Configuration records before this schema hold two port lists after the name.
constexpr int kNoPortListsSchema = 498;
// One past the last channel index (0..15): the play-along channel is then picked when playback is
// prepared.
constexpr int kAutomaticChannel = 16;
}  // namespace

// A configuration deleted alone (its parent set) leaves its devices bound
// to nothing; a whole tree being destroyed has no devices left to tell.
CMidiDeviceConfig::~CMidiDeviceConfig() {
    // A device may already be bound through another configuration, so its pointers are cleared
    // just where they still name one of these connections. This must precede the destruction of
    // the list.
    if (GetParent() && m_connections)
        for (CMidiDeviceConnection* c : *m_connections)
            if (CMidiDevice* device = c->GetDevice(); device && device->GetOutputConnection() == c) {
                device->SetOutputConnection(nullptr);
                device->SetOutputPort(nullptr);
            }
    DestroyOwned(m_connections);
    // Lists from an old record that nobody fetched with TakeDiscardedPortLists still belong to
    // this object.
    for (CListWindowsMidiPort* list : m_discardedPortLists) DestroyOwned(list);
}

// The configuration joins its list before devices are added and bound, as both steps start from
// GetConfigManager; without a manager the first adds nothing and the second resets no device. With
// a null list the caller keeps the new object.
CMidiDeviceConfig* CMidiDeviceConfig::Create(CListMidiDeviceConfig* list, std::string name, bool addUnassigned) {
    auto* config = new CMidiDeviceConfig;
    config->m_name = std::move(name);
    config->m_connections = new CListMidiDeviceConnection;
    config->m_connections->SetParentNode(config);
    if (list) list->Add(config);
    if (addUnassigned) config->AddUnassignedDevices();
    // Binding resets the run-time state of every device of the manager, so creating a
    // configuration also detaches devices bound through another one.
    config->BindDevices();
    return config;
}

// The copy goes into the same list as the original, which must therefore be in one. Names, ports
// system and connections are carried over; default, metronome and play-along settings start fresh.
CMidiDeviceConfig* CMidiDeviceConfig::CopyAs(std::string name) const {
    auto* list = dynamic_cast<CListMidiDeviceConfig*>(GetParent());
    if (!list) KE_INTERNAL_ERROR();
    CMidiDeviceConfig* copy = Create(list, std::move(name), false);
    copy->m_ports = m_ports;
    // Connections to a port that is not detected are left out, while those without a port stay, so
    // unassigned devices remain visible in the copy.
    for (const CMidiDeviceConnection* c : *m_connections)
        if (!c->GetPort() || c->GetPort()->IsDetected()) CMidiDeviceConnection::CreateCopy(*c, copy->m_connections);
    copy->SetModified();
    return copy;
}

// The object must be on the heap and must not be touched by the caller afterwards.
void CMidiDeviceConfig::Delete() {
    SetModified();
    CMidiDeviceConfigManager* manager = GetConfigManager();
    const bool wasCurrent = manager && manager->GetCurrentConfig() == this;
    // The manager lets go of the configuration before it is destroyed, so it does not hold a
    // dangling current one.
    if (wasCurrent) manager->SetCurrentConfig(nullptr);
    delete this;
    // After the delete no member may be used; the two locals were taken beforehand for this step.
    if (wasCurrent && manager->GetConfigs()) manager->SetCurrentConfig(manager->GetConfigs()->GetFirst());
}

void CMidiDeviceConfig::SetName(std::string name) {
    m_name = std::move(name);
    SetModified();
}

// ---- fitting the detected ports

void CMidiDeviceConfig::CompareWith(const CMidiDeviceConfig& other, int& undetected, int& missingInOther,
                                    int& missingHere, int& fourth) const {
    // Counts go by connection, not by port. If this side connects A (undetected), B and B, and the
    // other connects B and C, the results are undetected 1, missingInOther 1 and missingHere 1.
    // The fourth count stays 0.
    undetected = missingInOther = missingHere = fourth = 0;
    // A configuration without a connection list connects nothing, so each port of the opposite
    // side counts as missing there.
    auto connects = [](const CMidiDeviceConfig& config, const CWindowsMidiPort* port) {
        return config.m_connections &&
               std::any_of(config.m_connections->begin(), config.m_connections->end(),
                           [&](const CMidiDeviceConnection* c) { return c->GetPort() == port; });
    };
    if (m_connections)
        for (const CMidiDeviceConnection* c : *m_connections) {
            // An unassigned device has no port and takes no part in the comparison.
            if (!c->GetPort()) continue;
            if (!c->GetPort()->IsDetected()) ++undetected;
            if (!connects(other, c->GetPort())) ++missingInOther;
        }
    if (other.m_connections)
        for (const CMidiDeviceConnection* c : *other.m_connections)
            if (c->GetPort() && !connects(*this, c->GetPort())) ++missingHere;
}

// ---- editing

void CMidiDeviceConfig::AddUnassignedDevices() {
    // The modified mark is set even when no device turns out to need adding.
    SetModified();
    CMidiDeviceConfigManager* manager = GetConfigManager();
    if (!manager || !manager->GetDevices()) return;
    for (CMidiDevice* device : *manager->GetDevices()) {
        // An internal device gets its connection together with its port, in AddPort; just external
        // ones are shown unassigned, as a connection with a null port.
        if (!device->IsExternal()) continue;
        if (!m_connections->FindOutputConnectionOfDevice(device) && !m_connections->FindInputConnectionOfDevice(device))
            m_connections->Connect(nullptr, device);
    }
}

// Connects an internal port to its own device. The result is null when there is nothing to add,
// when the port is external or when no device is found; an existing output connection is returned
// instead of a second one.
CMidiDeviceConnection* CMidiDeviceConfig::AddPort(CWindowsMidiPort* port, bool add) {
    SetModified();
    if (!add || !port || port->IsExternal()) return nullptr;
    CMidiDeviceConfigManager* manager = GetConfigManager();
    CMidiDevice* device = manager ? port->GetInternalDevice(*manager) : nullptr;
    if (!device) return nullptr;
    // GetGeneralMidiBank refills a bank that is already there, so it is called just for a device
    // that has none; otherwise edited programs would be overwritten.
    if (port->LacksGpoName() && !device->FindBankByNamePrefix("General MIDI")) device->GetGeneralMidiBank();
    if (CMidiDeviceConnection* c = m_connections->FindOutputConnectionOfDevice(device)) return c;
    return m_connections->Connect(port, device);
}

void CMidiDeviceConfig::RemovePort(CWindowsMidiPort* port) {
    SetModified();
    // A copy of the list is walked because RemoveConnection changes the original during the loop.
    std::vector<CMidiDeviceConnection*> connections = m_connections->Elements();
    for (CMidiDeviceConnection* c : connections) {
        if (c->GetPort() != port) continue;
        // A detected port keeps its connection with both directions switched off; an undetected
        // one loses it entirely.
        if (port->IsDetected())
            c->SetUse(false, false);
        else
            m_connections->RemoveConnection(c);
    }
}

void CMidiDeviceConfig::DisconnectExternalDevice(CMidiDeviceConnection* connection) {
    // The device is read first, since the connection must not be used once it has been removed.
    CMidiDevice* device = connection ? connection->GetDevice() : nullptr;
    if (!device || !device->IsExternal() || !m_connections->Contains(connection)) return;
    SetModified();
    m_connections->RemoveConnection(connection);
    const bool elsewhere = std::any_of(m_connections->begin(), m_connections->end(),
                                       [&](const CMidiDeviceConnection* c) { return c->GetDevice() == device; });
    // An external device stays listed: with ports A and B, removing A leaves B and adds nothing;
    // removing B as well leaves one unassigned connection.
    if (!elsewhere) m_connections->Connect(nullptr, device);
    // The metronome moves to the default device with default channel, pitches and loudness, and
    // sounds through MIDI notes again rather than the beep.
    if (m_metronomeDevice == device) {
        SetMetronomeDefaults(GetDefaultOutputDevice());
        m_metronomeBeep = false;
    }
}

// Takes every trace of the device out of this configuration. No replacement is chosen here:
// GetDefaultOutputDevice picks a new default, and with it a metronome device, when next asked.
void CMidiDeviceConfig::ForgetDevice(CMidiDevice* device) {
    std::vector<CMidiDeviceConnection*> connections = m_connections ? m_connections->Elements()
                                                                    : std::vector<CMidiDeviceConnection*>{};
    for (CMidiDeviceConnection* c : connections)
        if (c->GetDevice() == device) m_connections->RemoveConnection(c);
    // What the configuration names the device by must not outlive it.
    if (m_default == device) m_default = nullptr;
    if (m_metronomeDevice == device) m_metronomeDevice = nullptr;
    if (m_playAlongDevice == device) m_playAlongDevice = nullptr;
}

// ---- ports and devices at run time

void CMidiDeviceConfig::BindDevices() {
    // Works in two passes: every device is first reset, then the connections are applied. A device
    // without a connection here thus ends up unbound instead of keeping a pointer into another
    // configuration.
    SetModified();
    CMidiDeviceConfigManager* manager = GetConfigManager();
    if (manager && manager->GetDevices())
        for (CMidiDevice* device : *manager->GetDevices()) {
            device->SetOutputConnection(nullptr);
            device->SetOutputPort(nullptr);
            // The false argument drops the play-along reservation too, so PreparePlayAlong has to
            // claim its channel again afterwards.
            device->ResetChannelStates(false);
            // With the last banks forgotten, the next program change sends its bank select again.
            device->ForgetLastBanks();
        }
    if (!m_connections) return;
    // When several connections of one device lead to a port with output, the last one in the list
    // wins.
    for (CMidiDeviceConnection* c : *m_connections)
        if (c->GetPort() && c->GetPort()->HasOutput() && c->GetDevice()) c->GetDevice()->SetOutputConnection(c);
}

// Besides opening ports, this removes each connection without a port, so unassigned devices leave
// the list here.
void CMidiDeviceConfig::OpenPorts(bool openInputs, CMidiPortSystem* ports) {
    if (!m_connections) return;
    // Kept for OpenOutputPort, which may have to open a port later. With null, no port is opened,
    // but the list is still cleaned and the devices are bound.
    m_ports = ports;
    std::vector<CMidiDeviceConnection*> connections = m_connections->Elements();
    for (CMidiDeviceConnection* c : connections) {
        CWindowsMidiPort* port = c->GetPort();
        if (!port) {
            m_connections->RemoveConnection(c);
            continue;
        }
        bool showErrors = false;
        // An output that is already open is left alone. The results are not looked at, so one
        // failing port does not keep the others from being tried; OpenOutputPort tries again and
        // reports.
        if (ports && c->IsOutputUsable() && !port->GetOutputPort()) port->Open(*ports, false, true, true, showErrors);
        if (ports && openInputs && c->IsInputUsable()) port->Open(*ports, true, false, false, showErrors);
    }
    // Binding clears the devices' port pointers, so it comes before the default check, which can
    // set them again while looking for a device that opens.
    BindDevices();
    ValidateDefaultOutputDevice();
}

void CMidiDeviceConfig::CloseAllPorts() {
    if (!m_connections) return;
    for (CMidiDeviceConnection* c : *m_connections) {
        // The comparison needs the port's open output, so it is made before ClosePort; a device
        // that holds another port keeps it.
        if (CMidiDevice* device = c->GetDevice();
            device && c->GetPort() && device->GetOutputPort() == c->GetPort()->GetOutputPort())
            device->SetOutputPort(nullptr);
        c->ClosePort();
    }
}

void CMidiDeviceConfig::ClearActivity() {
    if (m_connections)
        for (CMidiDeviceConnection* c : *m_connections) c->ClearActivity();
}

// Besides returning the port, this stores it in the device, also when it is null. That is how a
// device gets its port back after BindDevices.
CMidiOutPort* CMidiDeviceConfig::GetOutputPortOfDevice(CMidiDevice& device) {
    CMidiDeviceConnection* c = m_connections ? m_connections->FindOutputConnectionOfDevice(&device) : nullptr;
    if (!c) return nullptr;
    CMidiOutPort* port = c->GetPort()->GetOutputPort();
    device.SetOutputPort(port);
    return port;
}

// Returns null when the device has no output connection, but raises a MIDI port error when there
// is one and its port cannot be opened. Callers that can go on without the port catch
// COndrelException.
CMidiOutPort* CMidiDeviceConfig::OpenOutputPort(CMidiDevice& device) {
    CMidiDeviceConnection* c = m_connections ? m_connections->FindOutputConnectionOfDevice(&device) : nullptr;
    if (!c) return nullptr;
    CWindowsMidiPort* port = c->GetPort();
    if (!port->GetOutputPort()) {
        const std::string cannot = "Error opening MIDI output device: " + port->GetName();
        // Without a port system from OpenPorts, just a port that is already open can be used.
        if (!m_ports) RaiseEngineError(kMidiPortError, cannot + ": no MIDI output");
        bool showErrors = true;
        std::string message;
        // The text supplied by Open is preferred; the general one with the port's name is the
        // fallback.
        if (!port->Open(*m_ports, false, true, false, showErrors, &message))
            RaiseEngineError(kMidiPortError, message.empty() ? cannot : message);
    }
    return GetOutputPortOfDevice(device);
}

// Null covers both a device without an input connection and a connected port that has no input.
CWindowsMidiPort* CMidiDeviceConfig::FindInputPortOfDevice(const CMidiDevice* device) const {
    CMidiDeviceConnection* c = m_connections ? m_connections->FindInputConnectionOfDevice(device) : nullptr;
    return c && c->GetPort()->HasInput() ? c->GetPort() : nullptr;
}

CWindowsMidiPort* CMidiDeviceConfig::FindOutputPortOfDevice(const CMidiDevice* device) const {
    CMidiDeviceConnection* c = m_connections ? m_connections->FindOutputConnectionOfDevice(device) : nullptr;
    return c && c->GetPort()->HasOutput() ? c->GetPort() : nullptr;
}

// The first usable connection with that port name decides, even if others share the name.
CMidiDevice* CMidiDeviceConfig::FindDeviceByOutputPortName(const std::string& name) const {
    if (m_connections)
        for (CMidiDeviceConnection* c : *m_connections)
            if (c->IsOutputUsable() && c->GetPort()->GetName() == name) return c->GetDevice();
    return nullptr;
}

CMidiDevice* CMidiDeviceConfig::FindDevice(const std::string& name) const {
    if (m_connections)
        for (CMidiDeviceConnection* c : *m_connections)
            if (c->GetDevice() && c->GetDevice()->GetName() == name) return c->GetDevice();
    return nullptr;
}

// With requireOutput, the same connection must both belong to the device and pass output; two
// connections that each meet one condition do not count.
bool CMidiDeviceConfig::HasConnectionOfDevice(const CMidiDevice* device, bool requireOutput) const {
    if (!m_connections) return false;
    return std::any_of(m_connections->begin(), m_connections->end(), [&](const CMidiDeviceConnection* c) {
        return c->GetDevice() == device && (!requireOutput || c->IsOutputUsable());
    });
}

bool CMidiDeviceConfig::IsPortUsed(const CWindowsMidiPort* port, bool input, bool output) const {
    if (!m_connections || !port) return false;
    return std::any_of(m_connections->begin(), m_connections->end(), [&](const CMidiDeviceConnection* c) {
        return c->GetPort() == port && ((input && c->IsInputUsable()) || (output && c->IsOutputUsable()));
    });
}

// The flags come from the device's output connection, so the pointer should not be kept across
// edits of the connection list. Null means there is no such connection.
const std::array<bool, 16>* CMidiDeviceConfig::GetChannelFlags(const CMidiDevice* device) const {
    CMidiDeviceConnection* c = m_connections ? m_connections->FindOutputConnectionOfDevice(device) : nullptr;
    return c ? &c->GetChannelFlags() : nullptr;
}

// The result 0 means either that channel index 0 is enabled or that nothing is enabled or
// connected.
int CMidiDeviceConfig::GetFirstEnabledChannel(const CMidiDevice* device) const {
    if (const std::array<bool, 16>* flags = GetChannelFlags(device))
        for (int c = 0; c < 16; ++c)
            if ((*flags)[size_t(c)]) return c;
    return 0;
}

// ---- default output device

// The Windows MIDI mapper's choice has no counterpart here: the default
// comes from the connections.
CMidiDevice* CMidiDeviceConfig::GetDefaultOutputDevice() {
    // The choice is made on first need and may open ports. While nothing opens, the default stays
    // null and each call searches again.
    if (!m_default) m_default = ChooseDefaultOutputDevice(nullptr);
    // Setting the metronome defaults marks the configuration as modified, so this getter can do so
    // too.
    if (!m_metronomeDevice && m_default) SetMetronomeDefaults(m_default);
    return m_default;
}

// A metronome that followed the former default moves along and keeps its channel and pitches; one
// on a third device stays where it is.
void CMidiDeviceConfig::SetDefaultOutputDevice(CMidiDevice* device) {
    SetModified();
    CMidiDevice* previous = m_default;
    m_default = device;
    // An unset metronome has no channel or pitches yet: it starts from the
    // defaults, or its clicks go out as silent notes on channel 1.
    if (!m_metronomeDevice)
        SetMetronomeDefaults(device);
    else if (m_metronomeDevice == previous)
        m_metronomeDevice = device;
    // The former default takes policy 2, which governs its staves from now on. Setting the same
    // device again, or the first default ever, changes no policy.
    if (previous && previous != device) previous->SetReassignPolicy(2);
}

// Prefers the first internal device whose port is open or can be opened; the first such external
// device is the fallback. With external A before internal B, both open, B is returned.
CMidiDevice* CMidiDeviceConfig::ChooseDefaultOutputDevice(const CMidiDevice* except) {
    if (!m_connections) return nullptr;
    CMidiDevice* external = nullptr;
    for (CMidiDeviceConnection* c : *m_connections) {
        CMidiDevice* device = c->GetDevice();
        if (!c->IsOutputUsable() || !device || device == except) continue;
        bool open = false;
        try {
            // Before OpenPorts has supplied a port system, the search settles for ports already
            // open, since OpenOutputPort would raise an error for a closed one.
            open = (m_ports ? OpenOutputPort(*device) : GetOutputPortOfDevice(*device)) != nullptr;
        } catch (const COndrelException&) {
            // A port that fails to open just rules its device out; the search goes on with the
            // next connection.
            open = false;
        }
        if (!open) continue;
        if (!device->IsExternal()) return device;
        if (!external) external = device;
    }
    return external;
}

void CMidiDeviceConfig::ValidateDefaultOutputDevice() {
    // A default that still has a usable output is kept, even if its port is not open at the
    // moment.
    if (m_default && HasConnectionOfDevice(m_default, true)) return;
    // The old default is excluded, as it has just been found without a usable output. The result
    // may be null.
    m_default = ChooseDefaultOutputDevice(m_default);
}

// ---- metronome

void CMidiDeviceConfig::SetMetronomeUsesBeep(bool on) {
    m_metronomeBeep = on;
    SetModified();
}

void CMidiDeviceConfig::SetMetronome(CMidiDevice* device, int channel, int downPitch, int primaryPitch,
                                     int secondaryPitch, int downLoudness, int primaryLoudness, int secondaryLoudness,
                                     int length) {
    m_metronomeDevice = device;
    m_metronomeChannel = channel;
    m_downBeatPitch = downPitch;
    m_primaryBeatPitch = primaryPitch;
    m_secondaryBeatPitch = secondaryPitch;
    m_downBeatLoudness = downLoudness;
    m_primaryBeatLoudness = primaryLoudness;
    m_secondaryBeatLoudness = secondaryLoudness;
    m_metronomeLength = length;
    SetModified();
}

// Channel index 9 is channel 10, the General MIDI percussion channel. The beep setting is not
// touched here.
void CMidiDeviceConfig::SetMetronomeDefaults(CMidiDevice* device) {
    SetMetronome(device, 9, 76, 37, 44, 108, 76, 76, 10);
}

// ---- play-along echo

void CMidiDeviceConfig::SetPlayAlong(CMidiDevice* device, int channel, int bank, int program, bool drum) {
    SetModified();
    const bool real = channel >= 0 && channel < 16;
    // The old channel is released before the new one is claimed; for the same device and channel,
    // the reverse order would free the new reservation.
    if (m_playAlongDevice && m_playAlongChannel >= 0 && m_playAlongChannel < 16 && real)
        m_playAlongDevice->ReleaseChannel(m_playAlongChannel);
    // The null owner shows that no track holds the channel; the play-along state keeps it from
    // counting as free.
    if (device && real) device->SetChannelOwner(nullptr, channel, kChannelPlayAlong);
    m_playAlongDevice = device;
    m_playAlongChannel = channel;
    m_playAlongBank = bank;
    m_playAlongProgram = program;
    m_playAlongDrum = drum;
}

void CMidiDeviceConfig::ClearPlayAlong() {
    if (m_playAlongDevice) m_playAlongDevice->ReleaseChannel(m_playAlongChannel);
    SetModified();
    m_playAlongDevice = nullptr;
    m_playAlongChannel = 0;
    m_playAlongBank = 0;
    m_playAlongProgram = 0;
}

// Meant for the start of playback: the steps rely on each other, as binding wipes reservations,
// port pointers and last banks, and the rest restores what play-along needs.
bool CMidiDeviceConfig::PreparePlayAlong(bool skip) {
    BindDevices();
    // Cleared first, so that an early return leaves no port from the previous run.
    m_preparedPlayAlongPort = nullptr;
    if (skip || !m_playAlongDevice) return true;
    int channel = m_playAlongChannel;
    if (channel == kAutomaticChannel) {
        bool found = false;
        // The search depends on the output connection that BindDevices has just set. The found
        // flag is not used: without a free channel, the first fitting one is taken.
        channel = m_playAlongDevice->FindFreeChannel(m_playAlongDrum, found);
    }
    if (channel < 0 || channel >= 16) return true;
    m_playAlongDevice->SetChannelOwner(nullptr, channel, kChannelPlayAlong);
    // The port must be fetched before sending, because it also puts the pointer back into the
    // device. Without an open port the channel stays reserved, but nothing is sent.
    if (CMidiOutPort* port = GetOutputPortOfDevice(*m_playAlongDevice)) {
        m_playAlongDevice->SendBankAndProgram(m_playAlongBank, m_playAlongProgram, channel);
        m_preparedPlayAlongPort = port;
        m_preparedPlayAlongChannel = channel;
    }
    return true;
}

// One usable input connection whose device echoes is enough, even if other devices on the same
// port do not.
bool CMidiDeviceConfig::IsInputEchoed(const std::string& portName) const {
    if (m_connections)
        for (CMidiDeviceConnection* c : *m_connections)
            if (c->IsInputUsable() && c->GetPort()->GetName() == portName && c->GetDevice() &&
                c->GetDevice()->GetEcho())
                return true;
    return false;
}

// ---- COutputDeviceConfig

// A track keeps its device only where a connection passes its output.
COutputDevice* CMidiDeviceConfig::FindOutputDevice(const std::string& name, bool usableOnly) {
    CMidiDevice* device = FindDevice(name);
    // Just the first device of that name is considered; if its output is unusable, a second one
    // with the same name is not tried.
    if (device && usableOnly && !HasConnectionOfDevice(device, true)) return nullptr;
    return device;
}

// Turns the error raised by OpenOutputPort into false, for callers that know just the general
// output device interface. A device of another kind also gives false.
bool CMidiDeviceConfig::OpenOutputPortOfDevice(COutputDevice& device) {
    auto* midi = dynamic_cast<CMidiDevice*>(&device);
    if (!midi || !HasConnectionOfDevice(midi, true)) return false;
    try {
        return OpenOutputPort(*midi) != nullptr;
    } catch (const COndrelException&) {
        return false;
    }
}

// ---- node

void CMidiDeviceConfig::ClearSelection(bool clearRectangles) {
    CMidiConfigNode::ClearSelection(clearRectangles);
    if (m_connections) m_connections->ClearSelection(clearRectangles);
}

CMidiConfigNode* CMidiDeviceConfig::HitTest(CPoint point, CMidiDeviceConfig* config) {
    return m_connections ? m_connections->HitTest(point, config) : nullptr;
}

// Both branches must keep the same order and field widths: pitch and loudness alternate as single
// bytes, channels and length take 16 bits. A field added to one has to be added to the other, with
// a schema check for older records.
void CMidiDeviceConfig::Serialize(CArchive& ar) {
    const int schema = SerializeNodeBase(ar);
    if (schema < 0) return;
    if (ar.IsStoring()) {
        ar << m_name;
        ar.WriteObject(m_connections);
        ar.WriteObject(m_default);
        ar.WriteObject(m_metronomeDevice);
        ar << std::int16_t(m_metronomeChannel) << std::uint8_t(m_downBeatPitch) << std::uint8_t(m_downBeatLoudness)
           << std::uint8_t(m_primaryBeatPitch) << std::uint8_t(m_primaryBeatLoudness)
           << std::uint8_t(m_secondaryBeatPitch) << std::uint8_t(m_secondaryBeatLoudness)
           << std::int16_t(m_metronomeLength) << std::uint8_t(m_metronomeBeep);
        ar.WriteObject(m_playAlongDevice);
        ar << std::int16_t(m_playAlongChannel) << std::int16_t(m_playAlongBank) << std::int16_t(m_playAlongProgram)
           << std::uint8_t(m_playAlongDrum);
        return;
    }
    m_name = ar.ReadString();
    // A record of schema 497 has two port lists here and one of 498 has none. The lists must be
    // read even though they are not used, or all later fields would be misread.
    if (schema < kNoPortListsSchema)
        for (int i = 0; i < 2; ++i)
            if (auto* list = ar.ReadObjectAs<CListWindowsMidiPort>()) m_discardedPortLists.push_back(list);
    m_connections = ar.ReadObjectAs<CListMidiDeviceConnection>();
    m_default = ar.ReadObjectAs<CMidiDevice>();
    m_metronomeDevice = ar.ReadObjectAs<CMidiDevice>();
    m_metronomeChannel = ar.ReadShort();
    m_downBeatPitch = ar.ReadByte();
    m_downBeatLoudness = ar.ReadByte();
    m_primaryBeatPitch = ar.ReadByte();
    m_primaryBeatLoudness = ar.ReadByte();
    m_secondaryBeatPitch = ar.ReadByte();
    m_secondaryBeatLoudness = ar.ReadByte();
    m_metronomeLength = ar.ReadShort();
    m_metronomeBeep = ar.ReadByte() != 0;
    m_playAlongDevice = ar.ReadObjectAs<CMidiDevice>();
    m_playAlongChannel = ar.ReadShort();
    m_playAlongBank = ar.ReadShort();
    m_playAlongProgram = ar.ReadShort();
    m_playAlongDrum = ar.ReadByte() != 0;
}

// Devices are not passed on: they are links to objects owned elsewhere, and visiting them as owned
// would handle them twice.
void CMidiDeviceConfig::VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) { visit(m_connections); }

void CMidiDeviceConfig::DropLinks() {
    // The pointers are forgotten, not destroyed, so the destructor no longer reaches the
    // connections or devices through them.
    m_connections = nullptr;
    m_default = m_metronomeDevice = m_playAlongDevice = nullptr;
    m_discardedPortLists.clear();
    CMidiConfigNode::DropLinks();
}

// Ownership passes to the caller. The swap leaves the member empty, so the destructor does not
// destroy the lists a second time.
std::vector<CListWindowsMidiPort*> CMidiDeviceConfig::TakeDiscardedPortLists() {
    std::vector<CListWindowsMidiPort*> lists;
    lists.swap(m_discardedPortLists);
    return lists;
}

}  // namespace KE
