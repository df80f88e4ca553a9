/*
 * Creates, stores and copies line shapes, which add a kind and a dynamic link to a spanning
 * object. The two helper functions translate the link to and from its stored code. The setters go
 * through RecordChange first, so undo and the marking of measures see the state before the change.
 */
#include "scrivel/engrave/EngraveShape.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveShape, CEngraveSpanningObject, VERSIONABLE_SCHEMA | 600)

namespace {

BYTE CodeOfLink(int link) {
    switch (link) {
    case 1:
        return 8;
    case 2:
        return 15;
    case 3:
        return 16;
    default:
        // A link outside 1 to 3 shares the code for none, so it reads back from that code as 0.
        return 255;
    }
}

int LinkOfCode(BYTE code) {
    switch (code) {
    case 8:
        return 1;
    case 15:
        return 2;
    case 16:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

CEngraveShape::CEngraveShape(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY)
    : CEngraveSpanningObject(undo, measure, start, startY) {}

CEngraveShape* CEngraveShape::Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY) {
    CTrackMeasure* owner = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    // No shape is made when the track or the measure is missing.
    return owner ? new CEngraveShape(undo, owner, start, startY) : nullptr;
}

void CEngraveShape::Serialize(CArchive& ar) {
    CEngraveSpanningObject::Serialize(ar);
    if (ar.IsStoring()) {
        // Kind 2 with link 1 is stored as 8 * 256 + 2 = 2050. Only the low 8 bits of the kind are
        // kept.
        ar << WORD(BYTE(m_nKind) | (WORD(CodeOfLink(m_nLink)) << 8));
        return;
    }
    const WORD word = ar.ReadWord();
    m_nKind = word & 0xFF;
    m_nLink = LinkOfCode(BYTE(word >> 8));
    if (GetStoredFileVersion(ar) >= 612) m_nLink = ar.ReadShort();
}

CEngraveSpanningObject* CEngraveShape::CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) {
    auto* copy = new CEngraveShape(undo, nullptr, CSlice(), 0);
    copy->m_nKind = m_nKind;
    copy->CopyCommonFields(undo, *this, track, shift);
    return copy;
}

void CEngraveShape::SetKind(CUndoManager* undo, int kind) {
    RecordChange(undo);
    m_nKind = kind;
}

void CEngraveShape::SetDynamicLink(CUndoManager* undo, int link) {
    RecordChange(undo);
    m_nLink = link;
}

void CEngraveShape::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveShapeUndoSnapshot&>(*snapshot));
}

}  // namespace KE
