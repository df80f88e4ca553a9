/*
 * Creates the tool for one of four kinds and hands its ownership to the caller; any other kind
 * gives null, which the caller has to check before it uses the result.
 */
#include "app/tools/InstrumentSoundChangeTool.h"
#include "app/tools/PageTextTool.h"
#include "app/tools/RehearsalMarkTool.h"
#include "app/tools/TextTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

std::unique_ptr<CTool> MakeTextFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kText:
        return std::make_unique<CTextTool>(manager);
    case CToolMgr::kPageText:
        return std::make_unique<CPageTextTool>(manager);
    case CToolMgr::kInstrumentSoundChange:
        return std::make_unique<CInstrumentSoundChangeTool>(manager);
    case CToolMgr::kRehearsalMark:
        return std::make_unique<CRehearsalMarkTool>(manager);
    default:
        return nullptr;
    }
}

}  // namespace CX
