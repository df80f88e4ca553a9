#pragma once
// CListMidiDeviceConnection: A configuration's connections, in display order.
#include "scrivel/devices/MidiConfigList.h"
#include "scrivel/devices/MidiDeviceConnection.h"

namespace KE {

class CListMidiDeviceConnection : public CMidiConfigList<CMidiDeviceConnection> {
    DECLARE_SERIAL(CListMidiDeviceConnection)
public:
    // A new connection of the device to the port (or none: unassigned). A
    // port given first takes away the device's connections without port and
    // those to a port with the same side (input, output) as the new one.
    CMidiDeviceConnection* Connect(CWindowsMidiPort* port, CMidiDevice* device);
    // Destroys the connection; the device loses its output connection when
    // the connection had no port or an output port.
    void RemoveConnection(CMidiDeviceConnection* connection);
    // One place among the connections of the same port; false when it
    // cannot move (no port, first or last of its port, not in the list).
    bool MoveConnection(CMidiDeviceConnection* connection, bool up);

    // The first connection of the port where input is asked and the port
    // has input, or output is asked and it has output (use flags aside).
    CMidiDeviceConnection* FindConnectionOfPort(const CWindowsMidiPort* port, bool input, bool output) const;
    CMidiDeviceConnection* FindOutputConnectionOfDevice(const CMidiDevice* device) const;
    CMidiDeviceConnection* FindInputConnectionOfDevice(const CMidiDevice* device) const;
    // The device's first connection that has a port decides: its input or output is usable.
    bool IsDeviceConnected(const CMidiDevice* device) const;
    // Every side the device has is connected to a port with that side.
    bool AreDeviceSidesConnected(const CMidiDevice* device) const;

    void Serialize(CArchive& ar) override;
};

}  // namespace KE
