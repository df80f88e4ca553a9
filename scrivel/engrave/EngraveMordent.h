/*
 * Declares the mordent and the snapshot that carries its undo state. CreateSnapshot makes the
 * record, and SaveOrRestoreSnapshot moves values either way through the one field list in
 * VisitSnapshotFields, so saving and restoring cannot drift apart.
 */
#pragma once
// CEngraveMordent: a mordent: the main note, its upper (type 6) or lower (type 7)
// scale neighbour, the main note again; one accidental for the neighbour.
#include <string>

#include "scrivel/engrave/EngraveOrnament.h"

namespace KE {

// Undo state: the ornament's, then type and accidental.
class CEngraveMordentUndoSnapshot : public CEngraveOrnamentUndoSnapshot {
public:
    // These defaults match those of m_nType and m_nAccidental below.
    int type = 0;
    int accidental = 16;
};

class CEngraveMordent : public CEngraveOrnament {
    DECLARE_SERIAL(CEngraveMordent)
public:
    // Serialization needs the default constructor: the object is created empty and then filled by
    // Serialize.
    CEngraveMordent() = default;
    CEngraveMordent(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end)
        : CEngraveOrnament(undo, anchor, start, end) {}

    void Serialize(CArchive& ar) override;
    std::string GetOrnamentTypeName() const override { return "Mordent"; }
    CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit,
                                  LONG shift) override;
    bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const override;
    void SetOrnamentType(CUndoManager* undo, int type) override;
    int GetOrnamentType() const override { return m_nType; }
    bool GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const override;
    void SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) override;
    int GetMainPitch() const override;

    // SaveOrRestoreSnapshot casts without a check, so it must be given a record of exactly this
    // kind.
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveMordentUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveMordentUndoSnapshot& s) {
        // The ornament's own fields go first. A new member that undo must bring back needs a pair
        // here and a field in the snapshot.
        CEngraveOrnament::VisitSnapshotFields(visit, s);
        visit(m_nType, s.type);
        visit(m_nAccidental, s.accidental);
    }

protected:
    bool GetAcceptedInterval(int& low, int& high) const override;

private:
    // Starts as 0, which is neither the upper nor the lower type, until SetOrnamentType or
    // Serialize sets it.
    int m_nType = 0;
    int m_nAccidental = 16;
};

}  // namespace KE
