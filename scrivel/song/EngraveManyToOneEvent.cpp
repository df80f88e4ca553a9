/*
 * Ties the written pieces of one played event into a doubly linked list whose head the event
 * holds. Attaching and detaching keep the event's head and both neighbours' links in step,
 * recording each object before changing it. The setters for single links leave the other side to
 * the caller. Links read from a file are checked as a whole only once the objects are loaded.
 */
#include "scrivel/song/EngraveManyToOneEvent.h"

#include <unordered_set>

#include "platform/core/Archive.h"
#include "scrivel/events/EventOneToManyEngrave.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

// Gives run-time class information but no creation from an archive; a derived class that is saved
// by itself has to supply that.
IMPLEMENT_DYNAMIC(CEngraveManyToOneEvent, CEngrave)

CEngraveManyToOneEvent::CEngraveManyToOneEvent(CUndoManager* undo, CEventOneToManyEngrave* event) : CEngrave(undo) {
    // During construction this runs the AttachToEvent of this class, even if a derived class
    // overrides it.
    if (event) AttachToEvent(undo, event);
}

void CEngraveManyToOneEvent::Serialize(CArchive& ar) {
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pEvent);
        ar.WriteObject(m_pNext);
        ar.WriteObject(m_pPrev);
        return;
    }
    m_pEvent = ReadEngraveRef<CEventOneToManyEngrave>(ar);
    m_pNext = ReadEngraveRef<CEngraveManyToOneEvent>(ar);
    m_pPrev = ReadEngraveRef<CEngraveManyToOneEvent>(ar);
    // Only a tie to itself is looked for here, as the neighbours may not be fully read yet;
    // CheckLoadedLinks does the rest.
    if (m_pNext == this || m_pPrev == this) RaiseDamagedSongData(&ar, "a written piece tied to itself");
}

void CEngraveManyToOneEvent::CheckLoadedLinks(const std::vector<CObject*>& loaded) {
    // Every piece must be reached from its event's head, each once, so that
    // walks along the pieces of a damaged file end.
    std::unordered_set<const CEngraveManyToOneEvent*> reached;
    for (CObject* object : loaded) {
        auto* event = dynamic_cast<CEventOneToManyEngrave*>(object);
        if (!event || !event->GetFirstPiece()) continue;
        auto* head = dynamic_cast<CEngraveManyToOneEvent*>(event->GetFirstPiece());
        if (!head || head->m_pPrev) RaiseDamagedSongData(nullptr, "an event whose first written piece is not first");
        for (CEngraveManyToOneEvent* p = head; p; p = p->m_pNext) {
            // The back link must match at each step, which also stops a ring: in A, B, C with C
            // leading back to B, B's previous piece is A and not C, so the walk ends with an
            // error.
            if (p->m_pEvent != event || (p->m_pNext && p->m_pNext->m_pPrev != p) || !reached.insert(p).second)
                RaiseDamagedSongData(nullptr, "a damaged chain of written pieces");
        }
    }
    // A separate loop, because a piece may come before its event in the loaded list.
    for (CObject* object : loaded) {
        auto* piece = dynamic_cast<CEngraveManyToOneEvent*>(object);
        if (!piece || reached.count(piece)) continue;
        // A piece outside every event's list stands alone.
        if (piece->m_pEvent || piece->m_pNext || piece->m_pPrev)
            RaiseDamagedSongData(nullptr, "a written piece outside its event's list");
    }
}

void CEngraveManyToOneEvent::Delete(CUndoManager* undo, int removeFromOwner) {
    DetachFromEvent(undo, 1);
    CEngrave::Delete(undo, removeFromOwner);
}

void CEngraveManyToOneEvent::AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* event) {
    PrepareModify(undo);
    if (m_pEvent) KE_INTERNAL_ERROR();
    m_pEvent = event;
    // New pieces go in at the head, so attaching A, then B, gives B, A. The old head must be
    // fetched before SetFirstPiece replaces it.
    auto* oldHead = static_cast<CEngraveManyToOneEvent*>(event->GetFirstPiece());
    event->SetFirstPiece(undo, this);
    m_pNext = oldHead;
    m_pPrev = nullptr;
    if (oldHead) {
        oldHead->PrepareModify(undo);
        oldHead->m_pPrev = this;
    }
}

void CEngraveManyToOneEvent::DetachFromEvent(CUndoManager* undo, int deleteEmptyEvent) {
    PrepareModify(undo);
    if (!m_pEvent) return;
    // Taking B out of A, B, C ties A to C both ways; taking A out makes B the head, with no
    // previous piece.
    if (m_pPrev) {
        m_pPrev->PrepareModify(undo);
        m_pPrev->m_pNext = m_pNext;
    } else {
        if (m_pEvent->GetFirstPiece() != this) KE_INTERNAL_ERROR();
        if (!m_pNext && deleteEmptyEvent) {
            CEventOneToManyEngrave* event = m_pEvent;
            // The head is emptied before the event is deleted, so the event no longer leads to
            // this piece.
            event->SetFirstPiece(undo, nullptr);
            event->Delete(undo);
            return;
        }
        m_pEvent->SetFirstPiece(undo, m_pNext);
    }
    if (m_pNext) {
        m_pNext->PrepareModify(undo);
        m_pNext->m_pPrev = m_pPrev;
    }
    m_pNext = m_pPrev = nullptr;
    m_pEvent = nullptr;
}

CMidiEvent* CEngraveManyToOneEvent::GetPieceEvent() const { return m_pEvent; }

void CEngraveManyToOneEvent::SetPieceEvent(CUndoManager* undo, CMidiEvent* event) {
    auto* owner = dynamic_cast<CEventOneToManyEngrave*>(event);
    if (event && !owner) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    // The event's list is not touched; the caller keeps the head and the links in agreement.
    m_pEvent = owner;
}

void CEngraveManyToOneEvent::SetNextPiece(CUndoManager* undo, CEventEngraving* next) {
    auto* piece = dynamic_cast<CEngraveManyToOneEvent*>(next);
    if (next && !piece) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    // The next piece's back link is not set here, and CheckLoadedLinks rejects a saved list in
    // which the two disagree.
    m_pNext = piece;
}

void CEngraveManyToOneEvent::ReleaseFromEvent(CUndoManager* undo) {
    // Clears this piece's own links only. Neighbours and the event may still point here, so
    // DetachFromEvent is the call for taking one piece out of a living list.
    PrepareModify(undo);
    m_pEvent = nullptr;
    m_pNext = m_pPrev = nullptr;
}

void CEngraveManyToOneEvent::DeleteFromSong(CUndoManager* undo) {
    // The event is going and has let go of its list already.
    ReleaseFromEvent(undo);
    // The base deletion is called directly, so this path never asks for the event to be deleted
    // again.
    CEngrave::Delete(undo, 1);
}

void CEngraveManyToOneEvent::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // A snapshot covers the links of this piece alone, which is why attaching and detaching also
    // record the neighbours they change.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveManyToOneEventUndoSnapshot&>(*snapshot));
}

}  // namespace KE
