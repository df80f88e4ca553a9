#pragma once
// CEngraveFingering: on which side of the chord the finger digits of its note
// heads stand (nonzero: above). The digits belong to the note heads.
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

// Undo state of a fingering record: the engraved object's, then the side.
// Left out: the drawn twin (run-time).
class CEngraveFingeringUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int above = 1;
};

class CEngraveFingering : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(CEngraveFingering)
public:
    CEngraveFingering() = default;
    // A new record puts the digits above the chord.
    CEngraveFingering(CUndoManager* undo, CTrackMeasureSlice* slice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // Nothing is drawn for it: the drawn fingering needs a link this record
    // does not offer.
    void CreateOndrel(CUndoManager*, CScore*, CTrack*, int, CTrackMeasureSlice*, const CEngravingFilter&) override {}
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    int IsAbove() const { return m_bAbove; }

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
