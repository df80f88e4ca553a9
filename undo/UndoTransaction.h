#pragma once
// One named step of the undo history: the atoms of every object it changed.
#include <string>

namespace KE {

class CUndoAtom;
class CUndoManager;

class CUndoTransaction {
public:
    CUndoTransaction(CUndoManager* manager, const char* name, int commandId);
    CUndoTransaction(const CUndoTransaction&) = delete;
    CUndoTransaction& operator=(const CUndoTransaction&) = delete;
    ~CUndoTransaction();

    // Copies the name into buffer. No name: stores "" (size > 0), returns 0.
    // Null buffer: returns the length. A name of size bytes or more is cut
    // to at most size - 1 bytes (never inside a UTF-8 character) and size is
    // returned; otherwise the length is returned.
    int GetName(char* buffer, int size) const;
    const std::string& GetNameText() const { return m_name; }
    bool HasName() const { return m_bHasName; }
    void SetName(const char* text);

    int GetCommandId() const { return m_nCommandId; }
    bool IsUndone() const { return m_bUndone; }
    CUndoManager* GetManager() const { return m_pManager; }
    CUndoTransaction* GetPrev() const { return m_pPrev; }
    CUndoTransaction* GetNext() const { return m_pNextTxn; }
    CUndoAtom* GetFirstAtom() const { return m_pAtoms; }
    bool HasAtoms() const { return m_pAtoms != nullptr; }

    // Applies the transaction in the undo (true) or redo direction.
    void Apply(bool undo);
    // Merges this closed nested transaction into its parent; afterwards this
    // transaction holds no atoms.
    void MergeInto(CUndoTransaction* parent);

private:
    friend class CUndoAtom;
    friend class CUndoManager;

    CUndoManager* m_pManager;
    std::string m_name;
    bool m_bHasName = false;
    int m_nCommandId;
    bool m_bUndone = false;
    // Opened by ReopenLastTransaction: merges into the transaction before it.
    bool m_bContinuation = false;
    CUndoAtom* m_pAtoms = nullptr;   // newest first while recording
    CUndoAtom* m_pCursor = nullptr;  // moved past an atom that unlinks itself during a walk
    CUndoTransaction* m_pPrev = nullptr;
    CUndoTransaction* m_pNextTxn = nullptr;
};

}  // namespace KE
