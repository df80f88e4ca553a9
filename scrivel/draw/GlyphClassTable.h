#pragma once
// The glyph class of each music-font code: how far below the baseline of a
// text a glyph written into it with an escape ("\071") is placed, in logical
// units of the text's context. Built once at engine start.
#include "platform/core/Types.h"

namespace KE {

void InitGlyphClassTable();
// 0 for codes without a class, and for every code before the table is built.
LONG GetGlyphClass(BYTE code);

}  // namespace KE
