#pragma once
// CEngraveTextCell: a slice object that carries a text, and the base of the
// lyric, chord-name, spelling, tempo, marker and sound-change cells. The
// text may hold several lines (a lyric's verses); the font index names a
// song font (0 leaves the font to the drawn cell). Each kind answers the
// drawn text cell of its own kind through the text link.
#include <string>

#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/EngraveTextLink.h"

namespace KE {

// Undo state of a text cell: the engraved object's, then text, font and
// hidden flag; each kind's snapshot adds its own fields. Nothing of the cell
// is left out (the kinds' drawn twins are run-time).
class CEngraveTextCellUndoSnapshot : public CEngraveUndoSnapshot {
public:
    std::string text;
    LONG font = 0;
    int hidden = 0;
};

class CEngraveTextCell : public CTrackMeasureSliceEngrave, public CEngraveTextLink {
    DECLARE_SERIAL(CEngraveTextCell)
public:
    CEngraveTextCell() = default;
    // A new empty cell attached at the tail of the slice's list (the slice's
    // measure is marked dirty).
    CEngraveTextCell(CUndoManager* undo, CTrackMeasureSlice* slice);

    // Base record, text, font index, hidden flag (from schema 523).
    void Serialize(CArchive& ar) override;

    const std::string& GetTextValue() const { return m_text; }
    std::string GetText() const override { return m_text; }
    // Records the cell, replaces the text and marks the measure (the drawn
    // cell relies on it; other callers marked it anyway).
    void SetText(CUndoManager* undo, const std::string& text) override;
    LONG GetFont() const { return m_nFont; }
    void SetFont(CUndoManager* undo, LONG font);
    int IsHiddenCell() const { return m_bHidden; }
    void SetHidden(CUndoManager* undo, int hidden);

    // ---- lines ----
    std::string GetLine(int n) const;
    bool GetLine(int line, std::string& text) const override;
    void SetLine(CUndoManager* undo, int n, const std::string& text) override;
    // Line `sourceLine` of the source text (by LF) in place of line `targetLine`.
    void CopyLineFrom(CUndoManager* undo, const std::string& source, int sourceLine, int targetLine) override;
    // Deletes the cell (leaving its slice) when its text is blank.
    bool DeleteIfBlank(CUndoManager* undo) override;
    // The drawn text cell of the kinds that have one.
    virtual COndrel* GetTextCell() const;
    // No drawn twin: a plain text is shown by no kind of cell.
    void CreateOndrel(CUndoManager*, CScore*, CTrack*, int, CTrackMeasureSlice*, const CEngravingFilter&) override {}

    // ---- the drawn text cell's link (a plain cell binds no drawn twin) ----
    COndrel* GetDrawnTwin() const override { return GetLinkedOndrel(); }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    ETextCellKind GetTextKind() const override { return ETextCellKind::Generic; }
    LONG GetFontIndex() const override { return m_nFont; }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }
    LONG GetHiddenFlag() const override { return m_bHidden; }
    void SetHiddenFlag(CUndoManager* undo, LONG value) override { SetHidden(undo, int(value)); }
    void SetVerse(CUndoManager* undo, LONG verse, const std::string& text) override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveTextCellUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveTextCellUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_text, s.text);
        visit(m_nFont, s.font);
        visit(m_bHidden, s.hidden);
    }

protected:
    // The text fields of another cell, its font mapped into this song.
    void CopyTextFrom(CUndoManager* undo, const CEngraveTextCell& source);

private:
    std::string m_text;
    LONG m_nFont = 0;
    int m_bHidden = 0;
};

}  // namespace KE
