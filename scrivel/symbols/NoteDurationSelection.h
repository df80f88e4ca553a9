#pragma once
// CNoteDurationSelection: the note-duration adjustment table learnt from, and
// applied to, the note heads selected in a score. The table lies below the
// drawn symbols, so the walks over a selection live here and take it.
#include <cstdint>

namespace KE {

class CNoteDurationAdjustmentTable;
class CScore;
class CUndoManager;

class CNoteDurationSelection {
public:
    // Each class with selected notes gets their average offset; values, when
    // given, receives the 13 results at positions 1 to 13. Heads that continue
    // a tie are left out, and each note's written duration is its chord's.
    static void LearnFromSelection(CNoteDurationAdjustmentTable& table, CScore& score, std::int32_t* values = nullptr);
    // Moves the played end of each selected note to its written end plus its
    // class's offset (recorded with the manager).
    static void ApplyToSelection(const CNoteDurationAdjustmentTable& table, CUndoManager* undo, CScore& score);
};

}  // namespace KE
