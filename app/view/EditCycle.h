#pragma once
// The view's side of an edit: every change a command, a tool or a dialog
// makes to the song runs between BeginEdit and EndEdit as one named undo
// transaction; undo and redo from the menu or the drop-down lists run here
// too, so that both stop the layout worker first and update the views once.
#include <string>

#include "app/shell/CommandId.h"

namespace CX {

class CEditCycleView;
class CViewUndoObject;

class CEditCycle {
public:
    // The commands that undo or redo one step, and the first entries of the
    // drop-down lists (entry i undoes or redoes i + 1 steps).
    static constexpr int kUndoCommand = CommandId::ToolbarUndo;
    static constexpr int kRedoCommand = CommandId::ToolbarRedo;
    static constexpr int kFirstUndoEntry = CommandId::EditUndo1;
    static constexpr int kFirstRedoEntry = CommandId::EditRedo1;
    static constexpr int kListEntries = 12;

    CEditCycle(CEditCycleView& view, CViewUndoObject& undoObject);

    // 0 when refused (the song plays and refusal was asked for, or there is no
    // score); then nothing changed and the edit must not be closed. Else 1.
    int BeginEdit(const std::string& name, unsigned commandId = 0, bool refuseWhilePlaying = true);
    // A negative measure means the current page's last measure (it stays
    // negative without a current page). 1 when the edit was kept, 0 when it
    // was rolled back.
    int EndEdit(long measure, bool modified = true);
    // As EndEdit, a negative measure passed on as it is.
    int EndEditAt(long measure, bool modified = true);
    // Rolls the open edit back: the song and the view state are as before it.
    void AbortEdit();
    // Lets the view's state join the newest completed transaction, for tools
    // that close their edit before the view's state is final.
    void RecordViewStateInLastEdit();

    // Undoes or redoes up to the given number of steps; the number done.
    // Refused while the song plays.
    int UndoRedo(bool undo, int steps);
    // Undo, redo and the list entries; false for every other command.
    bool OnUndoRedoCommand(int id);

private:
    CEditCycleView& m_view;
    CViewUndoObject& m_undoObject;
};

}  // namespace CX
