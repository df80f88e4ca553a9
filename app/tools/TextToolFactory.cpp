#include "app/tools/TextTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeTextFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kText:
        return std::make_unique<CTextTool>(manager);
    default:
        return nullptr;
    }
}

}  // namespace CX
