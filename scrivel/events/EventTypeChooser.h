#pragma once
// The event list's choice of an event type: the names offered, how a name
// maps to an event class and key, and the creation of an event of a type.
#include <cstdint>
#include <string>

struct CRuntimeClass;

namespace KE {

class CMidiEvent;
class CEventStream;
class CUndoManager;

// The choice list: type names joined by line feeds (built once).
const std::string& GetEventTypeNames();
// Case-insensitive; false when the text names no type.
bool ParseEventType(const std::string& text, const CRuntimeClass*& cls, int& key);
// A new event of the class and key at the tick, with its kind's default
// value; null for a class that is not offered.
CMidiEvent* CreateEventOfType(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const CRuntimeClass* cls,
                              int key, bool notify);
// The new event that replaces `event` with the type the text names; null
// with the error text when there is none.
CMidiEvent* ChangeEventType(CUndoManager* undo, CMidiEvent* event, const std::string& text, std::string& error);
// "Bank / Program", "Key Switch" ... or the controller's name.
std::string GetEventTypeDisplayName(const CMidiEvent* event);

}  // namespace KE
