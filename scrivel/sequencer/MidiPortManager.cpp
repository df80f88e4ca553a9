/*
 * Owns the record/play engine and the set-up, and sends bytes to output ports under one lock per
 * port. OpenPorts opens the current configuration and then copies each device's SysEx settings
 * into the state kept for its port; Send and SendSysEx look that state up and hold its lock while
 * they send. A port seen for the first time gets a default state, which refuses SysEx until a
 * device that sends it is attached.
 */
#include "scrivel/sequencer/MidiPortManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace KE {

namespace {

std::unique_ptr<CMidiPortManager>& Instance() {
    static std::unique_ptr<CMidiPortManager> instance;
    return instance;
}

std::size_t MessageLength(BYTE status) {
    const int kind = status & 0xf0;
    // Program change and channel pressure carry one data byte, so 0xc5 gives 2; the other kinds
    // give 3.
    return (kind == 0xc0 || kind == 0xd0) ? 2 : 3;
}

}  // namespace

CMidiPortManager::CMidiPortManager(std::unique_ptr<CMidiDeviceConfigManager> setup, CMidiPortSystem* ports,
                                   const CClock& clock)
    : m_setup(std::move(setup)),
      m_ports(ports),
      m_engine(std::make_unique<CRecPlayEngine>(this, clock)),
      m_sleep([](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
    if (m_setup && !m_setup->GetPortSystem()) m_setup->SetPortSystem(ports);
}

CMidiPortManager::~CMidiPortManager() {
    // The run ends before the ports it sends to go.
    m_engine.reset();
}

CMidiPortManager* CMidiPortManager::CreateMidiPortManager(std::unique_ptr<CMidiDeviceConfigManager> setup,
                                                          CMidiPortSystem* ports) {
    // A later call returns the existing manager and leaves its arguments unused; the set-up passed
    // in is then destroyed with the parameter.
    if (!Instance()) Instance() = std::make_unique<CMidiPortManager>(std::move(setup), ports);
    return Instance().get();
}

CMidiPortManager* CMidiPortManager::GetMidiPortManager() { return Instance().get(); }

void CMidiPortManager::DeleteMidiPortManager() { Instance().reset(); }

bool CMidiPortManager::OpenPorts() {
    CMidiDeviceConfig* config = m_setup ? m_setup->GetCurrentConfig() : nullptr;
    if (!config) return false;
    config->OpenPorts(false, m_ports);
    // Must follow the opening, because a connection whose port has no output port to give is
    // skipped.
    AttachPortsToConfig();
    return true;
}

void CMidiPortManager::AttachPortsToConfig(CMidiDeviceConfig* config) {
    if (!config && m_setup) config = m_setup->GetCurrentConfig();
    if (!config || !config->GetConnections()) return;
    for (CMidiDeviceConnection* c : *config->GetConnections()) {
        CWindowsMidiPort* port = c->GetPort();
        CMidiDevice* device = c->GetDevice();
        if (!port || !device || !port->HasOutput() || !device->HasOutput() || !port->GetOutputPort()) continue;
        SOutPort& state = portState(port->GetOutputPort());
        std::lock_guard guard(state.lock);
        state.sysExEnabled = device->GetSysExSend();
        // At least 1, because SendSysEx steps by this size and a step of 0 would never reach the
        // end.
        state.bufferSize = std::max(1, device->GetSysExBufferSize());
        state.chunkDelay = std::max(0, device->GetSysExDelay());
    }
}

CMidiPortManager::SOutPort& CMidiPortManager::portState(CMidiOutPort* port) {
    // This lock covers only the lookup. The returned reference stays good without it, since
    // entries are held by pointer and none is erased while the manager lives.
    std::lock_guard guard(m_mapLock);
    std::unique_ptr<SOutPort>& state = m_outputs[port];
    if (!state) state = std::make_unique<SOutPort>();
    return *state;
}

void CMidiPortManager::Send(CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2) {
    if (!port) return;
    SOutPort& state = portState(port);
    const unsigned char bytes[3] = {status, data1, data2};
    std::lock_guard guard(state.lock);
    try {
        port->Send(bytes, MessageLength(status));
    } catch (const CMidiPortError&) {
    }
}

bool CMidiPortManager::SendSysEx(CMidiOutPort* port, const std::vector<BYTE>& bytes, bool noDelay) {
    if (!port) return false;
    SOutPort& state = portState(port);
    // The port stays ours for the whole message: nothing may come between its chunks.
    std::lock_guard guard(state.lock);
    if (!state.sysExEnabled) return false;
    const std::size_t size = std::size_t(state.bufferSize);
    try {
        for (std::size_t at = 0; at < bytes.size(); at += size) {
            // The wait comes before the first chunk too: 2500 bytes with a buffer of 1024 leave as
            // 1024, 1024 and 452 after three waits.
            if (!noDelay && state.chunkDelay > 0) m_sleep(DWORD(state.chunkDelay));
            // Send hands the chunk over whole before it returns, so the next
            // one never overtakes it.
            port->Send(bytes.data() + at, std::min(size, bytes.size() - at));
        }
    } catch (const CMidiPortError&) {
        // The chunks before the failing one have already left, so false can follow a partly sent
        // message.
        return false;
    }
    return true;
}

}  // namespace KE
