/*
 * Links one port to one device inside a configuration and answers what may pass over the link,
 * what a click in the diagram meets and which activity lights burn. The factories fill in port and
 * device, append the link to the given list and then try to bind it as the device's output
 * connection. Port and device are only pointed at and are not destroyed here. Flags and links are
 * stored in the archive, while light rectangles and activity counts live only at run time and are
 * not written by Serialize itself.
 */
#include "scrivel/devices/MidiDeviceConnection.h"

#include "platform/core/Archive.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiDeviceConnection, CDrawMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

namespace {
// Connection records from this schema on carry the two use flags.
constexpr int kUseFlagsSchema = 497;
}  // namespace

// The member initialiser leaves all sixteen flags false, so they are switched on here; loading a
// record overwrites them.
CMidiDeviceConnection::CMidiDeviceConnection() { m_channels.fill(true); }

CMidiDeviceConnection* CMidiDeviceConnection::Create(CListMidiDeviceConnection* list, CWindowsMidiPort* port,
                                                     CMidiDevice* device) {
    auto* connection = new CMidiDeviceConnection;
    connection->m_port = port;
    connection->m_device = device;
    if (list) list->Add(connection);
    connection->BindOutput();
    return connection;
}

CMidiDeviceConnection* CMidiDeviceConnection::CreateCopy(const CMidiDeviceConnection& source,
                                                         CListMidiDeviceConnection* list) {
    auto* connection = new CMidiDeviceConnection;
    // Port and device are the same objects the source points at, not duplicates. Light rectangles
    // and activity counts start out empty.
    connection->m_port = source.m_port;
    connection->m_device = source.m_device;
    connection->m_useInput = source.m_useInput;
    connection->m_useOutput = source.m_useOutput;
    if (list) list->Add(connection);
    connection->BindOutput();
    return connection;
}

// Without a port, a port output or a device nothing happens, and the device keeps the output
// connection it had. The use flag is not asked, so a link with its output switched off is bound
// too.
void CMidiDeviceConnection::BindOutput() {
    if (m_port && m_port->HasOutput() && m_device) m_device->SetOutputConnection(this);
}

void CMidiDeviceConnection::SetUseInput(bool on, bool setModified) {
    m_useInput = on;
    if (setModified) SetModified();
}

void CMidiDeviceConnection::SetUseOutput(bool on, bool setModified) {
    m_useOutput = on;
    if (setModified) SetModified();
}

void CMidiDeviceConnection::SetUse(bool input, bool output, bool setModified) {
    m_useInput = input;
    m_useOutput = output;
    if (setModified) SetModified();
}

// Either pointer may be null when the caller needs only the overall answer, which is true as soon
// as one side is usable.
bool CMidiDeviceConnection::IsUsable(bool* input, bool* output) const {
    const bool in = IsInputUsable(), out = IsOutputUsable();
    if (input) *input = in;
    if (output) *output = out;
    return in || out;
}

bool CMidiDeviceConnection::IsInputUsable() const { return m_port && m_useInput && m_port->HasInput(); }

bool CMidiDeviceConnection::IsOutputUsable() const { return m_port && m_useOutput && m_port->HasOutput(); }

void CMidiDeviceConnection::SetChannelEnabled(int channel, bool on) {
    // A channel outside 0..15 is ignored and does not mark the set-up modified.
    if (channel < 0 || channel >= 16) return;
    m_channels[size_t(channel)] = on;
    SetModified();
}

// With a port, the port is asked before the connection's own area. A null configuration also ends
// the search here, but a connection without a port skips both checks and is tested by the base
// class alone.
CMidiConfigNode* CMidiDeviceConnection::HitTest(CPoint point, CMidiDeviceConfig* config) {
    if (m_port) {
        if (!config || !config->IsPortUsed(m_port, true, true)) return nullptr;
        if (CMidiConfigNode* hit = m_port->HitTest(point, config)) return hit;
    }
    return CDrawMidiConfigNode::HitTest(point, config);
}

void CMidiDeviceConnection::ClearSelection(bool clearRectangles) {
    CDrawMidiConfigNode::ClearSelection(clearRectangles);
    if (!clearRectangles) return;
    // ToggleChannelAtPoint skips empty rectangles, so cleared lights cannot be hit until a drawing
    // sets them again.
    m_recRect = m_inputLightRect = CRect();
    m_channelLightRects.fill(CRect());
}

