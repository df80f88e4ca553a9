/*
 * Finds the tool for a kind by asking the family makers one after another; a null pointer means
 * "not my kind" and passes the question on.
 */
#include "app/tools/ToolFactory.h"

#include "app/tools/NoteTool.h"

namespace CX {

std::unique_ptr<CTool> MakeNoteFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    if (kind == CToolMgr::kNote) return std::make_unique<CNoteTool>(manager);
    return nullptr;
}

std::unique_ptr<CTool> MakeProgramTool(CToolMgr::EKind kind, CToolMgr& manager) {
    if (auto tool = MakeNoteFamilyTool(kind, manager)) return tool;
    if (auto tool = MakeSignFamilyTool(kind, manager)) return tool;
    if (auto tool = MakeSpanFamilyTool(kind, manager)) return tool;
    if (auto tool = MakeTextFamilyTool(kind, manager)) return tool;
    if (auto tool = MakeGraphFamilyTool(kind, manager)) return tool;
    if (auto tool = MakeLyricChordFamilyTool(kind, manager)) return tool;
    // The last family's answer is returned as it is, so a kind nobody knows gives null.
    return MakeBarFamilyTool(kind, manager);
}

}  // namespace CX
