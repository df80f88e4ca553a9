#pragma once
// The base of every stored object inside a track measure (the measure itself,
// its slices, slice voices, tuplet zones and mid-measure clefs): an undoable
// object that knows its parent, and through it its measure, track and conductor.
// Also the iterator over the slices of one track.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CTrack;
class CConductor;
class CTrackMeasure;
class CTrackMeasureSlice;
class CTrackPosition;
class CEngrave;

// Undo state of a position: the parent link; subclasses add theirs. Left out:
// the pending-dirty mark, which undo and redo set themselves.
class CTrackPositionUndoSnapshot : public CUndoSnapshot {
public:
    CTrackPosition* parent = nullptr;
};

class CTrackPosition : public CObject, public CUndoObj {
    DECLARE_SERIAL(CTrackPosition)
public:
    // Without a manager: the current undo manager (dynamic creation while reading).
    CTrackPosition();
    explicit CTrackPosition(CUndoManager* undo);
    ~CTrackPosition() override;
    CTrackPosition(const CTrackPosition&) = delete;
    CTrackPosition& operator=(const CTrackPosition&) = delete;

    void Serialize(CArchive& ar) override;

    // Positions take their memory from the event pool (EventPool.h): every
    // measure of every track is one, with its first zone, and a sparse song
    // holds hundreds of thousands of measures of nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // ---- virtual operations ----
    // Releases the children, leaves the parent when asked, and deletes itself
    // through the undo manager.
    virtual void Delete(CUndoManager* undo, int detach);
    virtual void Detach(CUndoManager* undo);
    virtual CTrackMeasure* GetTrackMeasure() const;
    virtual CTrack* GetTrack() const;
    virtual CConductor* GetConductor() const;
    virtual void ClearAttachedObject(CUndoManager* undo, int kind);
    // Container operations; a position that is no container refuses them.
    virtual void AddChild(CUndoManager* undo, CTrackPosition* child);
    virtual void AddEngraveObject(CUndoManager* undo, CEngrave* object);
    virtual void ReleaseChildren(CUndoManager* undo);
    virtual void RemoveChild(CUndoManager* undo, CTrackPosition* child);
    virtual int RemoveEngraveObject(CUndoManager* undo, CEngrave* object);

    // ---- walks ----
    // Calls visit with this position; a measure then also calls it with each
    // of its slices in list order.
    virtual void ForEachPosition(const std::function<void(CTrackPosition&)>& visit);
    // Moves the pending-dirty marks of this position and of everything it
    // holds into the measure.
    virtual void FlushDirty(CTrackMeasure* measure);

    // The pending-dirty mark set by undo and redo goes into the measure.
    void FlushDirtyMark(CTrackMeasure* measure);
    int HasDirtyMark() const { return m_bDirtyMark; }

    CTrackPosition* GetParent() const { return m_pParent; }
    void SetParent(CTrackPosition* parent) { m_pParent = parent; }

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackPositionUndoSnapshot& s) {
        visit(m_pParent, s.parent);
    }
    void OnUndoStateChanged(int state) override;

protected:
    CTrackPosition* m_pParent = nullptr;
    // One byte: subclasses lay their own small fields into the rest of the word.
    std::uint8_t m_bDirtyMark = 0;
};

// Walks the slices of one track across its measures, skipping missing and
// empty measures. A short-lived value: invalid once slices it passed are deleted.
class CTrackSliceIterator {
public:
    void Init(CTrack* track, bool forward);
    // Starts at a slice and consumes it: the next step returns the slice beyond it.
    void InitAtSlice(CTrackMeasureSlice* slice, bool forward);
    CTrackMeasureSlice* Next();
    CTrackMeasureSlice* Previous();

    int m_bForward = 1;
    int m_bFinished = 1;
    CTrack* m_pTrack = nullptr;
    int m_nMeasure = -1;
    CTrackMeasure* m_pMeasure = nullptr;
    CTrackMeasureSlice* m_pNextSlice = nullptr;
};

}  // namespace KE
