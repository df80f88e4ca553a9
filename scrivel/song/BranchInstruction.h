#pragma once
// One play-order instruction: it closes a segment of consecutive measures
// (the measure that holds it is the segment's last) and says where play
// continues. Instructions of one measure form a chain and fire in chain order,
// at most one per visit of the measure.
#include <string>

#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

// Continuation that ends the song; values from kFirstNonMeasureTarget on are
// never measure indices.
constexpr int kContinueAtSongEnd = 16001;
constexpr int kFirstNonMeasureTarget = 15999;
// Pass value that files before the numbered passes leave in a chain head:
// the instruction fires at the first reach of its measure.
constexpr int kOldChainHeadPass = -2;

class CBranchInstruction;

// Undo state of an instruction: all its fields.
class CBranchInstructionUndoSnapshot : public CUndoSnapshot {
public:
    CBranchInstruction* next = nullptr;
    int continuation = 0;
    int count = 0;
    std::string label;
    int pass = 0;
    int first = 0;
};

class CBranchInstruction : public CObject, public CUndoObj {
    DECLARE_SERIAL(CBranchInstruction)
public:
    CBranchInstruction() : CUndoObj(nullptr) {}
    CBranchInstruction(CUndoManager* undo, int first, int continuation, const std::string& label, int count, int pass)
        : CUndoObj(undo),
          m_nContinuation(continuation),
          m_nCount(count),
          m_strLabel(label),
          m_nPass(pass),
          m_nFirst(first) {}
    ~CBranchInstruction() override = default;
    CBranchInstruction(const CBranchInstruction&) = delete;
    CBranchInstruction& operator=(const CBranchInstruction&) = delete;

    // Base pass: next (so a chain is written as nested objects), continuation
    // and label. The song's later passes reach only a chain's head, which
    // carries the numbers of the whole chain: pass 607 (read from files of
    // 607 to 610), 611 (the head's own) and 617 (those of the later members).
    void Serialize(CArchive& ar) override;

    CBranchInstruction* GetNext() const { return m_pNext; }
    int GetContinuation() const { return m_nContinuation; }
    int GetCount() const { return m_nCount; }
    const std::string& GetLabel() const { return m_strLabel; }
    int GetPass() const { return m_nPass; }
    int GetFirst() const { return m_nFirst; }

    void SetNext(CUndoManager* undo, CBranchInstruction* next);
    void SetContinuation(CUndoManager* undo, int continuation);
    void SetPass(CUndoManager* undo, int pass);
    void SetLabel(CUndoManager* undo, const std::string& label);

    CUndoSnapshot* CreateSnapshot() override { return new CBranchInstructionUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CBranchInstructionUndoSnapshot& s) {
        visit(m_pNext, s.next);
        visit(m_nContinuation, s.continuation);
        visit(m_nCount, s.count);
        visit(m_strLabel, s.label);
        visit(m_nPass, s.pass);
        visit(m_nFirst, s.first);
    }

private:
    void serializeHeadNumbers(CArchive& ar);
    void serializeMemberNumbers(CArchive& ar);
    void readOlderNumbers(CArchive& ar);

    CBranchInstruction* m_pNext = nullptr;
    int m_nContinuation = 0;
    int m_nCount = 0;
    std::string m_strLabel;
    int m_nPass = 0;
    int m_nFirst = 0;
};

}  // namespace KE
