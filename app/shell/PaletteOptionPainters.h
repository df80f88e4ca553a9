#pragma once
// The third-level options' pictures, one file per group of palette pages;
// each answers an empty painter for a command that is not its own.
#include "app/shell/PaletteDrawing.h"

namespace CX::palettedraw {

// Notes and Rests, Text, Staff Symbols.
Painter NoteSymbolOptionPainter(int command);
// Expressions, Lines, Layout, Piano Roll, Note Velocity, Sound Changes and the last page.
Painter MarkOptionPainter(int command);

}  // namespace CX::palettedraw
