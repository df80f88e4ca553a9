#include "scrivel/song/TrackMeasureArray.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/ElementBlocks.h"
#include "undo/UndoManager.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureArray, CUndoableObArray, VERSIONABLE_SCHEMA | 600)

namespace {

// The states measures of nothing are kept as: few (a song's clefs and keys),
// shared by every array and kept for the program's life. Aligned so that a
// tagged address never looks like a shared block of elements.
struct alignas(8) SKeptState {
    SBlankMeasureState state;
};

const SBlankMeasureState* sharedState(const SBlankMeasureState& state) {
    static std::mutex lock;
    static std::deque<SKeptState> states;
    thread_local const SBlankMeasureState* last = nullptr;
    if (last && *last == state) return last;
    std::lock_guard<std::mutex> hold(lock);
    auto at = std::find_if(states.begin(), states.end(), [&](const SKeptState& kept) { return kept.state == state; });
    last = at != states.end() ? &at->state : &states.emplace_back(SKeptState{state}).state;
    return last;
}

CObject* taggedState(const SBlankMeasureState* state) {
    return reinterpret_cast<CObject*>(reinterpret_cast<std::uintptr_t>(state) | 1);
}

const SBlankMeasureState& stateOf(const CObject* element) {
    return *reinterpret_cast<const SBlankMeasureState*>(reinterpret_cast<std::uintptr_t>(element) & ~std::uintptr_t(1));
}

}  // namespace

CTrackMeasureArray::CTrackMeasureArray() = default;

CTrackMeasureArray::CTrackMeasureArray(CUndoManager* undo, CTrack* track)
    : CUndoableTypedPtrArray(undo), m_pTrack(track) {}

CTrackMeasureArray::~CTrackMeasureArray() = default;

void CTrackMeasureArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (m_mayHoldStates)
            storeKeepingStates(ar);
        else
            CUndoableObArray::Serialize(ar);
        ar.WriteObject(m_pTrack);
        return;
    }
    CUndoableObArray::Serialize(ar);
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

// A measure of nothing kept as its state is written as the measure it stands
// for, made for the time of its record and freed after: nothing points to it
// or its zone, so no later record names them, and the archive forgets their
// addresses for the next stand-in to take.
void CTrackMeasureArray::storeKeepingStates(CArchive& ar) {
    CConductor* conductor = m_pTrack ? m_pTrack->GetConductor() : nullptr;
    const int n = GetSize();
    ar.WriteCount(size_t(n));
    for (int i = 0; i < n; ++i) {
        CObject* element = ElementValue(i);
        if (!IsState(element)) {
            ar.WriteObject(element);
            continue;
        }
        std::unique_ptr<CTrackMeasure, void (*)(CTrackMeasure*)> measure(
            CTrackMeasure::FromBlankState(stateOf(element), i, this, conductor ? conductor->GetMeasureAt(i) : nullptr),
            &CTrackMeasure::FreeBlank);
        ar.WriteObject(measure.get());
        ar.ForgetStoredObject(measure->GetFirstZone());
        ar.ForgetStoredObject(measure.get());
    }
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

    int clef = kDefaultClef;
    CKeySigDef key;
    lastClefAndKey(clef, key);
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

// New measures carry the end clef and the written key of the last one (a
// measure of nothing ends in the clef it starts with).
void CTrackMeasureArray::lastClefAndKey(int& clef, CKeySigDef& key) const {
    for (int i = GetSize() - 1; i >= 0; --i) {
        const CObject* element = ElementValue(i);
        if (!element) continue;
        if (IsState(element)) {
            clef = stateOf(element).clef;
            key = CKeySigDef(stateOf(element).writtenCount, stateOf(element).writtenKind);
        } else {
            clef = static_cast<const CTrackMeasure*>(element)->GetEndClef();
            key = static_cast<const CTrackMeasure*>(element)->GetWrittenKey();
        }
        return;
    }
}

SBlankMeasureState CTrackMeasureArray::GetNewMeasureState() const {
    // The state of a measure just made, taken from one once.
    static const SBlankMeasureState fresh = [] {
        CTrackMeasure* measure = new CTrackMeasure(nullptr, 0, nullptr, nullptr);
        SBlankMeasureState state;
        const bool blank = measure->GetBlankState(state);
        CTrackMeasure::FreeBlank(measure);
        if (!blank) KE_INTERNAL_ERROR();
        return state;
    }();
    int clef = kDefaultClef;
    CKeySigDef key;
    lastClefAndKey(clef, key);
    // As GetMeasure sets them: the clef marks the measure dirty.
    SBlankMeasureState state = fresh;
    state.clef = std::uint16_t(clef);
    state.dirty = 1;
    CTrackMeasure::SetKeySignatureOf(state, m_pTrack ? m_pTrack->GetTransposition() : 0, key.m_count, key.m_kind,
                                     /*givenIsWritten=*/true);
    return state;
}

void CTrackMeasureArray::AppendBlankMeasures(int n, const SBlankMeasureState& state) {
    if (n < GetSize()) return;
    if (IsKindOf(RUNTIME_CLASS(CConductorMeasureArray))) KE_INTERNAL_ERROR();
    CConductor* conductor = m_pTrack ? m_pTrack->GetConductor() : nullptr;
    CObject* element = taggedState(sharedState(state));
    for (int i = GetSize(); i <= n; ++i) {
        // One at a time, as GetMeasure appends them.
        if (conductor && i >= conductor->GetMeasureCount())
            conductor->GetMeasure(i, nullptr, CreateMissing::Yes, FinalBarline::MovesToEnd);
        CUndoableObArray::Add(element);
    }
    m_mayHoldStates = true;
}

void CTrackMeasureArray::DeleteContents(CUndoManager* undo) {
    makeAllBeforeRecording(undo);
    const int n = GetSize();
    std::vector<CTrackMeasure*> measures;
    measures.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A measure kept as its state has no object to delete.
        measures.push_back(GetHeldMeasure(i));
        CUndoableObArray::SetAtUndoable(undo, i, nullptr);
    }
    for (CTrackMeasure* m : measures)
        if (m) m->Delete(undo, 0);
    RemoveAllUndoable(undo);
}

