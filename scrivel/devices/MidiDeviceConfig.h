#pragma once
// CMidiDeviceConfig: one named arrangement of the MIDI set-up: which device
// is played through which port (its connections), the default output
// device that staves without a device of their own play on, the metronome
// sound and the play-along echo. Playback plays through the current one and
// asks it for each device's output port.
#include <array>
#include <string>
#include <vector>

#include "scrivel/devices/MidiConfigNode.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"

namespace KE {

class CListMidiDeviceConfig;
class CListMidiDeviceConnection;
class CListWindowsMidiPort;
class CMidiDeviceConnection;
class CMidiOutPort;
class CMidiPortSystem;
class CWindowsMidiPort;

class CMidiDeviceConfig : public CMidiConfigNode, public COutputDeviceConfig {
    DECLARE_SERIAL(CMidiDeviceConfig)
public:
    // For the archive: no connection list until the record is read.
    CMidiDeviceConfig() = default;
    ~CMidiDeviceConfig() override;

    // A new configuration at the end of the list with no connections; with
    // addUnassigned every external device of the manager shows unassigned.
    static CMidiDeviceConfig* Create(CListMidiDeviceConfig* list, std::string name, bool addUnassigned);
    // A new configuration in the same list with copies of the connections
    // whose port was detected or that have no port; default, metronome and
    // play-along are not copied.
    CMidiDeviceConfig* CopyAs(std::string name) const;
    // Destroys the configuration; another one becomes current when it was.
    void Delete();

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name);
    CListMidiDeviceConnection* GetConnections() const { return m_connections; }
    CMidiDeviceConfig* GetConfig() override { return this; }

    // ---- editing ----
    // Every external device connected neither way gets a connection without port.
    void AddUnassignedDevices();
    // An internal port brings its internal device (General MIDI bank unless
    // the port is a "GPO" one) and returns its output connection, made when
    // missing; an external port or add false: nothing (null).
    CMidiDeviceConnection* AddPort(CWindowsMidiPort* port, bool add);
    // A detected port's connections use neither side; an undetected port's go.
    void RemovePort(CWindowsMidiPort* port);
    // For an external device's connection: it goes, and a device connected
    // nowhere else here shows unassigned. The metronome leaves the device.
    void DisconnectExternalDevice(CMidiDeviceConnection* connection);
    // A device that is deleted leaves the configuration.
    void ForgetDevice(CMidiDevice* device);

    // ---- ports and devices at run time ----
    // Every device of the manager forgets its output connection, channels
    // and banks sent; then each device's last connection with an output
    // port becomes its output connection.
    void BindDevices();
    // Drops the connections without port, opens each usable output (inputs
    // are not opened yet), binds the devices and checks the default device.
    void OpenPorts(bool openInputs, CMidiPortSystem* ports);
    void CloseAllPorts();
    // The port system that opens ports for the configuration (not owned).
    CMidiPortSystem* GetPortSystem() const { return m_ports; }
    void SetPortSystem(CMidiPortSystem* ports) { m_ports = ports; }
    // Output volumes are a Windows setting: nothing to restore here.
    void RestorePortVolumes() {}
    void ClearActivity();

    // The open output port of the device's first output-usable connection,
    // stored in the device; null when there is none or it is not open.
    CMidiOutPort* GetOutputPortOfDevice(CMidiDevice& device);
    // The same, opening the port through the port system when it is closed.
    // Engine error kMidiPortError when the port is missing or does not open.
    CMidiOutPort* OpenOutputPort(CMidiDevice& device);
    CWindowsMidiPort* FindInputPortOfDevice(const CMidiDevice* device) const;
    CWindowsMidiPort* FindOutputPortOfDevice(const CMidiDevice* device) const;
    CMidiDevice* FindDeviceByOutputPortName(const std::string& name) const;
    // The device of the first connection whose device has exactly that name.
    CMidiDevice* FindDevice(const std::string& name) const;
    bool HasConnectionOfDevice(const CMidiDevice* device, bool requireOutput) const;
    bool IsPortUsed(const CWindowsMidiPort* port, bool input, bool output) const;
    // The channel flags of the device's first output-usable connection, or null.
    const std::array<bool, 16>* GetChannelFlags(const CMidiDevice* device) const;
    int GetFirstEnabledChannel(const CMidiDevice* device) const;

