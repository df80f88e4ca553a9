/*
 * Builds the tool for the graph kind; for every other kind the answer is null.
 */
#include "app/tools/ContinuousEventTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeGraphFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    if (kind == CToolMgr::kGraph) return std::make_unique<CContinuousEventTool>(manager);
    return nullptr;
}

}  // namespace CX