void CTrackMeasureArray::OnDelete(CUndoManager* undo) { DeleteContents(undo); }

CTrackMeasure* CTrackMeasureArray::makeMeasure(int index, CObject* state) const {
    CConductor* conductor = m_pTrack ? m_pTrack->GetConductor() : nullptr;
    auto* self = const_cast<CTrackMeasureArray*>(this);
    CTrackMeasure* measure = CTrackMeasure::FromBlankState(stateOf(state), index, self,
                                                           conductor ? conductor->GetMeasureAt(index) : nullptr);
    CObject* expected = state;
    if (std::atomic_ref<CObject*>(ElementStorage(index))
            .compare_exchange_strong(expected, measure, std::memory_order_acq_rel))
        return measure;
    // Another reader made it first.
    CTrackMeasure::FreeBlank(measure);
    return static_cast<CTrackMeasure*>(expected);
}

CTrackMeasure* CTrackMeasureArray::GetHeldMeasure(int index) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetSize()))
        return static_cast<CTrackMeasure*>(CUndoableObArray::GetAt(index));  // throws
    CObject* element = ElementValue(index);
    return IsState(element) ? nullptr : static_cast<CTrackMeasure*>(element);
}

const SBlankMeasureState* CTrackMeasureArray::GetState(int index) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetSize())) return nullptr;
    CObject* element = ElementValue(index);
    return IsState(element) ? &stateOf(element) : nullptr;
}

void CTrackMeasureArray::SetState(int index, const SBlankMeasureState& state) {
    if (!GetState(index)) KE_INTERNAL_ERROR();
    CObject* element = taggedState(sharedState(state));
    ElementStorage(index) = element;
    // Writing made the element's block again; once its states agree again
    // (a pass marks a run of them clean one by one) it is one word again.
    // Only then does the next element of the block hold the same.
    const int next = index + 1;
    if (next % CElementBlocks::kBlock == 0 || (next < GetSize() && ElementValue(next) == element))
        ShareEqualElements(index, index);
}

void CTrackMeasureArray::StandInBlankMeasures(int first, int last) {
    // The conductor's measures carry the song's clock.
    if (IsKindOf(RUNTIME_CLASS(CConductorMeasureArray))) return;
    CConductor* conductor = m_pTrack ? m_pTrack->GetConductor() : nullptr;
    if (last < 0 || last >= GetSize()) last = GetSize() - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        CObject* element = ElementValue(i);
        if (!element || IsState(element) || element->GetRuntimeClass() != RUNTIME_CLASS(CTrackMeasure)) continue;
        auto* measure = static_cast<CTrackMeasure*>(element);
        if (measure->GetOwner() != this || measure->GetIndex() != i ||
            measure->GetConductorMeasure() != (conductor ? conductor->GetMeasureAt(i) : nullptr))
            continue;
        SBlankMeasureState state;
        if (!measure->GetBlankState(state)) continue;
        ElementStorage(i) = taggedState(sharedState(state));
        CTrackMeasure::FreeBlank(measure);
        m_mayHoldStates = true;
    }
    if (m_mayHoldStates) ShareEqualElements(std::max(first, 0), last);
}

void CTrackMeasureArray::MakeAllMeasures() {
    if (!m_mayHoldStates) return;
    for (int i = 0; i < GetSize(); ++i) GetAt(i);
    m_mayHoldStates = false;
}

// A record keeps elements to put back later; a state put back over the
// measure made from it since would lose that measure.
void CTrackMeasureArray::makeAllBeforeRecording(CUndoManager* manager) {
    if (manager && manager->IsEnabled() && manager->IsTransactionOpen()) MakeAllMeasures();
}

void CTrackMeasureArray::SetAtUndoable(CUndoManager* manager, int index, CObject* element) {
    makeAllBeforeRecording(manager);
    CUndoableObArray::SetAtUndoable(manager, index, element);
}

int CTrackMeasureArray::AddUndoable(CUndoManager* manager, CObject* element) {
    makeAllBeforeRecording(manager);
    return CUndoableObArray::AddUndoable(manager, element);
}

void CTrackMeasureArray::InsertAtUndoable(CUndoManager* manager, int index, CObject* element, int count) {
    makeAllBeforeRecording(manager);
    CUndoableObArray::InsertAtUndoable(manager, index, element, count);
}

void CTrackMeasureArray::RemoveAtUndoable(CUndoManager* manager, int index, int count) {
    makeAllBeforeRecording(manager);
    CUndoableObArray::RemoveAtUndoable(manager, index, count);
}

void CTrackMeasureArray::RemoveAllUndoable(CUndoManager* manager) {
    makeAllBeforeRecording(manager);
    CUndoableObArray::RemoveAllUndoable(manager);
}

}  // namespace KE
