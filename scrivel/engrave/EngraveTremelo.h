#pragma once
// CEngraveTremelo: a tremolo: one note or chord repeated (type 10), or two
// chords alternating (type 11), drawn as one written value with strokes.
#include <string>

#include "scrivel/engrave/EngraveOrnament.h"

namespace KE {

// Undo state: the ornament's, then type.
class CEngraveTremeloUndoSnapshot : public CEngraveOrnamentUndoSnapshot {
public:
    int type = 0;
};

class CEngraveTremelo : public CEngraveOrnament {
    DECLARE_SERIAL(CEngraveTremelo)
public:
    CEngraveTremelo() = default;
    CEngraveTremelo(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end)
        : CEngraveOrnament(undo, anchor, start, end) {}

    void Serialize(CArchive& ar) override;
    std::string GetOrnamentTypeName() const override { return "Tremelo"; }
    CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit,
                                  LONG shift) override;
    bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const override;
    void SetOrnamentType(CUndoManager* undo, int type) override;
    int GetOrnamentType() const override { return m_nType; }
    void RemoveRestoringNotes(CUndoManager* undo) override { RestoreWrittenNotes(undo); }
    bool SplitAt(CUndoManager* undo, const CLocation& location) override;
    bool IsMainNoteAt(const CLocation& location, int pitch) const override;
    void Transpose(CUndoManager* undo, int oldPitch, int newPitch) override;
    // The strokes drawn across the stems, as a note-value code (1 eighth, 2 sixteenth, ...).
    int GetStrokeValue() const;
    // The written note or chord (or the pair) again; then the tremolo goes.
    void RestoreWrittenNotes(CUndoManager* undo);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveTremeloUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveTremeloUndoSnapshot& s) {
        CEngraveOrnament::VisitSnapshotFields(visit, s);
        visit(m_nType, s.type);
    }

private:
    int m_nType = 0;
};

}  // namespace KE
