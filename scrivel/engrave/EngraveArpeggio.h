#pragma once
// CEngraveArpeggio: a chord played spread, from the lowest note up (type 8) or
// from the highest down (type 9); its notes start one step apart and end together.
#include <string>

#include "scrivel/engrave/EngraveOrnament.h"

namespace KE {

// Undo state: the ornament's, then type.
class CEngraveArpeggioUndoSnapshot : public CEngraveOrnamentUndoSnapshot {
public:
    int type = 0;
};

class CEngraveArpeggio : public CEngraveOrnament {
    DECLARE_SERIAL(CEngraveArpeggio)
public:
    CEngraveArpeggio() = default;
    CEngraveArpeggio(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end)
        : CEngraveOrnament(undo, anchor, start, end) {}

    void Serialize(CArchive& ar) override;
    std::string GetOrnamentTypeName() const override { return "Arpeggio"; }
    bool AllowsTimingChanges() const override { return false; }
    CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit,
                                  LONG shift) override;
    // The base removal, then the spread chord starts at the start again.
    void Remove(CUndoManager* undo, bool restore, bool deletePieces, bool deleteMainNote) override;
    bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const override;
    bool IsEmpty() const override;
    void SetOrnamentType(CUndoManager* undo, int type) override;
    int GetOrnamentType() const override { return m_nType; }
    void RemoveRestoringNotes(CUndoManager* undo) override { RestoreWrittenNotes(undo); }
    bool IsMainNoteAt(const CLocation& location, int pitch) const override;
    void Transpose(CUndoManager* undo, int oldPitch, int newPitch) override;
    bool DeleteFigureNote(CUndoManager*, CEngraveNote*, const CEngraveNote*) override { return false; }
    // The spread notes become one chord at the start again; then the arpeggio goes.
    void RestoreWrittenNotes(CUndoManager* undo);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveArpeggioUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveArpeggioUndoSnapshot& s) {
        CEngraveOrnament::VisitSnapshotFields(visit, s);
        visit(m_nType, s.type);
    }

private:
    int m_nType = 0;
};

}  // namespace KE
