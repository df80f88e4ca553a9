#include "app/shell/PaletteIcons.h"

namespace CX {

QIcon CPaletteIcons::TabIcon(int) { return {}; }
QIcon CPaletteIcons::ButtonIcon(int) { return {}; }
QIcon CPaletteIcons::OptionIcon(int, int) { return {}; }
QString CPaletteIcons::OptionText(int) { return {}; }

}  // namespace CX
