/*
 * Maps between the type names of the event list and event classes, using a fixed table plus the
 * controller table. A class alone does not identify a type, so a key travels with it from
 * ParseEventType to CreateEventOfType, where it tells apart types that share a class.
 * ChangeEventType chains the two but leaves the old event in place; its caller deletes that.
 */
#include "scrivel/events/EventTypeChooser.h"

#include <strings.h>
#include <cstdio>

#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventComment.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"

namespace KE {

namespace {
struct SNamedType {
    const char* name;
    const CRuntimeClass* cls;
    int key;
};

// Row order matters: GetEventTypeNames lists the first eight rows before the controllers and the
// rest after them. A row added to the first group means raising the 8 in both of its loops.
const SNamedType* FixedTypes(size_t& count) {
    static const SNamedType kTypes[] = {
        {"Comment", RUNTIME_CLASS(CEventComment), 0},
        {"Tempo", RUNTIME_CLASS(CEventTempo), 0},
        {"MIDI Bank / Program", RUNTIME_CLASS(CEventInstrumentSoundChange), 0},
        {"Key Switch", RUNTIME_CLASS(CEventInstrumentSoundChange), 1},
        {"Channel Switch", RUNTIME_CLASS(CEventInstrumentSoundChange), 2},
        {"Pitch Bend", RUNTIME_CLASS(CEventPitchBend), 0},
        {"Channel Pressure", RUNTIME_CLASS(CEventPressure), 1},
        {"Key Pressure", RUNTIME_CLASS(CEventPressure), 0},
        {"NRPN", RUNTIME_CLASS(CEventRPNorNRPN), 99},
        {"RPN", RUNTIME_CLASS(CEventRPNorNRPN), 101},
        {"SysEx", RUNTIME_CLASS(CEventSysEx), 0},
    };
    count = sizeof kTypes / sizeof kTypes[0];
    return kTypes;
}

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
}  // namespace

const std::string& GetEventTypeNames() {
    // Built by the first call and kept for the life of the program, so the returned reference
    // stays valid, but later changes to the controller table would not show.
    static const std::string names = [] {
        size_t count = 0;
        const SNamedType* fixed = FixedTypes(count);
        std::string text;
        auto add = [&](const std::string& line) {
            if (!text.empty()) text += "\n";
            text += line;
        };
        for (size_t i = 0; i < 8; ++i) add(fixed[i].name);
        for (int i = 0; i < GetControllerCount(); ++i) {
            const SControllerInfo& row = GetControllerInfoAt(i);
            char buffer[80];
            std::snprintf(buffer, sizeof buffer, "(%i) %s", row.controller, row.name);
            add(buffer);
        }
        for (size_t i = 8; i < count; ++i) add(fixed[i].name);
        return text;
    }();
    return names;
}

// Fixed names are tried first and must match the whole text. On failure cls and key are left
// untouched.
bool ParseEventType(const std::string& text, const CRuntimeClass*& cls, int& key) {
    size_t count = 0;
    const SNamedType* fixed = FixedTypes(count);
    for (size_t i = 0; i < count; ++i)
        if (SameText(text, fixed[i].name)) {
            cls = fixed[i].cls;
            key = fixed[i].key;
            return true;
        }
    std::string name = text;
    // Drops the number that the choice list puts before a controller's name: in "(7) Volume" the
    // bracket is at index 2, so the name starts at index 4. The number itself is not read, and a
    // bare name works as well. If nothing follows the bracket, the whole text is compared.
    size_t close = text.find(") ");
    if (close != std::string::npos && close + 2 < text.size()) name = text.substr(close + 2);
    for (int i = 0; i < GetControllerCount(); ++i) {
        const SControllerInfo& row = GetControllerInfoAt(i);
        if (SameText(name, row.name)) {
            cls = RUNTIME_CLASS(CEventControlChange);
            key = row.controller;
            return true;
        }
    }
    return false;
}

// Classes are compared by identity, so a class derived from an offered one yields null. Each event
// is built without a stream and inserted once below, which keeps that step common to the kinds.
CMidiEvent* CreateEventOfType(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const CRuntimeClass* cls,
                              int key, bool notify) {
    if (!stream) return nullptr;
    CMidiEvent* event = nullptr;
    if (cls == RUNTIME_CLASS(CEventControlChange))
        event = new CEventControlChange(undo, nullptr, tick, key, 0, true);
    else if (cls == RUNTIME_CLASS(CEventInstrumentSoundChange))
        event = new CEventInstrumentSoundChange(undo, nullptr, tick, key, 0, 0, nullptr, nullptr);
    else if (cls == RUNTIME_CLASS(CEventPitchBend))
        event = new CEventPitchBend(undo, nullptr, tick, 0, 64, true);
    else if (cls == RUNTIME_CLASS(CEventPressure))
        event = new CEventPressure(undo, nullptr, tick, key, 0, 0, true);
    else if (cls == RUNTIME_CLASS(CEventTempo))
        event = new CEventTempo(undo, nullptr, tick, 1000000, true);
    else if (cls == RUNTIME_CLASS(CEventComment))
        event = new CEventComment(undo, nullptr, tick, true);
    else if (cls == RUNTIME_CLASS(CEventRPNorNRPN))
        event = new CEventRPNorNRPN(undo, nullptr, tick, key, 0, 0, true, true);
    else if (cls == RUNTIME_CLASS(CEventSysEx))
        event = new CEventSysEx(undo, nullptr, tick, true);
    else
        return nullptr;
    stream->Insert(undo, event, true);
    // Replaces the provisional constructor values with the kind's own default, and precedes the
    // report so that the hook sees the finished event.
    event->SetDefaultValue(undo);
    if (notify) ReportEventToHook(1, event);
    return event;
}

CMidiEvent* ChangeEventType(CUndoManager* undo, CMidiEvent* event, const std::string& text, std::string& error) {
    const CRuntimeClass* cls = nullptr;
    int key = 0;
    if (!ParseEventType(text, cls, key)) {
        // Two failures are told apart: a text that names no type asks the user to choose again,
        // while the message below covers a null event, one without a stream, or a class that
        // cannot be created.
        error = "Choose type of event from list.";
        return nullptr;
    }
    CMidiEvent* created = event ? CreateEventOfType(undo, event->GetStream(), event->GetTick(), cls, key, true)
                                : nullptr;
    if (!created) error = "The type of this event could not be changed, perhaps because of an internal program error.";
    return created;
}

std::string GetEventTypeDisplayName(const CMidiEvent* event) {
    if (!event) return std::string();
    // Sound changes share one class across several types, so the event has to supply the text
    // itself. Kinds that are neither sound changes nor continuous fall back to their class name.
    if (event->IsKindOf(RUNTIME_CLASS(CEventInstrumentSoundChange)))
        return static_cast<const CEventInstrumentSoundChange*>(event)->GetTypeText();
    if (event->IsKindOf(RUNTIME_CLASS(CEventContinuous))) {
        std::string name;
        static_cast<const CEventContinuous*>(event)->GetTypeName(name);
        return name;
    }
    return event->GetRuntimeClass()->m_lpszClassName;
}

}  // namespace KE
