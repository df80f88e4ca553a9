#pragma once
// CWindowsMidiPort: one MIDI port of the computer, input or output or both,
// known by its normalised name. An external port leads to instruments; an
// internal one is a software synthesizer's, played by its internal device.
// The port keeps its open output while a configuration uses it.
#include <memory>
#include <string>

#include "platform/midi/MidiInPort.h"
#include "scrivel/devices/DrawMidiConfigNode.h"

namespace KE {

class CListWindowsMidiPort;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CMidiOutPort;
class CMidiPortSystem;

class CWindowsMidiPort : public CDrawMidiConfigNode {
    DECLARE_SERIAL(CWindowsMidiPort)
public:
    CWindowsMidiPort();
    ~CWindowsMidiPort() override;

    // A new port at the end of the list: every flag off but new.
    static CWindowsMidiPort* Create(CListWindowsMidiPort* list, std::string name);
    // The name a port is known by: the first "[" becomes "(" and the first "]" becomes ")".
    static std::string NormalisePortName(std::string name);

    bool IsPort() const override { return true; }
    const std::string& GetName() const { return m_name; }
    bool IsDetected() const { return m_detected; }
    void SetDetected(bool on) { m_detected = on; }
    bool HasInput() const { return m_hasInput; }
    void SetHasInput(bool on);
    bool HasOutput() const { return m_hasOutput; }
    void SetHasOutput(bool on);
    bool IsExternal() const { return m_external; }
    // Makes the port external or internal: connections of a port that was
    // external go, the internal device of a port that was internal is
    // deleted; an internal port's device gets a General MIDI bank.
    void SetExternal(bool external);
    bool IsNew() const { return m_new; }
    void SetNew(bool on) { m_new = on; }
    bool HasInternalDevice() const { return m_hasInternalDevice; }
    void SetHasInternalDevice(bool on) { m_hasInternalDevice = on; }
    const std::string& GetInternalDeviceName() const { return m_internalDeviceName; }
    void SetInternalDeviceName(std::string name);
    CMidiDevice* GetInternalDevice(CMidiDeviceConfigManager& manager) const;
    std::uint32_t GetSavedVolume() const { return m_savedVolume; }
    void SetSavedVolume(std::uint32_t volume);
    bool LacksGpoName() const { return m_name.find("GPO") == std::string::npos; }
    int GetOutputDeviceId() const { return m_outputDeviceId; }

    // ---- opening ----
    // Opens the output through the port system (when asked, the port has
    // output, and it is not open or reopen is asked). With showErrors set,
    // a failure fills `message` and clears showErrors, so that one chain
    // of calls reports one failure. False when the output is not open after.
    bool Open(CMidiPortSystem& ports, bool openInput, bool openOutput, bool reopen, bool& showErrors,
              std::string* message = nullptr);
    // Opens the input likewise, handing what arrives to the callback. A
    // failure on a port that has output is said only when it is busy.
    bool OpenInput(CMidiPortSystem& ports, const MidiInCallback& callback, bool reopen, bool& showErrors,
                   std::string* message = nullptr);
    // What a port held by another program is reported with.
    static std::string BusyMessage(const std::string& name);
    void Close();
    CMidiOutPort* GetOutputPort() const { return m_output.get(); }
    CMidiInPort* GetInputPort() const { return m_input.get(); }

    // ---- in configurations ----
    // The device played through the port in the configuration, made and
    // connected when there is none.
    CMidiDevice* GetDeviceInConfig(CMidiDeviceConfig& config);
    // Every connection of the port leaves every configuration.
    void RemoveFromConfigurations();
    // The configuration passes the port's input or output.
    bool IsUsedIn(const CMidiDeviceConfig& config) const;

    void Serialize(CArchive& ar) override;

private:
    std::string m_name;
    bool m_detected = false;
    bool m_hasInput = false;
    bool m_hasOutput = false;
    bool m_external = false;
    bool m_new = true;
    bool m_hasInternalDevice = false;
    std::string m_internalDeviceName;
    std::uint32_t m_savedVolume = 0;
    int m_outputDeviceId = -1;
    std::unique_ptr<CMidiOutPort> m_output;
    std::unique_ptr<CMidiInPort> m_input;
};

}  // namespace KE
