/*
 * Defines the run-time class that the description nodes build on.
 */
#include "scrivel/devices/MidiDeviceDescriptionNode.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMidiDeviceDescriptionNode, CObject)

}  // namespace KE
