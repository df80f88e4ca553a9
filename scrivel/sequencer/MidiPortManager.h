#pragma once
// CMidiPortManager: the engine's one MIDI system: the MIDI set-up, the port
// system its ports open through, the record/play engine, and the sending to
// open output ports. Every send to a port goes through here, so that the
// timer thread, the echo of live input and note audition never interleave
// on one port, and a SysEx leaves whole, in chunks of the device's buffer.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Types.h"

namespace KE {

class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CMidiOutPort;
class CMidiPortSystem;
class CRecPlayEngine;

class CMidiPortManager {
public:
    // Waits the milliseconds (between SysEx chunks); tests move a manual clock instead.
    using SleepProc = std::function<void(DWORD ms)>;

    // The set-up is owned; the port system is not. The clock times the
    // engine's runs.
    CMidiPortManager(std::unique_ptr<CMidiDeviceConfigManager> setup, CMidiPortSystem* ports,
                     const CClock& clock = CClock::System());
    ~CMidiPortManager();
    CMidiPortManager(const CMidiPortManager&) = delete;
    CMidiPortManager& operator=(const CMidiPortManager&) = delete;

    // The process-wide manager: made once by the program, null before and after.
    static CMidiPortManager* CreateMidiPortManager(std::unique_ptr<CMidiDeviceConfigManager> setup,
                                                   CMidiPortSystem* ports);
    static CMidiPortManager* GetMidiPortManager();
    static void DeleteMidiPortManager();

    CMidiDeviceConfigManager& GetConfigManager() const { return *m_setup; }
    CRecPlayEngine& GetEngine() const { return *m_engine; }
    CMidiPortSystem* GetPortSystem() const { return m_ports; }
    void SetSleep(SleepProc sleep) { m_sleep = std::move(sleep); }

    // Opens the outputs of the current configuration and binds every open
    // output to its device's SysEx settings. False without a configuration.
    bool OpenPorts();
    // Binds the open outputs of the configuration (null: the current one)
    // to their devices' SysEx settings, again after the set-up changed.
    void AttachPortsToConfig(CMidiDeviceConfig* config = nullptr);

    // One short message (a null port: nothing). Failures of the port are swallowed:
    // a run goes on when an instrument is unplugged.
    void Send(CMidiOutPort* port, BYTE status, BYTE data1, BYTE data2);
    // The bytes in chunks of at most the device's buffer size, each after the
    // one before has been handed over and (unless noDelay) after the device's
    // chunk delay. False when the port's device does not send SysEx.
    bool SendSysEx(CMidiOutPort* port, const std::vector<BYTE>& bytes, bool noDelay);

private:
    struct SOutPort {
        std::mutex lock;
        bool sysExEnabled = false;
        int bufferSize = 1024;
        int chunkDelay = 0;
    };
    SOutPort& portState(CMidiOutPort* port);

    std::unique_ptr<CMidiDeviceConfigManager> m_setup;
    CMidiPortSystem* m_ports;
    std::unique_ptr<CRecPlayEngine> m_engine;
    SleepProc m_sleep;
    // Ports are bound before runs and kept for the manager's life: a port's
    // lock must outlive every thread that may still send to it.
    std::mutex m_mapLock;
    std::map<CMidiOutPort*, std::unique_ptr<SOutPort>> m_outputs;
};

}  // namespace KE
