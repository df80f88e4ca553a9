#pragma once
// CEngraveFingering: on which side of the chord the finger digits of its note
// heads stand (nonzero: above). The digits belong to the note heads.
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/EngraveFingeringLink.h"

namespace KE {

// Undo state of a fingering record: the engraved object's, then the side.
// Left out: the drawn twin (run-time).
class CEngraveFingeringUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int above = 1;
};

class CEngraveFingering : public CTrackMeasureSliceEngrave, public CEngraveFingeringLink {
    DECLARE_SERIAL(CEngraveFingering)
public:
    CEngraveFingering() = default;
    // The drawn twins forget the record.
    ~CEngraveFingering() override;
    // A new record puts the digits above the chord.
    CEngraveFingering(CUndoManager* undo, CTrackMeasureSlice* slice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn fingering, bound to this record.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    // ---- the drawn fingering's link ----
    bool IsAbove() const override { return m_bAbove != 0; }
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveFingeringUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveFingeringUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_bAbove, s.above);
    }

private:
    int m_bAbove = 1;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
