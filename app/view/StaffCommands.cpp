#include "app/view/StaffCommands.h"

#include "app/view/CantrixView.h"

namespace CX {

bool CStaffCommands::OnCommand(CCantrixView& /*view*/, int /*id*/) { return false; }

}  // namespace CX
namespace CX {
bool CStaffCommands::OnUpdate(CCantrixView&, int, bool&, bool&, QString&) { return false; }
}  // namespace CX
