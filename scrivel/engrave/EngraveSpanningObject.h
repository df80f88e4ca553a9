#pragma once
// CEngraveSpanningObject: the stored base of the marks that run from one
// point of a track to a later one (octave lines, hairpins, slurs, line
// shapes, pedal lines). It hangs on the track measure in which it starts,
// keeps its start as a slice of that measure and its extent as a length in
// ticks, so that its end follows the conductor's meters. Each engraving pass
// gives it a drawn twin of its kind, which changes it through the link.
#include <utility>
#include <vector>

#include "scrivel/song/TrackMeasureSpanningObject.h"
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CConductor;
class CTrackMeasure;

// A new object's end offset.
constexpr int kSpanDefaultEndXOffset = -64;

// Undo state of a spanning object: the engraved object's, then start slice,
// length, end track, the four positions and the measure links. Left out:
// the drawn twin (run-time).
class CEngraveSpanningObjectUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CSlice start;
    LONG length = 0;
    CTrack* endTrack = nullptr;
    int startY = 0, endY = 0, startX = 0, endX = 0;
    CTrackMeasureSpanningObject* next = nullptr;
    CTrackMeasureSpanningObject* prev = nullptr;
};

class CEngraveSpanningObject : public CTrackMeasureSpanningObject {
    DECLARE_DYNAMIC(CEngraveSpanningObject)
public:
    CEngraveSpanningObject() = default;
    // Starts at the slice of the measure and runs to the measure's end; the
    // measure adds it to its list.
    CEngraveSpanningObject(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);

    // Start slice, length (the end location in files before 519), end
    // track, the four positions, each 16-bit. A length beyond 16 bits is
    // written clamped here and in full by the wide-values pass.
    void Serialize(CArchive& ar) override;
    bool NeedsWideValues() const;
    // The full length; on load checked against the clamped one.
    void SerializeWideValues(CArchive& ar);

    // The object of exactly the class that covers measure j of the track:
    // one starting at its slice zero, else the first of the nearest earlier
    // measure holding one, when it reaches measure j.
    static CEngraveSpanningObject* FindCovering(CTrack* track, const CRuntimeClass* cls, int measure);
    // What the drawn marks are made from: the objects starting in the track
    // measure, in its order, and the look-back above by kind (the first
    // object of the kind in the nearest earlier measure holding one, when it
    // reaches this measure).
    static std::vector<CEngraveSpanningLink*> LinksStartingIn(CTrack* track, int measure);
    static CEngraveSpanningLink* LinkReachingInto(CTrack* track, int measure, ESpanKind kind);

    // ---- virtual operations of the kinds ----
    // Grows by the ticks when the end lies in the measure or later; deleted
    // when nothing would be left. The end's measure.
    virtual LONG ChangeLength(CUndoManager* undo, LONG ticks, LONG measureIndex);
    // Swaps the ends when the end lies before the start; whether it did.
    virtual bool Normalize(CUndoManager* undo);
    // A copy on the track, moved by the ticks; the base cannot be copied.
    virtual CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift);

    // ---- fields ----
    CSlice GetStartSlice() const override { return m_start; }
    LONG GetLength() const { return m_nLength; }
    int GetStartY() const { return m_nStartY; }
    int GetEndY() const { return m_nEndY; }
    int GetStartX() const { return m_nStartX; }
    int GetEndX() const { return m_nEndX; }
    CTrackMeasure* GetOwnerTrackMeasure() const;
    CLocation GetStartLocationValue() const;
    // The conductor location of the start tick plus the length.
    CLocation GetEndLocationValue() const;
    LONG GetStartTick() const;
    // Ticks from the start to the location through the conductor (the
    // track's own when none is given).
    LONG GetTicksFromStart(const CLocation& location, const CConductor* conductor) const;

    void SetStartY(CUndoManager* undo, int y);
    void SetEndY(CUndoManager* undo, int y);
    void SetStartXOffset(CUndoManager* undo, int x);
    void SetEndXOffset(CUndoManager* undo, int x);
    void RecordChange(CUndoManager* undo);
    // Marks the old range dirty too.
    void SetEndTrack(CUndoManager* undo, CTrack* track);
    // The start track unless set.
    CTrack* GetEndTrack() const;
    // Moves the start to the track and location; the end stays.
    void SetStartLocation(CUndoManager* undo, CTrack* track, const CLocation& location);
    // A location before the start is taken as the start.
    void SetEndLocation(CUndoManager* undo, const CLocation& location);
    // Raises the song's last used measure to the end's measure.
    void ExtendSongEnd();
    // Marks measures from the start's to the end's dirty on every staff of
    // the current part from the start track's to the end track's.
    void MarkRangeDirty();
    // Where the object starts, false outside a track measure.
    bool GetSliceLocation(CLocation& location) const;
    CTrack* GetLinkTrack() const { return GetTrack(); }
    COndrel* GetDrawnTwin() const { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) { m_pLinked = twin; }
    // Stored length only; old files use it.
    void SetLengthField(LONG length) { m_nLength = length; }

    // ---- CEngrave ----
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    void ScaleSlice(CUndoManager* undo, int d, int n) override;

    // ---- CTrackMeasureSpanningObject ----
    CTrackMeasureSpanningObject* GetNextInMeasure() const override { return m_pNext; }
    void SetNextInMeasure(CTrackMeasureSpanningObject* next) override { m_pNext = next; }
    CTrackMeasureSpanningObject* GetPrevInMeasure() const override { return m_pPrev; }
    void SetPrevInMeasure(CTrackMeasureSpanningObject* prev) override { m_pPrev = prev; }
    int GetVerticalValue() const override { return m_nStartY; }
    bool GetEndLocation(CLocation& end) const override;
    void CopyIntoTrack(CUndoManager* undo, CTrack* track, LONG shift) override { CopyToTrack(undo, track, shift); }
    void StretchBy(CUndoManager* undo, LONG ticks) override;
    // What lies at or after the edit's end moves by the shift; what lies
    // inside the edited range is deleted; an object reaching into the range
    // keeps only its part outside it.
    void AdjustToEdit(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG shift) override;

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveSpanningObjectUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveSpanningObjectUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_start, s.start);
        visit(m_nLength, s.length);
        visit(m_pEndTrack, s.endTrack);
        visit(m_nStartY, s.startY);
        visit(m_nEndY, s.endY);
        visit(m_nStartX, s.startX);
        visit(m_nEndX, s.endX);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
    }

