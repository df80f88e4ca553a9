#pragma once
// CEngraveTie: the stored arc directions of the ties that start at a slice,
// one bit per MIDI pitch in an arc-up and an arc-down set. A pitch in
// neither set takes the engraving pass's own choice.
#include <array>

#include "platform/core/Types.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

using TieDirectionSet = std::array<BYTE, 16>;

// Undo state of a tie-direction record: the engraved object's, then both
// sets. Nothing of the record is left out.
class CEngraveTieUndoSnapshot : public CEngraveUndoSnapshot {
public:
    TieDirectionSet up{};
    TieDirectionSet down{};
};

class CEngraveTie : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(CEngraveTie)
public:
    CEngraveTie() = default;
    // No drawn twin: ties are drawn from their note heads.
    void CreateOndrel(CUndoManager*, CScore*, CTrack*, int, CTrackMeasureSlice*, const CEngravingFilter&) override {}
    CEngraveTie(CUndoManager* undo, CTrackMeasureSlice* slice);

    // Both sets; older records list (pitch, direction) entries instead.
    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;

    // Pitches outside 0..127 are ignored: nothing is set, nothing is found.
    void SetDirection(CUndoManager* undo, int pitch, int up);
    // With the delete flag the record goes when no pitch is left in it.
    void ClearDirection(CUndoManager* undo, int pitch, int deleteWhenEmpty);
    bool GetDirection(int pitch, int& up) const;
    bool IsEmpty() const;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveTieUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveTieUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_up, s.up);
        visit(m_down, s.down);
    }

private:
    TieDirectionSet m_up{};
    TieDirectionSet m_down{};
};

}  // namespace KE