const CRect& CMidiDeviceConnection::GetChannelLightRect(int channel) const {
    // The static empty rectangle gives the returned reference something lasting to refer to when
    // the channel is out of range.
    static const CRect none;
    return channel >= 0 && channel < 16 ? m_channelLightRects[size_t(channel)] : none;
}

void CMidiDeviceConnection::SetRecRects(const CRect& box, const CRect& inputLight) {
    m_recRect = box;
    m_inputLightRect = inputLight;
}

void CMidiDeviceConnection::SetChannelLightRect(int channel, const CRect& light) {
    if (channel >= 0 && channel < 16) m_channelLightRects[size_t(channel)] = light;
}

int CMidiDeviceConnection::ToggleChannelAtPoint(CPoint point, CMidiDeviceConfig& config,
                                                const std::array<bool, 16>& expected, CRect* rect) {
    int hit = -1;
    bool near = false;
    for (int i = 0; i < 16 && hit < 0; ++i) {
        const CRect& light = m_channelLightRects[size_t(i)];
        if (light.IsRectEmpty()) continue;
        if (light.PtInRect(point)) {
            // A direct hit ends the loop, while a near miss lets it go on, because a later light
            // may contain the point itself.
            hit = i;
        } else if (!near) {
            // The light grows by its full size on each side: one spanning 100 to 110 across
            // accepts points from about 90 to 120. Only the first such light is remembered.
            CRect grown = light;
            grown.InflateRect(light.Width(), light.Height());
            if (grown.PtInRect(point)) {
                near = true;
                if (rect) *rect = light;
            }
        }
    }
    if (hit < 0) return near ? 1 : 0;
    // The flag to flip belongs to the connection found for the device, which may be another one
    // than the connection whose light was clicked.
    CMidiDeviceConnection* owner = config.GetConnections()
                                       ? config.GetConnections()->FindOutputConnectionOfDevice(m_device)
                                       : nullptr;
    // If true is expected, the first pass turns the flag to false; a second pass in the same drag
    // finds false, differs from the expectation and changes nothing.
    if (!owner || owner->IsChannelEnabled(hit) != expected[size_t(hit)]) return 0;
    owner->SetChannelEnabled(hit, !expected[size_t(hit)]);
    if (rect) *rect = m_channelLightRects[size_t(hit)];
    return 1;
}

int CMidiDeviceConnection::GetChannelActivity(int channel) const {
    return channel >= 0 && channel < 16 ? m_channelActivity[size_t(channel)] : 0;
}

// Two note-ons on one channel return true, then false; their two note-offs return false, then
// true. The input count moves even when no channel light is wanted, and the range check applies
// then too.
bool CMidiDeviceConnection::CountActivity(bool channelLight, bool on, int channel) {
    if (channel < 0 || channel >= 16) KE_INTERNAL_ERROR();
    m_inputActivity += on ? 1 : -1;
    if (!channelLight) return false;
    int& count = m_channelActivity[size_t(channel)];
    count += on ? 1 : -1;
    // Lit by the first note-on, dark again once its last note-off (or a
    // stray one) brings the count to zero or below.
    return on ? count == 1 : count <= 0;
}

void CMidiDeviceConnection::ClearActivity() {
    m_inputActivity = 0;
    m_channelActivity.fill(0);
}

void CMidiDeviceConnection::ClosePort() {
    if (m_port) m_port->Close();
}

void CMidiDeviceConnection::Serialize(CArchive& ar) {
    const int schema = SerializeDrawNodeBase(ar);
    if (schema < 0) return;
    if (ar.IsStoring()) {
        ar.WriteObject(m_port);
        ar.WriteObject(m_device);
        ar << std::uint8_t(m_useInput) << std::uint8_t(m_useOutput);
        for (bool on : m_channels) ar << std::int32_t(on ? 1 : 0);
        return;
    }
    m_port = ar.ReadObjectAs<CWindowsMidiPort>();
    m_device = ar.ReadObjectAs<CMidiDevice>();
    // Older records lack these two bytes. Reading them anyway would shift all channel values that
    // follow, so both flags keep their default of true.
    if (schema >= kUseFlagsSchema) {
        m_useInput = ar.ReadByte() != 0;
        m_useOutput = ar.ReadByte() != 0;
    }
    for (bool& on : m_channels) on = ar.ReadLong() != 0;
}

// Only forgets the pointers; nothing is deleted or unbound.
void CMidiDeviceConnection::DropLinks() {
    m_port = nullptr;
    m_device = nullptr;
    CDrawMidiConfigNode::DropLinks();
}

}  // namespace KE
