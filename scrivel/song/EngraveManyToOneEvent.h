#pragma once
// CEngraveManyToOneEvent: one written piece of a played event. A played note
// that crosses barlines or meets another voice is one event with several
// pieces; the event holds the head of the list and the pieces link to each
// other (next towards the tail, previous towards the head).
#include <vector>

#include "scrivel/events/EventEngraving.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CEventOneToManyEngrave;

// Undo state of a piece: the engraved object's, then its event and the next
// and previous pieces. Nothing of the piece is left out.
class CEngraveManyToOneEventUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CEventOneToManyEngrave* event = nullptr;
    class CEngraveManyToOneEvent* next = nullptr;
    class CEngraveManyToOneEvent* prev = nullptr;
};

class CEngraveManyToOneEvent : public CEngrave, public CEventEngraving {
    DECLARE_DYNAMIC(CEngraveManyToOneEvent)
public:
    CEngraveManyToOneEvent() = default;
    // Attaches to the event when one is given.
    explicit CEngraveManyToOneEvent(CUndoManager* undo, CEventOneToManyEngrave* event = nullptr);

    // Owner, event, next piece, previous piece.
    void Serialize(CArchive& ar) override;

    // A piece leaves its event before the base deletion; the last piece of an
    // event takes the event with it.
    void Delete(CUndoManager* undo, int removeFromOwner) override;

    // Makes this piece the head of the event's list.
    virtual void AttachToEvent(CUndoManager* undo, CEventOneToManyEngrave* event);
    // Unlinks the piece; the event goes too when it loses its last piece and
    // deleting was asked for.
    void DetachFromEvent(CUndoManager* undo, int deleteEmptyEvent);

    CEventOneToManyEngrave* GetEventObject() const { return m_pEvent; }
    // After a song file's objects are all read: every piece is reached from
    // its event's head exactly once. Engine error 17230 otherwise.
    static void CheckLoadedLinks(const std::vector<CObject*>& loaded);
    virtual CEngraveManyToOneEvent* GetPrevPiece() const { return m_pPrev; }

    // ---- CEventEngraving ----
    CObject* GetPieceObject() override { return this; }
    CMidiEvent* GetPieceEvent() const override;
    void SetPieceEvent(CUndoManager* undo, CMidiEvent* event) override;
    CEngraveManyToOneEvent* GetNextPiece() const override { return m_pNext; }
    void SetNextPiece(CUndoManager* undo, CEventEngraving* next) override;
    void ReleaseFromEvent(CUndoManager* undo) override;
    void DeleteFromSong(CUndoManager* undo) override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveManyToOneEventUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveManyToOneEventUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_pEvent, s.event);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
    }

protected:
    // Plain link changes; callers record the objects first.
    void SetEventField(CEventOneToManyEngrave* event) { m_pEvent = event; }
    void SetNextField(CEngraveManyToOneEvent* next) { m_pNext = next; }
    void SetPrevField(CEngraveManyToOneEvent* prev) { m_pPrev = prev; }

private:
    CEventOneToManyEngrave* m_pEvent = nullptr;
    CEngraveManyToOneEvent* m_pNext = nullptr;
    CEngraveManyToOneEvent* m_pPrev = nullptr;
};

}  // namespace KE
