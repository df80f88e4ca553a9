/*
 * Turns the command id of an undo or redo list entry into that many steps through the history.
 */
#include "app/shell/ShellDocument.h"

#include "undo/UndoManager.h"

namespace CX {

bool CShellDocument::OnCommand(int id) {
    const bool undo = id >= kFirstUndoEntry && id < kFirstUndoEntry + kMenuEntries;
    const bool redo = id >= kFirstRedoEntry && id < kFirstRedoEntry + kMenuEntries;
    if (!undo && !redo) return false;
    KE::CUndoManager* manager = UndoManager();
    if (!manager) return true;
    // The third undo entry, kFirstUndoEntry + 2, gives 3 steps; a shorter history ends the loop
    // early.
    const int steps = id - (undo ? kFirstUndoEntry : kFirstRedoEntry) + 1;
    bool moved = false;
    for (int i = 0; i < steps; ++i) {
        if (!(undo ? manager->Undo() : manager->Redo())) break;
        moved = true;
    }
    // Called once for the whole run, not per step.
    if (moved) AfterUndoRedo(undo);
    return true;
}

}  // namespace CX