protected:
    // The common part of a copy: start, owner, length, positions; end track T.
    void CopyCommonFields(CUndoManager* undo, const CEngraveSpanningObject& source, CTrack* track, LONG shift);
    // The drawn class this kind binds.
    virtual const char* DrawnClassName() const { return nullptr; }
    void SwapXOffsets() { std::swap(m_nStartX, m_nEndX); }

private:
    CSlice m_start;
    LONG m_nLength = 0;
    CTrack* m_pEndTrack = nullptr;
    int m_nStartY = 0;
    int m_nEndY = 0;
    int m_nStartX = 0;
    int m_nEndX = kSpanDefaultEndXOffset;
    CTrackMeasureSpanningObject* m_pNext = nullptr;
    CTrackMeasureSpanningObject* m_pPrev = nullptr;
    COndrel* m_pLinked = nullptr;
};

// A kind's own names for what both the stored base and the link answer.
#define KE_SPANNING_OBJECT_NAMES                    \
    using CEngraveSpanningObject::GetEndLocation;   \
    using CEngraveSpanningObject::GetEndTrack;      \
    using CEngraveSpanningObject::SetEndLocation;   \
    using CEngraveSpanningObject::SetEndTrack;      \
    using CEngraveSpanningObject::SetStartXOffset;  \
    using CEngraveSpanningObject::SetEndXOffset;    \
    using CEngraveSpanningObject::GetSliceLocation; \
    using CEngraveSpanningObject::GetDrawnTwin;     \
    using CEngraveSpanningObject::SetDrawnTwin;     \
    using CEngraveSpanningObject::GetLinkTrack;

// The drawn twin's view of a spanning object of one kind: the kind's link
// interface answered from the stored fields. Derived is the stored class.
template <class Link, class Derived>
class TEngraveSpanningLink : public Link {
public:
    CTrack* GetStartTrack() const override { return D().GetTrack(); }
    CLocation GetStartLocation() const override { return D().GetStartLocationValue(); }
    CLocation GetEndLocation() const override { return D().GetEndLocationValue(); }
    CTrack* GetEndTrack() const override { return D().CEngraveSpanningObject::GetEndTrack(); }
    LONG GetStartXOffset() const override { return D().GetStartX(); }
    LONG GetEndXOffset() const override { return D().GetEndX(); }
    LONG GetStartYOffset() const override { return D().GetStartY(); }
    LONG GetEndYOffset() const override { return D().GetEndY(); }
    void SetStart(CUndoManager* undo, CTrack* track, const CLocation& at) override {
        D().SetStartLocation(undo, track, at);
    }
    void SetEndLocation(CUndoManager* undo, const CLocation& at) override {
        D().CEngraveSpanningObject::SetEndLocation(undo, at);
    }
    void SetEndTrack(CUndoManager* undo, CTrack* track) override {
        D().CEngraveSpanningObject::SetEndTrack(undo, track);
    }
    void SetStartXOffset(CUndoManager* undo, LONG v) override {
        D().CEngraveSpanningObject::SetStartXOffset(undo, int(v));
    }
    void SetEndXOffset(CUndoManager* undo, LONG v) override { D().CEngraveSpanningObject::SetEndXOffset(undo, int(v)); }
    void SetStartYOffset(CUndoManager* undo, LONG v) override { D().SetStartY(undo, int(v)); }
    void SetEndYOffset(CUndoManager* undo, LONG v) override { D().SetEndY(undo, int(v)); }
    bool Reverse(CUndoManager* undo) override { return D().Normalize(undo); }
    COndrel* GetDrawnTwin() const override { return D().CEngraveSpanningObject::GetDrawnTwin(); }
    void SetDrawnTwin(COndrel* twin) override { D().CEngraveSpanningObject::SetDrawnTwin(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { D().Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return D().GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override {
        return D().CEngraveSpanningObject::GetSliceLocation(location);
    }
    void InvalidateSlice() override { D().CEngrave::InvalidateSlice(); }

private:
    Derived& D() { return static_cast<Derived&>(*this); }
    const Derived& D() const { return static_cast<const Derived&>(*this); }
};

}  // namespace KE
