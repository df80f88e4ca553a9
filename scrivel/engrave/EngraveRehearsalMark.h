#pragma once
// CEngraveRehearsalMark: a rehearsal mark's text at a slice of the conductor.
#include <string>

#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

// Undo state of a rehearsal mark: the engraved object's, then text and font.
// Left out: the drawn twin (run-time).
class CEngraveRehearsalMarkUndoSnapshot : public CEngraveUndoSnapshot {
public:
    std::string text;
    LONG font = 0;
};

class CEngraveRehearsalMark : public CTrackMeasureSliceEngrave {
    DECLARE_SERIAL(CEngraveRehearsalMark)
public:
    CEngraveRehearsalMark() = default;
    CEngraveRehearsalMark(CUndoManager* undo, CTrackMeasureSlice* slice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 1; }
    int IsCellKind() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager* undo, const std::string& text) override;
    LONG GetFont() const { return m_nFont; }
    void SetFont(CUndoManager* undo, LONG font);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveRehearsalMarkUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveRehearsalMarkUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_text, s.text);
        visit(m_nFont, s.font);
    }

private:
    std::string m_text;
    LONG m_nFont = 0;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
