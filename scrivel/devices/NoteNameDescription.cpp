/*
 * Gives one named key its run-time class and stores its two values.
 */
#include "scrivel/devices/NoteNameDescription.h"

namespace KE {

IMPLEMENT_DYNAMIC(CNoteNameDescription, CMidiDeviceDescriptionNode)

CNoteNameDescription::CNoteNameDescription(std::string name, int key) : m_name(std::move(name)), m_key(key) {}

}  // namespace KE
