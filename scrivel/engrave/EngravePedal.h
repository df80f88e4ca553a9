#pragma once
// CEngravePedal: a pedal mark, style 0 a pedal line, any other a pedal sign
// without a line.
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/symbols/EngravePedalLink.h"

namespace KE {

class CEngravePedalUndoSnapshot : public CEngraveSpanningObjectUndoSnapshot {
public:
    int style = 0;
};

class CEngravePedal : public CEngraveSpanningObject, public TEngraveSpanningLink<CEngravePedalLink, CEngravePedal> {
    DECLARE_SERIAL(CEngravePedal)
public:
    KE_SPANNING_OBJECT_NAMES
    CEngravePedal() = default;
    CEngravePedal(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);
    // The pedal at the slice of the measure, made when asked.
    static CEngravePedal* FindOrAdd(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, bool create);
    // None when the track has no measure of that index.
    static CEngravePedal* FindOrAdd(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, bool create);

    // The base record, then the style (16-bit; from file version 487).
    void Serialize(CArchive& ar) override;
    CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) override;

    int GetStyle() const { return m_nStyle; }
    // Undo-records only.
    void SetStyle(CUndoManager* undo, int style);

    // ---- CEngravePedalLink ----
    ESpanKind GetSpanKind() const override { return ESpanKind::Pedal; }
    LONG GetPedalStyle() const override { return m_nStyle; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngravePedalUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngravePedalUndoSnapshot& s) {
        CEngraveSpanningObject::VisitSnapshotFields(visit, s);
        visit(m_nStyle, s.style);
    }

protected:
    const char* DrawnClassName() const override { return "CPedal"; }

private:
    int m_nStyle = 0;
};

}  // namespace KE
