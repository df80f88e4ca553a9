#include "app/view/FontSpacingCommands.h"

#include "app/view/CantrixView.h"

namespace CX {

bool CFontSpacingCommands::OnCommand(CCantrixView& /*view*/, int /*id*/) { return false; }

}  // namespace CX
namespace CX {
bool CFontSpacingCommands::OnUpdate(CCantrixView&, int, bool&, bool&, QString&) { return false; }
}  // namespace CX
