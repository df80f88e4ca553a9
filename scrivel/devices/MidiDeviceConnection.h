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

    // ---- the configuration diagram ----
    // A connection of a port the configuration uses answers with the port
    // when the point is in the port's row; a connection of a port it does
    // not use is not drawn and answers nothing.
    CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) override;
    void ClearSelection(bool clearRectangles) override;
    // Where the last drawing put the Rec box, the input light and the channel lights.
    const CRect& GetRecRect() const { return m_recRect; }
    const CRect& GetInputLightRect() const { return m_inputLightRect; }
    const CRect& GetChannelLightRect(int channel) const;
    void SetRecRects(const CRect& box, const CRect& inputLight);
    void SetChannelLightRect(int channel, const CRect& light);
    // A click on a channel light flips that channel of the device's first
    // output-usable connection, but only while the flag still equals the
    // expected one, so that a drag turns each light over once. Returns 1
    // for a flip (rect: the light) and for a near miss (rect: the light
    // the point was within one light size of); 0 otherwise.
    int ToggleChannelAtPoint(CPoint point, CMidiDeviceConfig& config, const std::array<bool, 16>& expected,
                             CRect* rect);

    // Activity lights: notes sounding since the last clearing.
    int GetInputActivity() const { return m_inputActivity; }
    int GetChannelActivity(int channel) const;
    // A note-on (on) or note-off counts for the input and, for a channel
    // light, for the channel too (0..15, else an internal error). True when
    // that channel's light turns on or off.
    bool CountActivity(bool channelLight, bool on, int channel);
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
    CRect m_recRect;
    CRect m_inputLightRect;
    std::array<CRect, 16> m_channelLightRects{};
    int m_inputActivity = 0;
    std::array<int, 16> m_channelActivity{};
};

}  // namespace KE
