/*
 * Keeps the links between devices and ports, together with the output connection that a device
 * itself points to. Connect and RemoveConnection clear that pointer before they delete the
 * connection it names, so the device is not left with a dangling one. The searches run from the
 * front and stop at the first match, so the order that MoveConnection changes also decides which
 * connection is found.
 */
#include "scrivel/devices/ListMidiDeviceConnection.h"

#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace KE {

IMPLEMENT_SERIAL(CListMidiDeviceConnection, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

CMidiDeviceConnection* CListMidiDeviceConnection::Connect(CWindowsMidiPort* port, CMidiDevice* device) {
    SetModified();
    if (port) {
        // The loop runs over a copy because Remove erases from m_items.
        std::vector<CMidiDeviceConnection*> connections = m_items;
        for (CMidiDeviceConnection* c : connections) {
            if (c->GetDevice() != device) continue;
            CWindowsMidiPort* other = c->GetPort();
            // Sides are compared one by one: a device on an input-only port keeps that connection
            // when it is joined to an output-only port, but loses it when the new port has an
            // input too.
            if (!other || (other->HasInput() && port->HasInput()) || (other->HasOutput() && port->HasOutput())) {
                if (device && device->GetOutputConnection() == c) device->SetOutputConnection(nullptr);
                Remove(c);
                delete c;
            }
        }
    }
    return CMidiDeviceConnection::Create(this, port, device);
}

void CListMidiDeviceConnection::RemoveConnection(CMidiDeviceConnection* connection) {
    if (!Contains(connection)) return;
    SetModified();
    CMidiDevice* device = connection->GetDevice();
    CWindowsMidiPort* port = connection->GetPort();
    if (device && (!port || port->HasOutput()) && device->GetOutputConnection() == connection)
        device->SetOutputConnection(nullptr);
    Remove(connection);
    delete connection;
}

bool CListMidiDeviceConnection::MoveConnection(CMidiDeviceConnection* connection, bool up) {
    const int at = IndexOf(connection);
    if (at < 0 || !connection->GetPort()) return false;
    int other = -1;
    if (up) {
        // Connections of other ports are stepped over, so one move can cross several places in the
        // list.
        for (int i = at - 1; i >= 0 && other < 0; --i)
            if (m_items[size_t(i)]->GetPort() == connection->GetPort()) other = i;
    } else {
        for (int i = at + 1; i < GetCount() && other < 0; ++i)
            if (m_items[size_t(i)]->GetPort() == connection->GetPort()) other = i;
    }
    if (other < 0) return false;
    // With ports A, B, A at 0, 1, 2, moving the first down gives at 0 and other 2; the erase
    // leaves B, A, and inserting at 2 puts it last. Moving the last up inserts at 0, before the
    // first A.
    m_items.erase(m_items.begin() + at);
    // Up: before the earlier one, whose index the erase leaves; down: after
    // the later one, which the erase moved one place towards the front.
    m_items.insert(m_items.begin() + other, connection);
    SetModified();
    return true;
}

CMidiDeviceConnection* CListMidiDeviceConnection::FindConnectionOfPort(const CWindowsMidiPort* port, bool input,
                                                                       bool output) const {
    if (!port) return nullptr;
    for (CMidiDeviceConnection* c : m_items)
        if (c->GetPort() == port && ((input && port->HasInput()) || (output && port->HasOutput()))) return c;
    return nullptr;
}

CMidiDeviceConnection* CListMidiDeviceConnection::FindOutputConnectionOfDevice(const CMidiDevice* device) const {
    for (CMidiDeviceConnection* c : m_items)
        if (c->GetDevice() == device && c->IsOutputUsable()) return c;
    return nullptr;
}

CMidiDeviceConnection* CListMidiDeviceConnection::FindInputConnectionOfDevice(const CMidiDevice* device) const {
    for (CMidiDeviceConnection* c : m_items)
        if (c->GetDevice() == device && c->IsInputUsable()) return c;
    return nullptr;
}

bool CListMidiDeviceConnection::IsDeviceConnected(const CMidiDevice* device) const {
    for (CMidiDeviceConnection* c : m_items)
        if (c->GetDevice() == device && c->GetPort()) return c->IsUsable(nullptr, nullptr);
    return false;
}

// The two sides may come from different connections, and use flags are not asked. A side the
// device lacks counts as connected, so a device with neither side gives true even without
// connections.
bool CListMidiDeviceConnection::AreDeviceSidesConnected(const CMidiDevice* device) const {
    if (!device) return false;
    bool input = false, output = false;
    for (CMidiDeviceConnection* c : m_items) {
        if (c->GetDevice() != device || !c->GetPort()) continue;
        input = input || c->GetPort()->HasInput();
        output = output || c->GetPort()->HasOutput();
    }
    return (!device->HasInput() || input) && (!device->HasOutput() || output);
}

void CListMidiDeviceConnection::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
