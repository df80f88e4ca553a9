/*
 * Stores and loads the devices in the shared list format.
 */
#include "scrivel/devices/ListMidiDevice.h"

namespace KE {

IMPLEMENT_SERIAL(CListMidiDevice, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CListMidiDevice::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
