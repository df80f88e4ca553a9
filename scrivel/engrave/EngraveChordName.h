#pragma once
// CEngraveChordName: a chord symbol on a slice of the conductor track. Its spelling-fixed flag
// (not stored; 1 after loading and after a manual respelling) tells the
// respelling pass whether it may still choose the root's spelling.
#include <vector>

#include "scrivel/engrave/EngraveTextCell.h"

namespace KE {

class CMeasureEngravingPass;
class CSong;

// Undo state of a chord name: the text cell's, then the spelling-fixed flag.
// Left out: the drawn twin (run-time).
class CEngraveChordNameUndoSnapshot : public CEngraveTextCellUndoSnapshot {
public:
    int spellingFixed = 0;
};

class CEngraveChordName : public CEngraveTextCell {
    DECLARE_SERIAL(CEngraveChordName)
public:
    CEngraveChordName() = default;
    // The drawn twins forget the cell.
    ~CEngraveChordName() override;
    CEngraveChordName(CUndoManager* undo, CTrackMeasureSlice* slice) : CEngraveTextCell(undo, slice) {}
    // The text cell's record; a loaded chord name counts as spelled.
    void Serialize(CArchive& ar) override;

    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 1; }
    int IsCellKind() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn chord symbol, bound to this cell.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    // Binds only a drawn ChordName.
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    ETextCellKind GetTextKind() const override { return ETextCellKind::ChordName; }
    COndrel* GetTextCell() const override { return m_pLinked; }
    int IsChordName() const override { return 1; }
    int IsSpellingFixed() const { return m_bSpellingFixed; }
    // Records the cell and sets the flag (no dirty mark).
    void SetSpellingFixed(CUndoManager* undo, int flag);

    // The chord layer re-spells the chord symbols of the measures an
    // engraving pass has just engraved (ascending, each once); it registers
    // that step at start, since it lies above this layer.
    using AfterEngravingFn = void (*)(CMeasureEngravingPass& pass, CSong& song, CUndoManager* undo,
                                      const std::vector<int>& measures);
    static void RegisterAfterEngraving(AfterEngravingFn step);
    static void RunAfterEngraving(CMeasureEngravingPass& pass, CSong& song, CUndoManager* undo,
                                  const std::vector<int>& measures);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveChordNameUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveChordNameUndoSnapshot& s) {
        CEngraveTextCell::VisitSnapshotFields(visit, s);
        visit(m_bSpellingFixed, s.spellingFixed);
    }

private:
    COndrel* m_pLinked = nullptr;
    int m_bSpellingFixed = 0;
};

}  // namespace KE
