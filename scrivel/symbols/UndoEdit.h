#pragma once
// CUndoEdit: one named undo transaction of a symbol edit on the song's undo
// manager. Ending it keeps the changes; leaving the scope without ending it
// (an engine error on the way) rolls the changes back.
#include "undo/UndoManager.h"

namespace KE {

class CUndoEdit {
public:
    CUndoEdit(CUndoManager* undo, const char* name)
        : m_undo(undo), m_open(undo && undo->BeginTransaction(name, 0) != nullptr) {}
    ~CUndoEdit() {
        if (m_open) m_undo->RollBackTransaction();
    }
    CUndoEdit(const CUndoEdit&) = delete;
    CUndoEdit& operator=(const CUndoEdit&) = delete;

    void End() {
        if (m_open) m_undo->EndTransaction(1, 1);
        m_open = false;
    }

private:
    CUndoManager* m_undo;
    bool m_open;
};

}  // namespace KE
