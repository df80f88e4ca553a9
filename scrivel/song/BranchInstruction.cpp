#include "scrivel/song/BranchInstruction.h"

#include "platform/core/Archive.h"

namespace KE {

IMPLEMENT_SERIAL(CBranchInstruction, CObject, VERSIONABLE_SCHEMA | 600)

void CBranchInstruction::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void CBranchInstruction::SetNext(CUndoManager* undo, CBranchInstruction* next) {
    PrepareModify(undo);
    m_pNext = next;
}

void CBranchInstruction::SetContinuation(CUndoManager* undo, int continuation) {
    PrepareModify(undo);
    m_nContinuation = continuation;
}

void CBranchInstruction::SetPass(CUndoManager* undo, int pass) {
    PrepareModify(undo);
    m_nPass = pass;
}

void CBranchInstruction::SetLabel(CUndoManager* undo, const std::string& label) {
    PrepareModify(undo);
    m_strLabel = label;
}

void CBranchInstruction::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    auto* s = static_cast<CBranchInstructionUndoSnapshot*>(snapshot);
    if (save) {
        s->next = m_pNext;
        s->continuation = m_nContinuation;
        s->count = m_nCount;
        s->label = m_strLabel;
        s->pass = m_nPass;
        s->first = m_nFirst;
    } else {
        m_pNext = s->next;
        m_nContinuation = s->continuation;
        m_nCount = s->count;
        m_strLabel = s->label;
        m_nPass = s->pass;
        m_nFirst = s->first;
    }
}

}  // namespace KE
