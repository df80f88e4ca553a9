#include "app/shell/CommandId.h"
#include "app/shell/PaletteOptionPainters.h"

namespace CX::palettedraw {

Painter MarkOptionPainter(int /*command*/) { return {}; }

}  // namespace CX::palettedraw
