#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeBarFamilyTool(CToolMgr::EKind, CToolMgr&) {
    return nullptr;
}

}  // namespace CX
