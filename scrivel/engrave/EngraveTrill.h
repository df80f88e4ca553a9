/*
 * Declares the trill ornament together with its undo snapshot. The two hold matching fields, and
 * VisitSnapshotFields pairs them up so that one list serves both saving and restoring.
 */
#pragma once
// CEngraveTrill: a trill on the main note with its upper scale neighbour, with or
// without the wavy line (type 3 or 2); one accidental for the neighbour.
#include <string>

#include "scrivel/engrave/EngraveOrnament.h"

namespace KE {

// Undo state: the ornament's, then accidental and wavy-line flag.
class CEngraveTrillUndoSnapshot : public CEngraveOrnamentUndoSnapshot {
public:
    // Starts at the same value as the trill's own accidental.
    int accidental = 16;
    BYTE wavyLine = 0;
};

class CEngraveTrill : public CEngraveOrnament {
    DECLARE_SERIAL(CEngraveTrill)
public:
    CEngraveTrill() = default;
    CEngraveTrill(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start, const CLocation& end)
        : CEngraveOrnament(undo, anchor, start, end) {}

    void Serialize(CArchive& ar) override;
    std::string GetOrnamentTypeName() const override { return "Trill"; }
    CEngraveOrnament* CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor, const CLocation& endLimit,
                                  LONG shift) override;
    bool IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const override;
    // Derived from the flag, so SetWavyLine is what changes the type; there is no separate field
    // to keep in step.
    int GetOrnamentType() const override { return m_bWavyLine ? kOrnamentTrillWavy : kOrnamentTrill; }
    bool SplitAt(CUndoManager* undo, const CLocation& location) override;
    bool GetAccidentals(bool& noLower, bool& noUpper, int& upper, int& lower) const override;
    void SetAccidentals(CUndoManager* undo, int upper, int lower, bool apply) override;
    int GetMainPitch() const override;
    void SetWavyLine(CUndoManager* undo, bool on);
    bool GetWavyLine() const { return m_bWavyLine != 0; }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveTrillUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // A new field of the trill needs a partner in the snapshot and a line here, or undo would not
    // bring it back. The base class fields are visited first.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveTrillUndoSnapshot& s) {
        CEngraveOrnament::VisitSnapshotFields(visit, s);
        visit(m_nAccidental, s.accidental);
        visit(m_bWavyLine, s.wavyLine);
    }

protected:
    bool GetAcceptedInterval(int& low, int& high) const override;

private:
    // Stored as a word, so values must fit in 16 bits to survive a save and reload.
    int m_nAccidental = 16;
    BYTE m_bWavyLine = 0;
};

}  // namespace KE
