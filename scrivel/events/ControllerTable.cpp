/*
 * Holds a fixed table of MIDI controllers and answers how controller numbers pair up into 14-bit
 * values. The lookups return rows of constant data that lives as long as the program, so callers
 * never free them. The pair tests go by number alone and do not read the table, so 3 or 99 is half
 * of a pair though neither has a row; a change to the pairing has to be made in both places.
 */
#include "scrivel/events/ControllerTable.h"

#include <array>

namespace KE {

namespace {

// The size must equal the number of rows: if larger, the spare rows would be zeros with a null
// name, and FindControllerInfo(0) would return one. Default and centre are on each controller's
// own scale, so Balance has 8192 of 0..16383 where Pan's centre is 63 of 0..127.
constexpr std::array<SControllerInfo, 55> kControllers = {{
    {1, 33, 0, 0, 1, 1, 0, 4, "Modulation Wheel"},
    {2, 34, 0, 0, 1, 1, 0, 4, "Breath Controller"},
    {4, 36, 0, 0, 1, 1, 0, 4, "Foot Pedal"},
    {5, 37, 0, 0, 1, 1, 0, 4, "Portamento Time"},
    {6, 38, 0, 0, 0, 0, 0, 4, "Data Entry"},
    {7, 0, 0, 96, 0, 0, 0, 1, "Volume"},
    {8, 40, 8192, 8192, 1, 1, 0, 5, "Balance"},
    {10, 0, 0, 63, 1, 1, 0, 2, "Pan"},
    {11, 43, 16383, 16383, 1, 0, 0, 7, "Expression"},
    {12, 44, 0, 0, 0, 1, 0, 4, "Effect Control 1"},
    {13, 45, 0, 0, 0, 1, 0, 4, "Effect Control 2"},
    {16, 48, 0, 0, 0, 1, 0, 4, "General Purpose Slider 1"},
    {17, 49, 0, 0, 0, 1, 0, 4, "General Purpose Slider 2"},
    {18, 50, 0, 0, 0, 1, 0, 4, "General Purpose Slider 3"},
    {19, 51, 0, 0, 0, 1, 0, 4, "General Purpose Slider 4"},
    {20, 52, 0, 0, 0, 1, 0, 4, "Controller #20"},
    {21, 53, 0, 0, 0, 1, 0, 4, "Controller #21"},
    {22, 54, 0, 0, 0, 1, 0, 4, "Controller #22"},
    {23, 55, 0, 0, 0, 1, 0, 4, "Controller #23"},
    {24, 56, 0, 0, 0, 1, 0, 4, "Controller #24"},
    {25, 57, 0, 0, 0, 1, 0, 4, "Controller #25"},
    {26, 58, 0, 0, 0, 1, 0, 4, "Controller #26"},
    {27, 59, 0, 0, 0, 1, 0, 4, "Controller #27"},
    {28, 60, 0, 0, 0, 1, 0, 4, "Controller #28"},
    {29, 61, 0, 0, 0, 1, 0, 4, "Controller #29"},
    {30, 62, 0, 0, 0, 1, 0, 4, "Controller #30"},
    {31, 63, 0, 0, 0, 1, 0, 4, "Controller #31"},
    {64, 0, 0, 0, 1, 1, 1, 8, "Sustain Pedal"},
    {65, 0, 0, 0, 1, 1, 1, 8, "Portamento"},
    {66, 0, 0, 0, 1, 1, 1, 8, "Sustenuto"},
    {67, 0, 0, 0, 1, 1, 1, 8, "Soft Pedal"},
    {68, 0, 0, 0, 1, 1, 1, 8, "Legato Pedal"},
    {69, 0, 0, 0, 1, 1, 1, 8, "Hold 2 Pedal"},
    {70, 0, 0, 0, 0, 1, 0, 0, "Sound Variation"},
    {71, 0, 0, 0, 0, 1, 0, 0, "Sound Timbre"},
    {72, 0, 0, 0, 0, 0, 0, 0, "Sound Release Time"},
    {73, 0, 0, 0, 0, 0, 0, 0, "Sound Attack Time"},
    {74, 0, 0, 0, 0, 0, 0, 0, "Sound Brightness"},
    {75, 0, 0, 0, 0, 0, 0, 0, "Sound Control 6"},
    {76, 0, 0, 0, 0, 0, 0, 0, "Sound Control 7"},
    {77, 0, 0, 0, 0, 0, 0, 0, "Sound Control 8"},
    {78, 0, 0, 0, 0, 0, 0, 0, "Sound Control 9"},
    {79, 0, 0, 0, 0, 0, 0, 0, "Sound Control 10"},
    {80, 0, 0, 0, 0, 0, 1, 8, "General Purpose Button 1"},
    {81, 0, 0, 0, 0, 0, 1, 8, "General Purpose Button 2"},
    {82, 0, 0, 0, 0, 0, 1, 8, "General Purpose Button 3"},
    {83, 0, 0, 0, 0, 0, 1, 8, "General Purpose Button 4"},
    {84, 0, 0, 0, 0, 0, 0, 0, "Portamento Control"},
    {91, 0, 0, 0, 0, 0, 0, 0, "Effects Level"},
    {92, 0, 0, 0, 0, 0, 0, 0, "Tremulo Level"},
    {93, 0, 0, 0, 0, 0, 0, 0, "Chorus Level"},
    {94, 0, 0, 0, 0, 0, 0, 0, "Celeste Level"},
    {95, 0, 0, 0, 0, 0, 0, 0, "Phaser Level"},
    {96, 0, 0, 0, 0, 0, 0, 0, "Data Increment"},
    {97, 0, 0, 0, 0, 0, 0, 0, "Data Decrement"},
}};

}  // namespace

int GetControllerCount() { return static_cast<int>(kControllers.size()); }

// at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t in the cast
// and is refused too.
const SControllerInfo& GetControllerInfoAt(int index) { return kControllers.at(static_cast<size_t>(index)); }

const SControllerInfo* FindControllerInfo(int controller) {
    for (const auto& row : kControllers)
        if (row.controller == controller) return &row;
    return nullptr;
}

bool IsHighHalfOfPair(int controller, int* lowHalf, bool* sevenBitOnly) {
    int low = 0;
    bool seven = false;
    if (controller >= 0 && controller <= 31) {
        low = controller + 32;
        // Controller 7 gives low half 39 and returns true; only this flag tells the caller that
        // the value has 7 bits.
        seven = controller == 7 || controller == 10;
    } else if (controller == 99) {
        low = 98;
    } else if (controller == 101) {
        low = 100;
    } else {
        return false;
    }
    // Written only after a match, so on false the caller's variables keep their values; either
    // pointer may be null.
    if (lowHalf) *lowHalf = low;
    if (sevenBitOnly) *sevenBitOnly = seven;
    return true;
}

bool IsLowHalfOfPair(int controller, int* highHalf, bool* ignored) {
    int high = 0;
    bool ign = false;
    if (controller >= 32 && controller <= 63) {
        high = controller - 32;
        // 39 and 42 are 7 + 32 and 10 + 32, so this test must change along with the one in
        // IsHighHalfOfPair.
        ign = controller == 39 || controller == 42;
    } else if (controller == 98) {
        high = 99;
    } else if (controller == 100) {
        high = 101;
    } else {
        return false;
    }
    if (highHalf) *highHalf = high;
    if (ignored) *ignored = ign;
    return true;
}

bool IsFourteenBitController(int controller) {
    // Narrower than IsHighHalfOfPair, which also accepts 7, 10, 99 and 101: 11 is true in both, 99
    // only there.
    return controller >= 0 && controller <= 31 && controller != 7 && controller != 10;
}

}  // namespace KE
