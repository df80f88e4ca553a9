#pragma once
// CEngraveOctave: an octave line, 0 "8va", 1 "8va bassa", 2 "15ma". The
// pitch spelling writes the notes under it in the octave it implies.
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/symbols/EngraveOctaveLink.h"

namespace KE {

class CEngraveOctaveUndoSnapshot : public CEngraveSpanningObjectUndoSnapshot {
public:
    int kind = 0;
};

class CEngraveOctave : public CEngraveSpanningObject, public TEngraveSpanningLink<CEngraveOctaveLink, CEngraveOctave> {
    DECLARE_SERIAL(CEngraveOctave)
public:
    KE_SPANNING_OBJECT_NAMES
    CEngraveOctave() = default;
    CEngraveOctave(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY);
    // None when the track has no measure of that index.
    static CEngraveOctave* Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY);

    // The base record, then the kind (16-bit).
    void Serialize(CArchive& ar) override;
    CEngraveSpanningObject* CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) override;

    int GetKind() const { return m_nKind; }
    void SetKind(CUndoManager* undo, int kind);
    // Semitones from the sounding to the written pitch: -12, +12, -24; 0 for other kinds.
    int GetShift() const;

    // ---- CEngraveOctaveLink ----
    LONG GetOctaveKind() const override { return m_nKind; }
    void SetOctaveKind(CUndoManager* undo, LONG kind) override { SetKind(undo, int(kind)); }
    ESpanKind GetSpanKind() const override { return ESpanKind::Octave; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveOctaveUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveOctaveUndoSnapshot& s) {
        CEngraveSpanningObject::VisitSnapshotFields(visit, s);
        visit(m_nKind, s.kind);
    }

protected:
    const char* DrawnClassName() const override { return "COctave"; }

private:
    int m_nKind = 0;
};

}  // namespace KE
