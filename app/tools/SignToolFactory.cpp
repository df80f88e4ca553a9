#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeSignFamilyTool(CToolMgr::EKind, CToolMgr&) {
    return nullptr;
}

}  // namespace CX
