#include "scrivel/song/TrackMeasureArray.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureArray, CUndoableObArray, VERSIONABLE_SCHEMA | 600)

CTrackMeasureArray::CTrackMeasureArray() = default;

CTrackMeasureArray::CTrackMeasureArray(CUndoManager* undo, CTrack* track)
    : CUndoableTypedPtrArray(undo), m_pTrack(track) {}

CTrackMeasureArray::~CTrackMeasureArray() = default;

void CTrackMeasureArray::Serialize(CArchive& ar) {
    // The measures and the owning track are written by the song file's passes.
    CUndoableObArray::Serialize(ar);
}

CTrackMeasure* CTrackMeasureArray::GetMeasure(int n, CUndoManager* undo, int create) {
    if (n < 0) KE_INTERNAL_ERROR();
    if (n < GetSize()) return GetAt(n);
    if (!create) return nullptr;

    // New measures carry the end clef and the written key of the last one.
    int clef = kDefaultClef;
    CKeySigDef key;
    for (int i = GetSize() - 1; i >= 0; --i) {
        if (CTrackMeasure* last = GetAt(i)) {
            clef = last->GetEndClef();
            key = last->GetWrittenKey();
            break;
        }
    }
    CConductor* conductor = m_pTrack ? m_pTrack->GetConductor() : nullptr;
    for (int i = GetSize(); i <= n; ++i) {
        CConductorMeasure* cm = nullptr;
        if (conductor) cm = conductor->GetMeasure(i, undo, 1, 1);
        auto* measure = new CTrackMeasure(undo, i, this, cm);
        measure->SetClef(undo, clef);
        measure->SetKeySignature(undo, key.m_count, key.m_kind, 1);
        AddUndoable(undo, measure);
    }
    return GetAt(n);
}

void CTrackMeasureArray::DeleteContents(CUndoManager* undo) {
    const int n = GetSize();
    std::vector<CTrackMeasure*> measures;
    measures.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        measures.push_back(GetAt(i));
        SetAtUndoable(undo, i, nullptr);
    }
    for (CTrackMeasure* m : measures)
        if (m) m->Delete(undo, 0);
    RemoveAllUndoable(undo);
}

void CTrackMeasureArray::OnDelete(CUndoManager* undo) { DeleteContents(undo); }

}  // namespace KE
