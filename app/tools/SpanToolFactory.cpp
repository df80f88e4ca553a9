/*
 * Maps a tool kind to a newly made slur, symbol, pedal or similar tool, bound to the given manager
 * and owned by the caller.
 */
#include "app/tools/HairpinTool.h"
#include "app/tools/LineTool.h"
#include "app/tools/OctaveLineTool.h"
#include "app/tools/PedalTool.h"
#include "app/tools/SlurTool.h"
#include "app/tools/SymbolTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeSpanFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kCrescendo:
        return std::make_unique<CCrescendoTool>(manager);
    case CToolMgr::kOctave:
        return std::make_unique<COctaveTool>(manager);
    case CToolMgr::kPedal:
        return std::make_unique<CPedalTool>(manager);
    case CToolMgr::kShape:
        return std::make_unique<CShapeTool>(manager);
    case CToolMgr::kSlur:
        return std::make_unique<CSlurTool>(manager);
    case CToolMgr::kSymbol:
        return std::make_unique<CSymbolTool>(manager);
    // Kinds outside this family give null, so the caller must test the result before using it.
    default:
        return nullptr;
    }
}

}  // namespace CX
