#pragma once
// The application's names as the engine's messages put them in, the engine's
// own texts, and the release of the drawing caches at exit. The application
// sets both names once during start-up; before that they hold neutral
// defaults so that an early message still reads well.
#include <string>

#include "platform/core/Size.h"

namespace KE {

// The full name ("This Application" until set).
const std::string& GetEngineAppName();
// Stores a copy.
void SetEngineAppName(const std::string& text);
// The short name ("Application" until set).
const std::string& GetApplicationNameText();
void SetEngineAppShortName(const std::string& text);

// The engine text with the identifier; an unknown identifier empties the
// text. True when a non-empty text was loaded.
bool LoadEngineString(unsigned identifier, std::string& text);
// The message for a MIDI output device that another program holds: engine
// texts 3 and 4 joined, filled with the device name and the full name.
std::string FormatDeviceAllocatedMessage(const std::string& deviceName);

// Deletes the drawing-context prototypes, then every entry of the font
// table. Harmless when both are already empty.
void FreeEngineFontArray();

// Margin around the drawn sound-change symbol, in drawing units.
inline constexpr CSize SoundChangeSymbolMargin{16, 16};

}  // namespace KE
