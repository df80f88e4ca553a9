#pragma once
// An event written out by a chain of engraved pieces (a note split at a
// barline gives two tied pieces).
#include "scrivel/events/MidiEvent.h"

namespace KE {

class CEventEngraving;

// Undo state: the event's, then the head of its engraved pieces.
class CEventOneToManyEngraveUndoSnapshot : public CEventUndoSnapshot {
public:
    CEventEngraving* firstPiece = nullptr;
};

class CEventOneToManyEngrave : public CMidiEvent {
    DECLARE_SERIAL(CEventOneToManyEngrave)
public:
    CEventOneToManyEngrave() = default;
    // Links the first piece to the event; a piece that already has an event is an internal error.
    // Inline: every note a file import makes passes here, without a piece.
    CEventOneToManyEngrave(CUndoManager* undo, std::int32_t tick, CEventEngraving* firstPiece)
        : CMidiEvent(undo, tick), m_pFirstPiece(firstPiece) {
        if (firstPiece) linkFirstPiece(undo);
    }

    void Serialize(CArchive& ar) override;

    CEventEngraving* GetFirstPiece() const { return m_pFirstPiece; }
    void SetFirstPiece(CUndoManager* undo, CEventEngraving* piece);

    void Delete(CUndoManager* undo) override;
    void ReleaseEngraved(CUndoManager* undo) override;
    bool IsPairedKind() const override { return true; }

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventOneToManyEngraveUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_pFirstPiece, s.firstPiece);
    }

protected:
    // Deletes every piece from the song.
    void DeletePieces(CUndoManager* undo);

private:
    void linkFirstPiece(CUndoManager* undo);
    // Empties the piece list, then hands each piece over (deleted from the
    // song or released to stand alone).
    void detachPieces(CUndoManager* undo, void (CEventEngraving::*handOver)(CUndoManager*));

    CEventEngraving* m_pFirstPiece = nullptr;
};

}  // namespace KE
