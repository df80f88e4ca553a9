#pragma once
// The per-voice record of one slice: which voice (single, upper, lower), the
// rest marks and flags set for that voice at that position, and the voice's
// beam group and articulation.
#include "platform/core/Types.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

class CTrackMeasureBeamGroup;
class CTrackMeasureArticulation;
class CTrackMeasureSlice;

// Undo state of a voice record: kind, rest mark, hidden rest, collapsed tie,
// beam group and articulation. Left out: the parent link (a record never
// changes its slice) and the pending-dirty mark, which undo and redo set.
class CTrackMeasureSliceVoiceUndoSnapshot : public CUndoSnapshot {
public:
    int kind = 0;
    BYTE restMark = 0;
    BYTE hiddenRest = 0;
    WORD collapsedTie = 0;
    CTrackMeasureBeamGroup* beamGroup = nullptr;
    CTrackMeasureArticulation* articulation = nullptr;
};

class CTrackMeasureSliceVoice : public CTrackPosition {
    DECLARE_SERIAL(CTrackMeasureSliceVoice)
public:
    CTrackMeasureSliceVoice();
    // With a slice the record goes into the slice's place for its kind.
    CTrackMeasureSliceVoice(CUndoManager* undo, int kind, CTrackMeasureSlice* slice);
    // Copies kind, marks and flags; the beam group and articulation are copied for the new record.
    CTrackMeasureSliceVoice(CUndoManager* undo, const CTrackMeasureSliceVoice& source, CTrackMeasureSlice* slice);
    ~CTrackMeasureSliceVoice() override;

    void Serialize(CArchive& ar) override;

    // ---- CTrackPosition ----
    CTrackMeasure* GetTrackMeasure() const override;
    void ClearAttachedObject(CUndoManager* undo, int kind) override;
    void AddChild(CUndoManager* undo, CTrackPosition* child) override;
    void AddEngraveObject(CUndoManager* undo, CEngrave* object) override;
    void ReleaseChildren(CUndoManager* undo) override;
    void RemoveChild(CUndoManager* undo, CTrackPosition* child) override;
    int RemoveEngraveObject(CUndoManager* undo, CEngrave* object) override;
    // Also the beam group and the articulation.
    void FlushDirty(CTrackMeasure* measure) override;
    // Scales the beam group.
    virtual void ScaleBy(CUndoManager* undo, int a, int b);

    CTrackMeasureSlice* GetSlice() const;
    int GetKind() const { return m_nKind; }
    int GetRestMark() const { return m_restMark; }
    int GetHiddenRest() const { return m_hiddenRest; }
    int GetCollapsedTie() const { return m_collapsedTie; }
    CTrackMeasureBeamGroup* GetBeamGroup() const { return m_pBeamGroup; }
    CTrackMeasureArticulation* GetArticulation() const { return m_pArticulation; }
    bool IsEmpty() const;

    // Mark the measure dirty, undo-save with the song's manager, store.
    void SetRestMark(int value);
    void SetHiddenRest(int value);
    void SetCollapsedTie(int value);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackMeasureSliceVoiceUndoSnapshot& s) {
        visit(m_nKind, s.kind);
        visit(m_restMark, s.restMark);
        visit(m_hiddenRest, s.hiddenRest);
        visit(m_collapsedTie, s.collapsedTie);
        visit(m_pBeamGroup, s.beamGroup);
        visit(m_pArticulation, s.articulation);
    }

private:
    CUndoManager* songUndoManager() const;
    void markMeasureDirty() const;

    int m_nKind = 0;
    BYTE m_restMark = 0;
    BYTE m_hiddenRest = 0;
    WORD m_collapsedTie = 0;
    CTrackMeasureBeamGroup* m_pBeamGroup = nullptr;
    CTrackMeasureArticulation* m_pArticulation = nullptr;
};

}  // namespace KE
