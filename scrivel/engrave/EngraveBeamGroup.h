#pragma once
// CEngraveBeamGroup: the stored record of one user beaming command between
// two neighbouring chords of a voice, held by the slice voice of the first
// chord: join them in one beam (kind 0), break the beam into flags (1), make
// the line counts between them equal (2) or change them (3, the count says
// how many lines go). The chords are named by track, measure, slice and
// voice, since drawn chords are rebuilt by every pass.
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackMeasureBeamGroup.h"

namespace KE {

enum : int {
    kBeamGroupJoin = 0,
    kBeamGroupBreak = 1,
    kBeamGroupSecondaryJoin = 2,
    kBeamGroupSecondaryChange = 3,
};

// One end of a beam group.
struct SBeamGroupEnd {
    CTrack* track = nullptr;
    int measure = 0;
    CSlice slice = CSlice(0, kSliceDenominator);
    int voice = 0;
    bool operator==(const SBeamGroupEnd&) const = default;
};

// Undo state of a beam group: the engraved object's, then kind, count and
// both ends. Nothing of the group is left out.
class CEngraveBeamGroupUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int kind = kBeamGroupJoin;
    int count = 1;
    SBeamGroupEnd start;
    SBeamGroupEnd end;
};

class CEngraveBeamGroup : public CTrackMeasureBeamGroup {
    DECLARE_SERIAL(CEngraveBeamGroup)
public:
    CEngraveBeamGroup() = default;
    // A new group (count 1) held by the voice; the voice's measure is marked dirty.
    CEngraveBeamGroup(CUndoManager* undo, CTrackMeasureSliceVoice* voice);
    CEngraveBeamGroup(CUndoManager* undo, const CEngraveBeamGroup& source, CTrackMeasureSliceVoice* voice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureBeamGroup* CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) override;
    // Both slices times n/d.
    void ScaleSlice(CUndoManager* undo, int d, int n) override;

    int GetKind() const { return m_nKind; }
    int GetCount() const { return m_nCount; }
    // Touches the group; the count restarts at 1.
    void SetKind(CUndoManager* undo, int kind);
    void IncrementCount(CUndoManager* undo);
    void SetStart(const SBeamGroupEnd& start) { m_start = start; }
    void SetEnd(const SBeamGroupEnd& end) { m_end = end; }
    const SBeamGroupEnd& GetStart() const { return m_start; }
    const SBeamGroupEnd& GetEnd() const { return m_end; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBeamGroupUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBeamGroupUndoSnapshot& s) {
        CTrackMeasureBeamGroup::VisitSnapshotFields(visit, s);
        visit(m_nKind, s.kind);
        visit(m_nCount, s.count);
        visit(m_start, s.start);
        visit(m_end, s.end);
    }

private:
    int m_nKind = kBeamGroupJoin;
    int m_nCount = 1;
    SBeamGroupEnd m_start;
    SBeamGroupEnd m_end;
};

// The track's slice voice at the place (created when asked) and its group,
// created when asked and missing.
CEngraveBeamGroup* FindBeamGroup(CTrack* track, int measure, const CSlice& slice, int voice, CUndoManager* undo,
                                 int create);

}  // namespace KE
