#include "app/dialogs/ProgramDialogs.h"

#include "app/view/ViewCommandDialogs.h"

namespace CX {

void FillPropertyDialogs(CViewCommandDialogs&) {}

}  // namespace CX
