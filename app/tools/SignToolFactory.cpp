#include "app/tools/RestTool.h"
#include "app/tools/SignToolDialogs.h"
#include "app/tools/TieTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeSignFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kRest:
        return std::make_unique<CRestTool>(manager);
    case CToolMgr::kTie:
        return std::make_unique<CTieTool>(manager);
    default:
        return nullptr;
    }
}

}  // namespace CX
