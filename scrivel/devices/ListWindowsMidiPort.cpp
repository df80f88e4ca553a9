/*
 * Stores the ports with the owns flag ahead of their count.
 */
#include "scrivel/devices/ListWindowsMidiPort.h"

namespace KE {

IMPLEMENT_SERIAL(CListWindowsMidiPort, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

void CListWindowsMidiPort::Serialize(CArchive& ar) { SerializeList(ar, true); }

}  // namespace KE
