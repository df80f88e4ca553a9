#pragma once
// Events whose value varies continuously over time (controllers, pitch bend,
// pressure, tempo): what the controller graph draws and the continuous-event
// tool edits. Also the helpers that describe a kind, format its values and
// create an event of a kind.
#include <string>

#include "scrivel/events/MidiEvent.h"

namespace KE {

class CEventContinuous : public CMidiEvent {
    DECLARE_SERIAL(CEventContinuous)
public:
    CEventContinuous() = default;
    CEventContinuous(CUndoManager* undo, std::int32_t tick) : CMidiEvent(undo, tick) {}

    bool IsStateEvent() const override { return true; }
    bool MatchesContinuousKind(const SContinuousKind& kind) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    // ---- continuous operations ----
    virtual void GetTypeName(std::string& text) const;
    virtual void SetKey(int key);
    virtual void SetValue(CUndoManager* undo, int value);
    virtual bool ValidateContinuousEventValue(int value, std::string& error) const;
    virtual int GetKey() const { return 0; }
    virtual int GetValue() const { return 0; }
    virtual bool IsSwitch() const { return false; }

protected:
    // The value the display mode shows as 0 (pan, balance in decimal).
    virtual int GetDisplayCentre(const SEventListCell& cell) const { return 0; }
};

// Range and description of a kind of continuous event.
struct SContinuousTypeInfo {
    int minimum = 0;
    int defaultValue = 0;
    int maximum = 127;
    int centre = 0;
    int step = 4;
    bool isSwitch = false;
    int flagA = 0;
    int flagB = 0;
    std::string name;
};
// song may be null (tempo then takes the default range).
SContinuousTypeInfo GetContinuousEventTypeInfo(const CRuntimeClass* cls, int key, const CSong* song);

// Texts of the event list and the controller graph: mode 0 decimal, 1
// hexadecimal, 2 descriptive.
void FormatContinuousValue(const CRuntimeClass* cls, int controller, int value, int mode, std::string* description,
                           std::string* rangeLabel, std::string* valueText);

// Creates an event of the class in the stream at the tick; with replace,
// other events of that class and key at the tick are deleted. Switch
// controllers are normalised to 0 or 127. Null for a class that is not a
// continuous kind.
CEventContinuous* InsertContinuousEvent(CUndoManager* undo, const CRuntimeClass* cls, int key, CEventStream* stream,
                                        std::int32_t tick, int value, bool replace);
CEventContinuous* InsertContinuousEvent(CUndoManager* undo, const CRuntimeClass* cls, int key, CTrack* track,
                                        std::int32_t tick, int value, bool replace);

}  // namespace KE
