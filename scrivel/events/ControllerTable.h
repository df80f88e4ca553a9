#pragma once
// The table of known MIDI controllers and the rules for 14-bit controller
// pairs. Names, ranges, defaults and display formats of controller events,
// the event list and the controller graph all come from here.
#include <string>

namespace KE {

struct SControllerInfo {
    int controller;
    int lowHalf;  // paired low-half controller, 0 for none
    int defaultValue;
    int centreValue;
    int flagA;
    int flagB;
    int isSwitch;
    int displayType;  // 0..8, see FormatContinuousValue
    const char* name;
};

// Number of rows of the table (55).
int GetControllerCount();
// Row by index 0..count-1.
const SControllerInfo& GetControllerInfoAt(int index);
// Row of a controller number, or null when the controller is not in the table.
const SControllerInfo* FindControllerInfo(int controller);

// Controllers 0..31 (low half controller + 32; volume 7 and pan 10 are 7-bit
// only), 99 (low half 98) and 101 (low half 100).
bool IsHighHalfOfPair(int controller, int* lowHalf = nullptr, bool* sevenBitOnly = nullptr);
// Controllers 32..63 (high half controller - 32; 39 and 42 are ignored), 98
// (high half 99) and 100 (high half 101).
bool IsLowHalfOfPair(int controller, int* highHalf = nullptr, bool* ignored = nullptr);

// A high half whose value travels scaled by 128 (0..31 but 7 and 10).
bool IsFourteenBitController(int controller);

}  // namespace KE
