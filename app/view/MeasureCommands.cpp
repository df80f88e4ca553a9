#include "app/view/MeasureCommands.h"

#include "app/view/CantrixView.h"

namespace CX {

bool CMeasureCommands::OnCommand(CCantrixView& /*view*/, int /*id*/) { return false; }

}  // namespace CX
namespace CX {
bool CMeasureCommands::OnUpdate(CCantrixView&, int, bool&, bool&, QString&) { return false; }
}  // namespace CX
