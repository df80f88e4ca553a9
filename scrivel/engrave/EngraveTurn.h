#pragma once
// CEngraveTurn: a turn: at the note (type 4, the upper neighbour first) or
// after the note (type 5, the main note held first); an accidental above and one below.
#include <string>

#include "scrivel/engrave/EngraveOrnament.h"

namespace KE {

// Undo state: the ornament's, then type and both accidentals.
class CEngraveTurnUndoSnapshot : public CEngraveOrnamentUndoSnapshot {
public:
    int type = 0;
    int upper = 16;
    int lower = 16;
};

class CEngraveTurn : public CEngraveOrnament {
    DECLARE_SERIAL(CEngraveTurn)
public:
    CEngraveTurn() = default;
    CEngraveTurn(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end)
        : CEngraveOrnament(undo, anchor, start, end) {}

    void Serialize(CArchive& ar) override;
    std::string GetOrnamentTypeName() const override { return "Turn"; }
    CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit,
                                  LONG shift) override;
    bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const override;
    void SetOrnamentType(CUndoManager* undo, int type) override;
    int GetOrnamentType() const override { return m_nType; }
    bool IsMainNoteFirst() const override { return m_nType == kOrnamentTurnAfterNote; }
    bool GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const override;
    void SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) override;
    int GetMainPitch() const override;
    // Type 4 plays its main note second.
    CEngraveNote* GetMainNote() const override;
    // The played upper neighbour at the start goes too.
    bool DeleteFigureNote(CUndoManager* undo, CEngraveNote* note, const CEngraveNote* mainNote) override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveTurnUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveTurnUndoSnapshot& s) {
        CEngraveOrnament::VisitSnapshotFields(visit, s);
        visit(m_nType, s.type);
        visit(m_nUpper, s.upper);
        visit(m_nLower, s.lower);
    }

protected:
    bool GetAcceptedInterval(int& low, int& high) const override;

private:
    int m_nType = 0;
    int m_nUpper = 16;
    int m_nLower = 16;
};

}  // namespace KE
