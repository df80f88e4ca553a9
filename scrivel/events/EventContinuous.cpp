/*
 * Gives continuous events their shared cell editing, and describes, formats and creates them by
 * runtime class and key. An edit is read as a number, moved from the displayed to the stored
 * scale, validated by the derived class and only then set inside an undoable step. The formatting
 * does the reverse for pan and balance, subtracting the centre that the edit adds back, so the two
 * have to agree. Controller names, ranges and display types come from the table behind
 * FindControllerInfo.
 */
#include "scrivel/events/EventContinuous.h"

#include <algorithm>
#include <cstdio>

#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CEventContinuous, CMidiEvent, VERSIONABLE_SCHEMA | 600)

bool CEventContinuous::MatchesContinuousKind(const SContinuousKind& kind) const {
    // The class has to be the same one, not a derived one. Kinds that don't override GetKey have
    // key 0, so they match only when the kind carries 0 too.
    return GetRuntimeClass() == kind.cls && GetKey() == kind.key;
}

void CEventContinuous::GetTypeName(std::string&) const {}

void CEventContinuous::SetKey(int) {}

void CEventContinuous::SetValue(CUndoManager*, int) {}

// Refuses every value, so a class that doesn't override this can't be edited through column 6:
// SetColumnText stops here before it reaches SetValue.
bool CEventContinuous::ValidateContinuousEventValue(int, std::string& error) const {
    error = "CEventContinuous::ValidateContinuousEventValue override expected";
    return false;
}

bool CEventContinuous::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                     const std::string& text, std::string& error) {
    if (column != 6) return CMidiEvent::SetColumnText(song, undo, column, cell, text, error);
    // An empty cell counts as handled and leaves the value alone.
    if (text.empty()) return true;
    int value = 0;
    unsigned hexValue = 0;
    // Reading stops at the first character that doesn't fit, so in hexadecimal "40h" gives 64 and
    // the h is ignored. That scan needs an unsigned target, hence the two variables.
    bool read = cell.Hex() ? std::sscanf(text.c_str(), "%x", &hexValue) == 1
                           : std::sscanf(text.c_str(), "%i", &value) == 1;
    if (!read) {
        error = "Expecting a number.";
        return false;
    }
    if (cell.Hex()) value = int(hexValue);
    // Validation and SetValue work on the stored scale. A decimal pan of -14 becomes 50 here; in
    // hexadecimal the controllers' centre is 0 and the number stays as typed.
    value += GetDisplayCentre(cell);
    if (!ValidateContinuousEventValue(value, error)) return false;
    std::string name;
    GetTypeName(name);
    RunEdit(undo, ("Set " + name).c_str(), [&] { SetValue(undo, value); });
    return true;
}

// ---------------------------------------------------------------------------

SContinuousTypeInfo GetContinuousEventTypeInfo(const CRuntimeClass* cls, int key, const CSong* song) {
    // Fields that a branch doesn't set keep the defaults of the struct: 0 to 127, centre 0, step
    // 4. The class is tested before the key, because a key means a controller number only once
    // pitch bend, tempo and pressure are ruled out.
    SContinuousTypeInfo info;
    if (cls == RUNTIME_CLASS(CEventPitchBend)) {
        info.minimum = -8192;
        info.maximum = 8191;
        info.defaultValue = info.centre = 0;
        info.step = 64;
        info.flagA = info.flagB = 1;
        info.name = "Pitch Bend";
    } else if (cls == RUNTIME_CLASS(CEventTempo)) {
        int low = 20, high = 240;
        if (song) song->GetTempoGraphRange(&low, &high);
        info.minimum = low;
        info.maximum = high;
        info.defaultValue = info.centre = (low + high) / 2;
        // The step follows the width of the range but never falls below 2. The default 20 to 240
        // gives 220 / 32 = 6, while a range 40 wide would give 1 and is raised to 2.
        info.step = std::max((high - low) / 32, 2);
        info.name = "Tempo";
    } else if (cls == RUNTIME_CLASS(CEventPressure)) {
        info.minimum = 0;
        info.maximum = 127;
        info.step = 4;
        info.flagA = info.flagB = 1;
        info.name = key == 1 ? "Channel Pressure" : "Key Pressure";
    } else if (const SControllerInfo* row = FindControllerInfo(key)) {
        info.defaultValue = row->defaultValue;
        info.centre = row->centreValue;
        info.flagA = row->flagA;
        info.flagB = row->flagB;
        info.name = row->name;
        info.isSwitch = row->isSwitch != 0;
        // A controller with a low half carries 14 bits, so its range is 128 times as wide and its
        // step grows from 4 to 64.
        info.maximum = row->lowHalf ? 16383 : 127;
        info.step = row->lowHalf ? 64 : 4;
    } else {
        info.name = FormatListNumber("Controller #%i", key);
    }
    return info;
}

