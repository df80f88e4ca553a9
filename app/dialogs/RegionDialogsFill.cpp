#include "app/dialogs/ProgramDialogs.h"

#include "app/view/ViewCommandDialogs.h"

namespace CX {

void FillRegionDialogs(CViewCommandDialogs&) {}

}  // namespace CX
