#include "scrivel/song/TrackMeasureArray.h"

#include <cstdint>
#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureArray, CUndoableObArray, VERSIONABLE_SCHEMA | 600)

CTrackMeasureArray::CTrackMeasureArray() = default;

CTrackMeasureArray::CTrackMeasureArray(CUndoManager* undo, CTrack* track)
    : CUndoableTypedPtrArray(undo), m_pTrack(track) {}

CTrackMeasureArray::~CTrackMeasureArray() = default;

void CTrackMeasureArray::Serialize(CArchive& ar) {
    CUndoableObArray::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pTrack);
        return;
    }
    // What the elements are is known at once, whatever their records still
    // have to read: the conductor's clock needs a measure at every index, and
    // a track's measures are plain ones.
    const bool conductorArray = IsKindOf(RUNTIME_CLASS(CConductorMeasureArray));
    for (int i = 0; i < GetSize(); ++i) {
        CObject* m = CUndoableObArray::GetAt(i);
        if (conductorArray ? !m : (m && m->IsKindOf(RUNTIME_CLASS(CConductorMeasure))))
            RaiseDamagedSongData(&ar, "a damaged list of measures");
    }
    m_pTrack = ar.ReadObjectAs<CTrack>();
}

void CTrackMeasureArray::CompleteLoad(CTrack* track) {
    const auto damaged = [this](const std::string& what, int index) {
        std::string text = what;
        if (index >= 0) text += " at measure " + std::to_string(index);
        if (m_pTrack) text += " of track \"" + m_pTrack->GetName() + "\"";
        RaiseDamagedSongData(nullptr, text);
    };
    if (!track || m_pTrack != track) damaged("measures of another track", -1);
    const bool conductorArray = IsKindOf(RUNTIME_CLASS(CConductorMeasureArray));
    if (conductorArray != (track->IsConductor() != 0)) damaged("measures of the wrong kind", -1);
    CConductor* conductor = track->GetConductor();
    const CTrackMeasureArray* conductorMeasures = conductor ? conductor->GetMeasureArray() : nullptr;
    std::int64_t start = 0;
    for (int i = 0; i < GetSize(); ++i) {
        auto* m = static_cast<CTrackMeasure*>(CUndoableObArray::GetAt(i));
        if (!m) {
            if (conductorArray) damaged("a missing conductor measure", i);
            continue;
        }
        if (!conductorArray && m->IsKindOf(RUNTIME_CLASS(CConductorMeasure))) damaged("a conductor measure", i);
        if (m->GetOwner() != this || m->GetIndex() != i) damaged("a measure of another place", i);
        CConductorMeasure* cm = m->GetConductorMeasure();
        if (conductorArray) {
            // Lengths come from the meters; the starts follow from them.
            if (cm != m) damaged("a conductor measure of another place", i);
            cm->SetStartTick(nullptr, LONG(start));
            start += cm->GetLengthTicks();
            if (start > INT32_MAX) damaged("a song too long", i);
        } else if (!cm || cm->GetIndex() != i ||
                   (conductorMeasures &&
                    (i >= conductorMeasures->GetSize() || conductorMeasures->CUndoableObArray::GetAt(i) != cm))) {
            damaged("a measure without its conductor measure", i);
        }
        m->CheckLoadedContents();
    }
}

CTrackMeasure* CTrackMeasureArray::GetMeasure(int n, CUndoManager* undo, CreateMissing create) {
    if (n < 0) KE_INTERNAL_ERROR();
    if (n < GetSize()) return GetAt(n);
    if (create == CreateMissing::No) return nullptr;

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
        if (conductor) cm = conductor->GetMeasure(i, undo, CreateMissing::Yes, FinalBarline::MovesToEnd);
        auto* measure = new CTrackMeasure(undo, i, this, cm);
        measure->SetClef(undo, clef);
        measure->SetKeySignature(undo, key.m_count, key.m_kind, /*givenIsWritten=*/true);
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
