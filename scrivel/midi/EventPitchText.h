#pragma once
// Pitch texts of the event list: "C5 (60)" style names and the pitch field
// typed back into a cell.
#include <string>

namespace KE {

// The display name with its octave (60 gives "C5"), with " (%i)" when asked.
std::string FormatEventPitchName(int pitch, bool withNumber);
// Reads "%i (%s)" or "%Xh (%s)"; false with "Expecting pitch in hexidecimal." when unreadable.
bool ParseEventPitch(const std::string& text, int currentPitch, bool hex, int& pitch, std::string& error);
// VelocityScale: scale 50 keeps the value; the result lies in 0..127.
int ScaleEventVelocity(int value, int scale);

}  // namespace KE
