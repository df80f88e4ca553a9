#pragma once
// CEngraveArticulation: the articulation marks of one voice of a slice, held
// in the slice voice's articulation slot. At most two codes are kept, the
// larger first (0 staccato .. 10 square fermata; 99 none); the placement
// flag puts the marks of a single-voice chord at the note heads (1) or at
// the stem (0).
#include "scrivel/song/TrackMeasureArticulation.h"
#include "scrivel/symbols/EngraveArticulationLink.h"

namespace KE {

constexpr int kNoArticulation = 99;

// Undo state of an articulation record: the engraved object's, then both
// codes, the placement and the offsets. Left out: the drawn twin (run-time,
// bound by each open score).
class CEngraveArticulationUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int first = kNoArticulation;
    int second = kNoArticulation;
    int placement = 0;
    int x = 0;
    int y = 0;
};

class CEngraveArticulation : public CTrackMeasureArticulation, public CEngraveArticulationLink {
    DECLARE_SERIAL(CEngraveArticulation)
public:
    CEngraveArticulation() = default;
    // A new empty record taken into the voice's slot; the placement flag is
    // set for a single-voice record.
    CEngraveArticulation(CUndoManager* undo, CTrackMeasureSliceVoice* voice);
    // A copy of all five words taken into the target voice's slot (no
    // measure is marked).
    CEngraveArticulation(CUndoManager* undo, const CEngraveArticulation& source, CTrackMeasureSliceVoice* voice);
    // A drawn articulation that still shows the record forgets it.
    ~CEngraveArticulation() override;

    // Both codes, placement, x and y offsets; older files numbered the
    // fermatas one lower.
    void Serialize(CArchive& ar) override;
    CTrackMeasureArticulation* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    void AddArticulation(CUndoManager* undo, int code, int placement);
    void RemoveArticulation(CUndoManager* undo, int code);
    void SetArticulation(CUndoManager* undo, int code, int placement);
    void SetPlacement(CUndoManager* undo, int placement);

    int GetFirstCode() const { return m_first; }
    int GetSecondCode() const { return m_second; }
    int GetPlacement() const { return m_placement; }
    int GetOffsetX() const override { return m_x; }
    int GetOffsetY() const override { return m_y; }

    // ---- the drawn articulation's link ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool flag) override { Delete(undo, 1); }
    LONG GetFirstKind() const override { return m_first; }
    LONG GetSecondKind() const override { return m_second; }
    // The placement flag: the marks stand on the note-head side.
    bool GetFlip() const override { return m_placement != 0; }
    void SetFirstKind(CUndoManager* undo, LONG kind) override;
    void SetSecondKind(CUndoManager* undo, LONG kind) override;
    void SetFlip(CUndoManager* undo, bool flip) override { SetPlacement(undo, flip ? 1 : 0); }
    void SetOffset(CUndoManager* undo, LONG x, LONG y) override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveArticulationUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveArticulationUndoSnapshot& s) {
        CTrackMeasureArticulation::VisitSnapshotFields(visit, s);
        visit(m_first, s.first);
        visit(m_second, s.second);
        visit(m_placement, s.placement);
        visit(m_x, s.x);
        visit(m_y, s.y);
    }

private:
    int m_first = kNoArticulation;
    int m_second = kNoArticulation;
    int m_placement = 0;
    int m_x = 0;
    int m_y = 0;
    COndrel* m_pLinked = nullptr;
};

// The voice's record, created when asked and missing.
CEngraveArticulation* FindOrAddEngraveArticulation(CTrackMeasureSliceVoice* voice, CUndoManager* undo, int create);

}  // namespace KE
