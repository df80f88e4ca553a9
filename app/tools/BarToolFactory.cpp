/*
 * Creates the tool object for a kind of the barline family, bound to the given manager, and passes
 * its ownership to the caller.
 */
#include "app/tools/AdjustmentBarlineTool.h"
#include "app/tools/BarlineTool.h"
#include "app/tools/BracketTool.h"
#include "app/tools/ClefTool.h"
#include "app/tools/DynamicMarkTool.h"
#include "app/tools/KeySigTool.h"
#include "app/tools/LayoutTool.h"
#include "app/tools/MeterTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

// A kind without a case here comes out as null, so a further tool of this family needs its own
// case.
std::unique_ptr<CTool> MakeBarFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kBarline:
        return std::make_unique<CBarlineTool>(manager);
    case CToolMgr::kClef:
        return std::make_unique<CClefTool>(manager);
    case CToolMgr::kKeySig:
        return std::make_unique<CKeySigTool>(manager);
    case CToolMgr::kLayout:
        return std::make_unique<CLayoutTool>(manager);
    case CToolMgr::kMeter:
        return std::make_unique<CMeterTool>(manager);
    case CToolMgr::kBracket:
        return std::make_unique<CBracketTool>(manager);
    case CToolMgr::kDynamicMark:
        return std::make_unique<CDynamicMarkTool>(manager);
    case CToolMgr::kAdjustmentBarline:
        return std::make_unique<CAdjustmentBarlineTool>(manager);
    default:
        // Null means that the kind is not listed above; a failed allocation throws instead.
        return nullptr;
    }
}

}  // namespace CX
