#pragma once
// The song fonts of the symbols' texts: the global font of a purpose of the
// current part or of a text's own font index (0 meaning the purpose's), and
// measuring and drawing a line of text in such a font, in logical units.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelGeometry.h"

namespace KE {

class COndrel;
class CScrivelDC;

// The global font of the current part's font for a purpose; -1 without a part
// or fonts.
LONG PurposeFontIndex(const COndrel* object, int purpose);
// The global font of a song font index, the purpose's when it is 0; -1 without
// a part or fonts.
LONG TextFontIndex(const COndrel* object, LONG songFontIndex, int purpose);
// The song font index a text shows: its own, else the part's for the purpose (0
// without a part).
LONG EffectiveSongFont(const COndrel* object, LONG songFontIndex, int purpose);
// Width and height (ascent plus descent) of one line; (0, 0) without a font.
CSize MeasureSongText(CScrivelDC& dc, LONG globalFont, const std::string& text);
// The distance from a line's top to its baseline; 0 without a font.
LONG SongTextAscent(CScrivelDC& dc, LONG globalFont);
// The line with its cell's top left at (x, y), in the colour of the state word.
void DrawSongText(CScrivelDC& dc, LONG globalFont, LONG x, LONG y, const std::string& text, DWORD state);

}  // namespace KE
