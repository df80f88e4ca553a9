#pragma once
// General MIDI program and percussion names, and velocity scaling.
#include <string>

#include "platform/core/Types.h"

namespace KE {

// Name and abbreviation of a General MIDI program (0..127); false outside.
bool GetGMProgramNames(int program, std::string& name, std::string& abbreviation);
void GetGMDrumNoteRange(int& low, int& high);
// The percussion key's name for keys 35..81, else a single blank.
std::string GetGMDrumName(int key);
// Control 0..100: 50 keeps the velocity, above pulls it towards 127, below towards 0.
int ScaleVelocity(int velocity, int control);

}  // namespace KE
