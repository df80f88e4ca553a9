/*
 * Makes a new tool of the sign family for a tool kind and hands its ownership to the caller. A
 * kind outside the family gives null, which callers must check.
 */
#include "app/tools/AccentTool.h"
#include "app/tools/BeamTool.h"
#include "app/tools/GraceNoteTool.h"
#include "app/tools/OrnamentTool.h"
#include "app/tools/RestTool.h"
#include "app/tools/SignToolDialogs.h"
#include "app/tools/TieTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeSignFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kRest:
        return std::make_unique<CRestTool>(manager);
    case CToolMgr::kBeam:
        return std::make_unique<CBeamTool>(manager);
    case CToolMgr::kAccent:
        return std::make_unique<CAccentTool>(manager);
    case CToolMgr::kGraceNote:
        return std::make_unique<CGraceNoteTool>(manager);
    // The slots are filled before the tool exists, so its commands find a dialog from the start.
    // Choosing this kind again changes nothing in a filled slot.
    case CToolMgr::kOrnament:
        // The ornament accidental dialog is this family's own.
        CSignToolDialogs::FillProgramDialogs();
        return std::make_unique<COrnamentTool>(manager);
    case CToolMgr::kTie:
        return std::make_unique<CTieTool>(manager);
    default:
        return nullptr;
    }
}

}  // namespace CX
