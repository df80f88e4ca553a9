#pragma once
// CEngraveDynamicMark: a dynamic mark at a slice: its code (1 "pppp" .. 19
// "diminuendo"; 6 "mf"), its placement (1 above the chord .. 5 between the
// staves; 4 below the staff) and an offset from the placed position.
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/EngraveDynamicLink.h"

namespace KE {

constexpr int kDynamicMf = 6;
constexpr int kDynamicBelowStaff = 4;

// Undo state of a dynamic mark: the engraved object's, then code, placement
// and offsets. Left out: the drawn twin (run-time).
class CEngraveDynamicMarkUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int code = kDynamicMf;
    int placement = kDynamicBelowStaff;
    int x = 0;
    int y = 0;
};

class CEngraveDynamicMark : public CTrackMeasureSliceEngrave, public CEngraveDynamicLink {
    DECLARE_SERIAL(CEngraveDynamicMark)
public:
    CEngraveDynamicMark() = default;
    // The drawn twins forget the mark.
    ~CEngraveDynamicMark() override;
    CEngraveDynamicMark(CUndoManager* undo, CTrackMeasureSlice* slice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsCellKind() const override { return 1; }
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    int GetCode() const { return m_nCode; }
    int GetPlacement() const override { return m_nPlacement; }
    int GetOffsetX() const override { return m_x; }
    int GetOffsetY() const override { return m_y; }
    // The drawn mark's setters record the mark first; setting the placement
    // puts the mark back at its placed position.
    void SetCodeValue(int code) { m_nCode = code; }
    void SetPlacementValue(int placement);

    // ---- the drawn mark's link; each setter records the mark and marks
    // its measure ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    LONG GetType() const override { return m_nCode; }
    void SetType(CUndoManager* undo, LONG type) override;
    void SetPlacement(CUndoManager* undo, LONG placement) override;
    void SetOffset(CUndoManager* undo, LONG x, LONG y) override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveDynamicMarkUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveDynamicMarkUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_nCode, s.code);
        visit(m_nPlacement, s.placement);
        visit(m_x, s.x);
        visit(m_y, s.y);
    }

private:
    int m_nCode = kDynamicMf;
    int m_nPlacement = kDynamicBelowStaff;
    int m_x = 0;
    int m_y = 0;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
