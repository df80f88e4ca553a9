/*
 * Stores and loads the named configurations in the shared list format.
 */
#include "scrivel/devices/ListMidiDeviceConfig.h"

namespace KE {

IMPLEMENT_SERIAL(CListMidiDeviceConfig, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CListMidiDeviceConfig::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
