/*
 * Stores and loads a device's banks in the shared list format.
 */
#include "scrivel/devices/ListMidiBank.h"

namespace KE {

IMPLEMENT_SERIAL(CListMidiBank, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CListMidiBank::Serialize(CArchive& ar) { SerializeList(ar, false); }

}  // namespace KE
