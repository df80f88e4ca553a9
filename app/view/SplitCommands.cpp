#include "app/view/SplitCommands.h"

#include "app/view/CantrixView.h"

namespace CX {

bool CSplitCommands::OnCommand(CCantrixView& /*view*/, int /*id*/) { return false; }

}  // namespace CX