void FormatContinuousValue(const CRuntimeClass* cls, int controller, int value, int mode, std::string* description,
                           std::string* rangeLabel, std::string* valueText) {
    // The texts are built locally whatever the caller asked for and copied out at the end, so each
    // of the three pointers may be null. A text that a branch leaves unset comes out empty, which
    // also clears the caller's old string.
    std::string desc, label, shown;
    const bool hex = mode == 1;
    const char* number = hex ? "%Xh" : "%i";
    if (cls == RUNTIME_CLASS(CEventPitchBend)) {
        if (hex) {
            label = "(0 to 3FFFh)";
            // Moves the signed bend to the unsigned scale of the label: -8192 shows as 0h, 0 as
            // 2000h and 8191 as 3FFFh.
            shown = FormatListNumber("%Xh", value + 8192);
        } else {
            int cents = (value > 0 ? value + 99 : value - 99) * 200 / 8192;
            desc = FormatListNumber(
                "Pitch Bend = %i cents, unless RPN pitch sensitivity precedes (1 cent = 1/100th semitone)", cents);
            label = "cents";
            shown = FormatListNumber("%i", cents);
        }
    } else if (cls == RUNTIME_CLASS(CEventTempo)) {
        if (mode == 2) {
            desc = FormatListNumber("Tempo = %i beats per minute", value);
            label = "beats per minute";
        } else {
            label = "msec/qtr-note";
        }
        // The number is printed as passed in every mode and only the label changes, so the caller
        // must pass it in the unit that the label names.
        shown = FormatListNumber(number, value);
    } else if (controller == 10) {
        label = hex ? "(0=L,40h=mid,7Fh=R)" : "(-64=L,0=mid,63=R)";
        if (mode == 2) {
            if (value == 63) {
                desc = "Pan = 63 (balanced)";
            } else {
                char buffer[96];
                std::snprintf(buffer, sizeof buffer, "Pan = %i (-64 to 63) = %i %s", value, std::abs(value - 63),
                              value < 64 ? "left" : "right");
                desc = buffer;
            }
        }
        shown = hex ? FormatListNumber("%Xh", value) : FormatListNumber("%i", value - 64);
    } else if (controller == 8) {
        if (hex) {
            label = "(0=L,2000h=mid,3FFFh=R)";
            shown = FormatListNumber("%Xh", value);
        } else {
            // Percent from the centre 8192, rounded to nearest. 819200 is the centre times 100,
            // and 4100, about half the divisor, is added on the right and subtracted on the left,
            // because the division truncates towards zero. So 0 gives -823300 / 8192 = -100, 8192
            // gives -4100 / 8192 = 0 and 16383 gives 823200 / 8192 = 100.
            int a = (value * 100 - 815100 - (value <= 8192 ? 8200 : 0)) / 8192;
            if (a == 0) {
                desc = "Balance = centered";
            } else {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "Balance = %i%% %s", std::abs(a), a < 0 ? "left" : "right");
                desc = buffer;
            }
            label = "(-8192=L,0=mid,8192=R)";
            shown = FormatListNumber("%i", value - 8192);
        }
    } else if (const SControllerInfo* row = FindControllerInfo(controller)) {
        char buffer[160];
        const char* name = row->name;
        switch (row->displayType) {
        case 6:
        case 7: {
            // The factor 1005 instead of 1000 lifts the top of the range over the truncation: 8191
            // gives 8231955 / 81920 = 100, where 1000 would give 99. The product is made in 64
            // bits so that no int value can overflow it.
            int percent = row->displayType == 6 ? int(std::int64_t(value) * 1005 / 81920)
                                                : int(std::int64_t(value) * 1005 / 163830);
            std::snprintf(buffer, sizeof buffer, "%s = %i%%", name, percent);
            desc = buffer;
            if (mode == 2) {
                label = "(0 to 100%)";
                shown = FormatListNumber("%i", percent);
            } else {
                label = row->displayType == 6 ? (hex ? "(0 to 1FFFh)" : "(0 to 8191)")
                                              : (hex ? "(0 to 3FFFh)" : "(0 to 16383)");
                shown = FormatListNumber(number, value);
            }
            break;
        }
        case 8: {
            // The upper half of the 7-bit range counts as on, the same split that
            // InsertContinuousEvent uses for switches.
            const bool on = value >= 64;
            std::snprintf(buffer, sizeof buffer, "%s = %s", name, on ? "On" : "Off");
            desc = buffer;
            label = hex ? "(off=0-3Fh,on=40h-7Fh)" : "(off=0-63,on=64-127)";
            std::snprintf(buffer, sizeof buffer, hex ? "%Xh (%s)" : "%i (%s)", value, on ? "on" : "off");
            shown = buffer;
            break;
        }
        default: {
            static const char* const kSuffix[6] = {"", " (0 to 127)", "", "", " (0 to 16383)", ""};
            static const char* const kDecimal[6] = {"(0 to 127)",   "(0 to 127)",   "(-64 to 63)",
                                                    "(0 to 16383)", "(0 to 16383)", "(-8192 to 8191)"};
            static const char* const kHex[6] = {"(0 to 7Fh)",   "(0 to 7Fh)",   "(0 to 7Fh)",
                                                "(0 to 3FFFh)", "(0 to 3FFFh)", "(0 to 3FFFh)"};
            // The three tables below have six entries each. Clamping keeps a display type without
            // a case of its own inside them: 9 would use entry 5.
            int type = std::clamp(row->displayType, 0, 5);
            std::snprintf(buffer, sizeof buffer, "%s = %i%s", name, value, kSuffix[type]);
            desc = buffer;
            label = hex ? kHex[type] : kDecimal[type];
            shown = FormatListNumber(number, value);
            break;
        }
        }
    } else {
        shown = FormatListNumber(number, value);
        label = hex ? "(0 to 7Fh)" : "(0 to 127)";
    }
    if (description) *description = desc;
    if (rangeLabel) *rangeLabel = label;
    if (valueText) *valueText = shown;
}

