/*
 * Ties an event to its chain of engraved pieces by holding just the chain's head; the rest is
 * reached through each piece's next pointer. Construction makes the first piece point back at the
 * event. Deleting the event or releasing its notation empties the list and then walks the old
 * chain, handing over each piece. Beyond the base event's data, the archive gets the tick and a
 * reference to the first piece.
 */
#include "scrivel/events/EventOneToManyEngrave.h"

#include "scrivel/events/EventEngraving.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CEventOneToManyEngrave, CMidiEvent, VERSIONABLE_SCHEMA | 600)

namespace {
// A stored piece reference: null, or an object of the engraved layer's piece class.
CEventEngraving* ReadPiece(CArchive& ar, const CRuntimeClass* cls) {
    if (!cls || !CEventEngraving::s_pfnFromObject) {
        // Without the engraved layer only a null reference can be read.
        if (ar.ReadWord() != CArchive::wNullTag)
            ar.Fail(CArchiveException::badClass, "engraved piece of an event without an engraved layer");
        return nullptr;
    }
    CObject* object = ar.ReadObject(cls);
    if (!object) return nullptr;
    CEventEngraving* piece = CEventEngraving::s_pfnFromObject(object);
    if (!piece) ar.Fail(CArchiveException::badClass, "engraved piece of an event of the wrong class");
    return piece;
}
}  // namespace

void CEventOneToManyEngrave::linkFirstPiece(CUndoManager* undo) {
    // The back pointer must still be empty, since setting it would silently take the piece from
    // another event.
    KE_CHECK(!m_pFirstPiece->GetPieceEvent());
    m_pFirstPiece->SetPieceEvent(undo, this);
}

void CEventOneToManyEngrave::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << GetTick();
        ar.WriteObject(m_pFirstPiece ? m_pFirstPiece->GetPieceObject() : nullptr);
    } else {
        std::int32_t tick = ar.ReadLong();
        // Loading is not an undoable edit, so no undo manager is passed.
        SetTime(nullptr, tick, false);
        m_pFirstPiece = ReadPiece(ar, CEventEngraving::s_pPieceClass);
    }
}

void CEventOneToManyEngrave::SetFirstPiece(CUndoManager* undo, CEventEngraving* piece) {
    PrepareModify(undo);
    m_pFirstPiece = piece;
}

void CEventOneToManyEngrave::DeletePieces(CUndoManager* undo) { detachPieces(undo, &CEventEngraving::DeleteFromSong); }

void CEventOneToManyEngrave::Delete(CUndoManager* undo) {
    DeletePieces(undo);
    CMidiEvent::Delete(undo);
}

void CEventOneToManyEngrave::ReleaseEngraved(CUndoManager* undo) {
    detachPieces(undo, &CEventEngraving::ReleaseFromEvent);
}

void CEventOneToManyEngrave::detachPieces(CUndoManager* undo, void (CEventEngraving::*handOver)(CUndoManager*)) {
    CEventEngraving* piece = m_pFirstPiece;
    if (!piece) return;
    // The state is recorded while the head is still set, so that undo can bring the chain back.
    PrepareModify(undo);
    m_pFirstPiece = nullptr;
    while (piece) {
        // The next piece is fetched first because the handover may delete or unlink this one.
        CEventEngraving* next = piece->GetNextPiece();
        (piece->*handOver)(undo);
        piece = next;
    }
}

CUndoSnapshot* CEventOneToManyEngrave::CreateSnapshot() { return new CEventOneToManyEngraveUndoSnapshot; }

void CEventOneToManyEngrave::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventOneToManyEngraveUndoSnapshot&>(*snapshot));
}

}  // namespace KE
