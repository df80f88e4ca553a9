#pragma once
// CEngraveRehearsalMark: a rehearsal mark's text at a slice of the conductor.
#include <string>

#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/EngraveTextLink.h"

namespace KE {

// Undo state of a rehearsal mark: the engraved object's, then text and font.
// Left out: the drawn twin (run-time).
class CEngraveRehearsalMarkUndoSnapshot : public CEngraveUndoSnapshot {
public:
    std::string text;
    LONG font = 0;
};

class CEngraveRehearsalMark : public CTrackMeasureSliceEngrave, public CEngraveTextLink {
    DECLARE_SERIAL(CEngraveRehearsalMark)
public:
    CEngraveRehearsalMark() = default;
    // The drawn twins forget the mark.
    ~CEngraveRehearsalMark() override;
    CEngraveRehearsalMark(CUndoManager* undo, CTrackMeasureSlice* slice);

    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 1; }
    int IsCellKind() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager* undo, const std::string& text) override;
    LONG GetFont() const { return m_nFont; }
    void SetFont(CUndoManager* undo, LONG font);

    // ---- the drawn mark's link ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    ETextCellKind GetTextKind() const override { return ETextCellKind::RehearsalMark; }
    LONG GetFontIndex() const override { return m_nFont; }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }
    // A rehearsal mark keeps no hidden flag: it is hidden by the part's
    // filter alone, and asking to hide one is refused.
    LONG GetHiddenFlag() const override { return 0; }
    void SetHiddenFlag(CUndoManager* undo, LONG value) override;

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
