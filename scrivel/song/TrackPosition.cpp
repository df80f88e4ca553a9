/*
 * Provides the parent-linked, undoable base for the objects inside a track measure, and an
 * iterator over one track's slices in either direction. Measure, track and conductor are found by
 * climbing the parent links to the topmost object, so an object must be attached before it is
 * asked for them. Undo and redo restore the link from a snapshot and leave a dirty mark, which a
 * later flush passes to a measure. The iterator holds the slice it will return next and loads
 * another measure only when that slice runs out.
 */
#include "scrivel/song/TrackPosition.h"

#include "platform/core/Archive.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackPosition, CObject, VERSIONABLE_SCHEMA | 600)

CTrackPosition::CTrackPosition() : CUndoObj() {}

CTrackPosition::CTrackPosition(CUndoManager* undo) : CUndoObj(undo) {}

CTrackPosition::~CTrackPosition() = default;

void* CTrackPosition::operator new(std::size_t size) { return CEventPool::AllocateObject(size); }

// The virtual destructor makes the size passed here that of the object's real class, matching the
// size it was allocated with.
void CTrackPosition::operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

void CTrackPosition::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar.WriteObject(m_pParent);
    else
        m_pParent = ar.ReadObjectAs<CTrackPosition>();
}

// With detach 0 the parent is not told, for callers that have already emptied its slot, as
// CTrack::RemoveMeasures does. The object deletes itself last, after its children and the parent's
// link are dealt with.
void CTrackPosition::Delete(CUndoManager* undo, int detach) {
    ReleaseChildren(undo);
    if (detach && m_pParent) m_pParent->RemoveChild(undo, this);
    DeleteUndoable(undo);
}

void CTrackPosition::Detach(CUndoManager* undo) {
    if (!m_pParent) return;
    m_pParent->RemoveChild(undo, this);
    // Called before the link is cleared, so that undo can bring the old parent back.
    PrepareModify(undo);
    m_pParent = nullptr;
}

CTrackMeasure* CTrackPosition::GetTrackMeasure() const {
    const CTrackPosition* top = this;
    while (top->m_pParent) top = top->m_pParent;
    // The topmost object must be a track measure; a detached slice or voice ends in the internal
    // error.
    CTrackMeasure* measure = DYNAMIC_DOWNCAST(CTrackMeasure, const_cast<CTrackPosition*>(top));
    if (!measure) KE_INTERNAL_ERROR();
    return measure;
}

CTrack* CTrackPosition::GetTrack() const {
    CTrackMeasure* measure = GetTrackMeasure();
    return measure ? measure->GetTrack() : nullptr;
}

CConductor* CTrackPosition::GetConductor() const {
    CTrack* track = GetTrack();
    return track ? track->GetConductor() : nullptr;
}

void CTrackPosition::ClearAttachedObject(CUndoManager*, int) {}

void CTrackPosition::AddChild(CUndoManager*, CTrackPosition*) { KE_INTERNAL_ERROR(); }

void CTrackPosition::AddEngraveObject(CUndoManager*, CEngrave*) { KE_INTERNAL_ERROR(); }

void CTrackPosition::ReleaseChildren(CUndoManager*) {}

void CTrackPosition::RemoveChild(CUndoManager*, CTrackPosition*) { KE_INTERNAL_ERROR(); }

int CTrackPosition::RemoveEngraveObject(CUndoManager*, CEngrave*) { KE_INTERNAL_ERROR(); }

void CTrackPosition::ForEachPosition(const std::function<void(CTrackPosition&)>& visit) { visit(*this); }

void CTrackPosition::FlushDirty(CTrackMeasure* measure) { FlushDirtyMark(measure); }

void CTrackPosition::FlushDirtyMark(CTrackMeasure* measure) {
    if (m_bDirtyMark && measure) measure->MarkDirty();
    // Cleared even without a measure, so the mark is reported at most once.
    m_bDirtyMark = 0;
}

CUndoSnapshot* CTrackPosition::CreateSnapshot() { return new CTrackPositionUndoSnapshot; }

void CTrackPosition::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot: a subclass that saves more fields must override both
    // together.
    SaveOrRestoreFields(*this, save, static_cast<CTrackPositionUndoSnapshot&>(*snapshot));
}

void CTrackPosition::OnUndoStateChanged(int) { m_bDirtyMark = 1; }

// ---- CTrackSliceIterator ----

void CTrackSliceIterator::Init(CTrack* track, bool forward) {
    m_bForward = forward;
    m_bFinished = 0;
    m_pTrack = track;
    // Starts one step outside the track, because each step moves the index before reading. With 12
    // measures a backward walk starts at 12 and first reads measure 11.
    m_nMeasure = forward ? -1 : (track ? track->GetMeasureCount() : 0);
    m_pMeasure = nullptr;
    m_pNextSlice = nullptr;
}

void CTrackSliceIterator::InitAtSlice(CTrackMeasureSlice* slice, bool forward) {
    m_bForward = forward;
    m_pNextSlice = nullptr;
    m_pMeasure = nullptr;
    if (!slice) {
        m_bFinished = 1;
        m_pTrack = nullptr;
        return;
    }
    m_bFinished = 0;
    m_pMeasure = slice->GetTrackMeasure();
    m_nMeasure = m_pMeasure->GetIndex();
    m_pTrack = m_pMeasure->GetTrack();
    m_pNextSlice = slice;
    // This step returns the given slice, which is dropped, and leaves its neighbour waiting.
    if (forward)
        Next();
    else
        Previous();
}

// The direction is not checked against m_bForward: after a Next the waiting slice is the later
// neighbour, so a walk must keep to one of the two methods.
CTrackMeasureSlice* CTrackSliceIterator::Next() {
    if (m_bFinished || !m_pTrack) return nullptr;
    while (!m_pNextSlice) {
        ++m_nMeasure;
        if (m_nMeasure >= m_pTrack->GetMeasureCount()) {
            m_bFinished = 1;
            m_pMeasure = nullptr;
            return nullptr;
        }
        m_pMeasure = m_pTrack->GetMeasure(m_nMeasure, nullptr, CreateMissing::No);
        if (m_pMeasure) m_pNextSlice = m_pMeasure->GetFirstSlice();
    }
    CTrackMeasureSlice* slice = m_pNextSlice;
    // Null after a measure's last slice, which sends the next call into the loop above to find
    // another measure.
    m_pNextSlice = slice->GetNext();
    return slice;
}

CTrackMeasureSlice* CTrackSliceIterator::Previous() {
    if (m_bFinished || !m_pTrack) return nullptr;
    while (!m_pNextSlice) {
        --m_nMeasure;
        if (m_nMeasure < 0) {
            m_bFinished = 1;
            m_pMeasure = nullptr;
            return nullptr;
        }
        m_pMeasure = m_pTrack->GetMeasure(m_nMeasure, nullptr, CreateMissing::No);
        if (m_pMeasure) m_pNextSlice = m_pMeasure->GetLastSlice();
    }
    CTrackMeasureSlice* slice = m_pNextSlice;
    m_pNextSlice = slice->GetPrev();
    return slice;
}

}  // namespace KE
