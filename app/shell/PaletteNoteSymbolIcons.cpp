#include "app/shell/CommandId.h"
#include "app/shell/PaletteOptionPainters.h"

namespace CX::palettedraw {

Painter NoteSymbolOptionPainter(int /*command*/) { return {}; }

}  // namespace CX::palettedraw
