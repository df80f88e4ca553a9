/*
 * Stores play-order instructions and records their changes for undo. A chain is saved as nested
 * objects in the base pass and its head then carries the numbers of the whole chain in later
 * passes, so the links must be loaded before any number is read. Each setter calls PrepareModify
 * ahead of its write, and snapshots go through the field list in the header.
 */
#include "scrivel/song/BranchInstruction.h"

#include <cstdint>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CBranchInstruction, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

constexpr WORD kOlderNumbersPass = 607;
constexpr WORD kHeadNumbersPass = 611;
constexpr WORD kMemberNumbersPass = 617;
constexpr WORD kOlderNumbersEnd = 610;
constexpr WORD kSkippedWordWithTail = 0x7FFF;

// The 16-bit casts fix the layout at six bytes an instruction: first, pass, count. The ReadShort
// calls must keep this order.
void storeNumbers(CArchive& ar, int first, int pass, int count) {
    ar << std::int16_t(first) << std::int16_t(pass) << std::int16_t(count);
}

}  // namespace

void CBranchInstruction::Serialize(CArchive& ar) {
    switch (GetStoragePass(ar)) {
    case kBaseStoragePass:
        if (ar.IsStoring()) {
            ar.WriteObject(m_pNext);
            ar << WORD(m_nContinuation);
            ar.WriteString(m_strLabel);
        } else {
            // Only the instruction before names the next one: never a cycle.
            m_pNext = ReadOwnedObjectAs<CBranchInstruction>(ar);
            m_nContinuation = ar.ReadWord();
            m_strLabel = ar.ReadString();
        }
        break;
    case kOlderNumbersPass:
        if (ar.IsLoading()) {
            const WORD last = GetIncrementalArchiveContext(ar).GetFileLastPass();
            // A file whose last pass is 606 or 611 is left unread here; from 611 on the head's
            // numbers have a pass of their own.
            if (last >= kOlderNumbersPass && last <= kOlderNumbersEnd) readOlderNumbers(ar);
        }
        break;
    case kHeadNumbersPass:
        serializeHeadNumbers(ar);
        break;
    case kMemberNumbersPass:
        serializeMemberNumbers(ar);
        break;
    default:
        break;
    }
}

// Each instruction's data is its next instruction's data, then a word (with
// four more bytes after 0x7FFF) and its own numbers: the last member comes first.
void CBranchInstruction::readOlderNumbers(CArchive& ar) {
    // For a chain A, B, C the file holds C's numbers first, so the links are gathered forwards and
    // then walked in reverse.
    std::vector<CBranchInstruction*> chain;
    for (CBranchInstruction* p = this; p; p = p->m_pNext) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CBranchInstruction* p = *it;
        if (ar.ReadWord() == kSkippedWordWithTail) ar.Skip(4);
        p->m_nFirst = ar.ReadShort();
        p->m_nPass = ar.ReadShort();
        p->m_nCount = ar.ReadShort();
    }
}

void CBranchInstruction::serializeHeadNumbers(CArchive& ar) {
    if (ar.IsStoring()) {
        storeNumbers(ar, m_nFirst, m_nPass, m_nCount);
    } else if (FileHoldsPass(ar, kHeadNumbersPass)) {
        m_nFirst = ar.ReadShort();
        m_nPass = ar.ReadShort();
        m_nCount = ar.ReadShort();
    } else {
        // Older chains fire their head at the first reach of its measure.
        m_nFirst = 0;
        // BuildPlayOrder fires an instruction once its pass is no greater than the visit counter,
        // which is 0 on a first visit, so -2 fires at once.
        m_nPass = kOldChainHeadPass;
    }
}

void CBranchInstruction::serializeMemberNumbers(CArchive& ar) {
    if (ar.IsStoring()) {
        // No member count is stored: loading follows the same links, so a chain of four takes
        // three sets of numbers, 18 bytes.
        for (CBranchInstruction* p = m_pNext; p; p = p->m_pNext) storeNumbers(ar, p->m_nFirst, p->m_nPass, p->m_nCount);
    } else if (FileHoldsPass(ar, kMemberNumbersPass)) {
        for (CBranchInstruction* p = m_pNext; p; p = p->m_pNext) {
            p->m_nFirst = ar.ReadShort();
            p->m_nPass = ar.ReadShort();
            p->m_nCount = ar.ReadShort();
        }
    }
}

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
    // One field list serves both directions, so a field added to the class must also be visited in
    // VisitSnapshotFields, or undo will not bring it back.
    SaveOrRestoreFields(*this, save, static_cast<CBranchInstructionUndoSnapshot&>(*snapshot));
}

}  // namespace KE