    // ---- default output device ----
    CMidiDevice* GetDefaultOutputDevice() override;
    void SetDefaultOutputDevice(CMidiDevice* device);
    // Over the output-usable connections whose port is open (or opens): the
    // first software synthesizer, else the first external device.
    CMidiDevice* ChooseDefaultOutputDevice(const CMidiDevice* except);
    void ValidateDefaultOutputDevice();
    CMidiDevice* GetStoredDefaultOutputDevice() const { return m_default; }

    // ---- metronome ----
    CMidiDevice* GetMetronomeDevice() const { return m_metronomeDevice; }
    int GetMetronomeChannel() const { return m_metronomeChannel; }
    int GetDownBeatPitch() const { return m_downBeatPitch; }
    int GetDownBeatLoudness() const { return m_downBeatLoudness; }
    int GetPrimaryBeatPitch() const { return m_primaryBeatPitch; }
    int GetPrimaryBeatLoudness() const { return m_primaryBeatLoudness; }
    int GetSecondaryBeatPitch() const { return m_secondaryBeatPitch; }
    int GetSecondaryBeatLoudness() const { return m_secondaryBeatLoudness; }
    int GetMetronomeLength() const { return m_metronomeLength; }
    bool GetMetronomeUsesBeep() const { return m_metronomeBeep; }
    void SetMetronomeUsesBeep(bool on);
    void SetMetronome(CMidiDevice* device, int channel, int downPitch, int primaryPitch, int secondaryPitch,
                      int downLoudness, int primaryLoudness, int secondaryLoudness, int length);
    void SetMetronomeDefaults(CMidiDevice* device);

    // ---- play-along echo ----
    CMidiDevice* GetPlayAlongDevice() const { return m_playAlongDevice; }
    int GetPlayAlongChannel() const { return m_playAlongChannel; }
    int GetPlayAlongBank() const { return m_playAlongBank; }
    int GetPlayAlongProgram() const { return m_playAlongProgram; }
    bool GetPlayAlongDrum() const { return m_playAlongDrum; }
    void SetPlayAlong(CMidiDevice* device, int channel, int bank, int program, bool drum);
    void ClearPlayAlong();
    // Binds the devices, then (unless skip) reserves the play-along channel
    // (16: the first fitting one) and sends its bank and program.
    bool PreparePlayAlong(bool skip);
    // Where PreparePlayAlong left the play-along sound (null port: nowhere).
    CMidiOutPort* GetPreparedPlayAlongPort() const { return m_preparedPlayAlongPort; }
    int GetPreparedPlayAlongChannel() const { return m_preparedPlayAlongChannel; }
    // The thru switch of the devices that listen on an input port.
    bool IsInputEchoed(const std::string& portName) const;

    // ---- fitting the detected ports ----
    // Counts against another configuration (connections without port left
    // out): this one's connections to undetected ports, this one's
    // connections to ports the other does not connect, the other's to
    // ports this one does not connect; `fourth` is always 0.
    void CompareWith(const CMidiDeviceConfig& other, int& undetected, int& missingInOther, int& missingHere,
                     int& fourth) const;

    // ---- COutputDeviceConfig ----
    COutputDevice* FindOutputDevice(const std::string& name, bool usableOnly) override;
    bool OpenOutputPortOfDevice(COutputDevice& device) override;

    // ---- CMidiConfigNode ----
    void ClearSelection(bool clearRectangles) override;
    CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) override;
    void Serialize(CArchive& ar) override;
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override;
    void DropLinks() override;
    // Port lists that files before schema 498 keep in each configuration,
    // read and left for the loader to dispose of.
    std::vector<CListWindowsMidiPort*> TakeDiscardedPortLists();

private:
    std::string m_name;
    CMidiPortSystem* m_ports = nullptr;
    CListMidiDeviceConnection* m_connections = nullptr;
    CMidiDevice* m_default = nullptr;
    CMidiDevice* m_metronomeDevice = nullptr;
    int m_metronomeChannel = 0;
    int m_downBeatPitch = 0;
    int m_downBeatLoudness = 0;
    int m_primaryBeatPitch = 0;
    int m_primaryBeatLoudness = 0;
    int m_secondaryBeatPitch = 0;
    int m_secondaryBeatLoudness = 0;
    int m_metronomeLength = 0;
    bool m_metronomeBeep = false;
    CMidiDevice* m_playAlongDevice = nullptr;
    int m_playAlongChannel = 0;
    int m_playAlongBank = 0;
    int m_playAlongProgram = 0;
    bool m_playAlongDrum = false;
    CMidiOutPort* m_preparedPlayAlongPort = nullptr;
    int m_preparedPlayAlongChannel = 0;
    std::vector<CListWindowsMidiPort*> m_discardedPortLists;
};

}  // namespace KE