CEventContinuous* InsertContinuousEvent(CUndoManager* undo, const CRuntimeClass* cls, int key, CEventStream* stream,
                                        std::int32_t tick, int value, bool replace) {
    if (!stream) return nullptr;
    CEventContinuous* event = nullptr;
    if (cls == RUNTIME_CLASS(CEventPitchBend)) {
        // Pitch bend and tempo are built with a starting value that SetValue replaces at once, so
        // that the caller's value goes through the class's own conversion.
        auto* bend = new CEventPitchBend(undo, stream, tick, 0, 64, true);
        bend->SetValue(undo, value);
        event = bend;
    } else if (cls == RUNTIME_CLASS(CEventTempo)) {
        auto* tempo = new CEventTempo(undo, stream, tick, 500000, true);
        tempo->SetValue(undo, value);
        event = tempo;
    } else if (cls == RUNTIME_CLASS(CEventControlChange)) {
        event = new CEventControlChange(undo, stream, tick, key, value, true);
    } else if (cls == RUNTIME_CLASS(CEventPressure)) {
        event = new CEventPressure(undo, stream, tick, key, 0, value, true);
    } else {
        // Nothing has been created or inserted by this point, so an unknown class leaves the
        // stream as it was.
        return nullptr;
    }
    if (replace) {
        const SContinuousKind kind{cls, key};
        // Collected first and deleted afterwards, because the walk takes GetNext from the current
        // event and must not depend on one just deleted.
        std::vector<CMidiEvent*> doomed;
        // Several events may share the tick, so the walk goes back to the first of them and then
        // forward over all. The new event matches its own kind and has to be left out by pointer;
        // controllers with another key stay.
        CMidiEvent* p = event;
        while (p->GetPrev() && p->GetPrev()->GetTick() == tick) p = p->GetPrev();
        for (; p && p->GetTick() == tick; p = p->GetNext())
            if (p != event && p->MatchesContinuousKind(kind)) doomed.push_back(p);
        for (CMidiEvent* e : doomed) e->Delete(undo);
    }
    // 0 and 127 are already normal and cost no further edit. Anything from 1 to 63 turns off and
    // from 64 to 126 on, so 100 becomes 127.
    if (event->IsSwitch()) {
        int v = event->GetValue();
        if (v >= 1 && v <= 63)
            event->SetValue(undo, 0);
        else if (v >= 64 && v <= 126)
            event->SetValue(undo, 127);
    }
    return event;
}

CEventContinuous* InsertContinuousEvent(CUndoManager* undo, const CRuntimeClass* cls, int key, CTrack* track,
                                        std::int32_t tick, int value, bool replace) {
    return track ? InsertContinuousEvent(undo, cls, key, track->GetEventStream(), tick, value, replace) : nullptr;
}

}  // namespace KE
