#pragma once
// CMidiDeviceConnection: one port-to-device link of a configuration: which
// sides of the port it passes, and which channels of the output automatic
// assignment may use. Without a port the device is unassigned in the
// configuration.
#include <array>

#include "scrivel/devices/DrawMidiConfigNode.h"

namespace KE {

class CListMidiDeviceConnection;
class CMidiDevice;
class CWindowsMidiPort;

class CMidiDeviceConnection : public CDrawMidiConfigNode {
    DECLARE_SERIAL(CMidiDeviceConnection)
public:
    CMidiDeviceConnection();

    // A new connection at the end of the list, both sides used, every
    // channel enabled; it becomes the device's output connection when the
    // port has output.
    static CMidiDeviceConnection* Create(CListMidiDeviceConnection* list, CWindowsMidiPort* port, CMidiDevice* device);
    // A copy of port, device and use flags, with every channel enabled again.
    static CMidiDeviceConnection* CreateCopy(const CMidiDeviceConnection& source, CListMidiDeviceConnection* list);

    bool IsPort() const override { return false; }
    CWindowsMidiPort* GetPort() const { return m_port; }
    CMidiDevice* GetDevice() const { return m_device; }
    bool HasNoPort() const { return m_port == nullptr; }
    // The device's output connection becomes this one when the port has output.
    void BindOutput();

    bool GetUseInput() const { return m_useInput; }
    bool GetUseOutput() const { return m_useOutput; }
    void SetUseInput(bool on, bool setModified = true);
    void SetUseOutput(bool on, bool setModified = true);
    void SetUse(bool input, bool output, bool setModified = true);
    // Usable input: used and the port has input; likewise output. Nothing without a port.
    bool IsUsable(bool* input, bool* output) const;
    bool IsInputUsable() const;
    bool IsOutputUsable() const;

    bool IsChannelEnabled(int channel) const { return channel >= 0 && channel < 16 && m_channels[size_t(channel)]; }
    void SetChannelEnabled(int channel, bool on);
    const std::array<bool, 16>& GetChannelFlags() const { return m_channels; }

    // Activity lights: counts since the last clearing.
    int GetInputActivity() const { return m_inputActivity; }
    int GetChannelActivity(int channel) const;
    void AddInputActivity() { ++m_inputActivity; }
    void AddChannelActivity(int channel);
    void ClearActivity();

    // Closes the port of the connection.
    void ClosePort();

    void Serialize(CArchive& ar) override;
    void DropLinks() override;

private:
    CWindowsMidiPort* m_port = nullptr;
    CMidiDevice* m_device = nullptr;
    bool m_useInput = true;
    bool m_useOutput = true;
    std::array<bool, 16> m_channels{};
    int m_inputActivity = 0;
    std::array<int, 16> m_channelActivity{};
};

}  // namespace KE
