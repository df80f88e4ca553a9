#pragma once
// Makes the program's edit tools, one family per file, so that each family
// registers its kinds without touching the others.
#include <memory>

#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"

namespace CX {

// The note tool and the no-object tool.
std::unique_ptr<CTool> MakeNoteFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// Rests, grace notes, ties, beams, accents and ornaments.
std::unique_ptr<CTool> MakeSignFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// Barlines, clefs, keys, meters, layout, brackets and dynamics.
std::unique_ptr<CTool> MakeBarFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// Hairpins, octave lines, pedal marks, lines, slurs and symbols.
std::unique_ptr<CTool> MakeSpanFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// Free text, page texts, sound changes and rehearsal marks.
std::unique_ptr<CTool> MakeTextFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// The graph tool.
std::unique_ptr<CTool> MakeGraphFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);
// Chord names and lyrics.
std::unique_ptr<CTool> MakeLyricChordFamilyTool(CToolMgr::EKind kind, CToolMgr& manager);

// The program's factory: the first family that knows the kind makes it.
std::unique_ptr<CTool> MakeProgramTool(CToolMgr::EKind kind, CToolMgr& manager);

}  // namespace CX
