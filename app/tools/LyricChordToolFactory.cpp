/*
 * Creates the chord-name or lyric tool for a tool kind, and holds the set of dialog slots that
 * Current hands out.
 */
#include "app/tools/ChordNameTool.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/LyricTool.h"
#include "app/tools/ToolFactory.h"

namespace CX {

namespace {

CLyricChordToolDialogs* g_installed = nullptr;

}  // namespace

CLyricChordToolDialogs& CLyricChordToolDialogs::Current() {
    static CLyricChordToolDialogs program;
    return g_installed ? *g_installed : program;
}

// Keeps only the pointer, so the set must outlive its installation; null brings back the program's
// set.
void CLyricChordToolDialogs::Install(CLyricChordToolDialogs* dialogs) { g_installed = dialogs; }

std::unique_ptr<CTool> MakeLyricChordFamilyTool(CToolMgr::EKind kind, CToolMgr& manager) {
    switch (kind) {
    case CToolMgr::kChordName:
        return std::make_unique<CChordNameTool>(manager);
    case CToolMgr::kLyric:
        return std::make_unique<CLyricTool>(manager);
    default:
        return nullptr;
    }
}

}  // namespace CX
