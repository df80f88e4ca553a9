#pragma once
// CEngraveTextCell: a slice object that carries a text, and the base of the
// lyric, chord-name, spelling, tempo, marker and sound-change cells. The
// text may hold several lines (a lyric's verses); the font index names a
// song font (0 leaves the font to the drawn cell).
#include <string>

#include "scrivel/song/TrackMeasureSliceEngrave.h"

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

class CEngraveTextCell : public CTrackMeasureSliceEngrave {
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
    // Records the cell and replaces the text; callers mark the measure.
    void SetText(CUndoManager* undo, const std::string& text) override;
    LONG GetFont() const { return m_nFont; }
    void SetFont(CUndoManager* undo, LONG font);
    int IsHiddenCell() const { return m_bHidden; }
    void SetHidden(CUndoManager* undo, int hidden);

    // ---- lines ----
    std::string GetLine(int n) const;
    bool GetLine(int line, std::string& text) const override;
    void SetLine(CUndoManager* undo, int n, const std::string& text);
    // Line `sourceLine` of the source text (by LF) in place of line `targetLine`.
    void CopyLineFrom(CUndoManager* undo, const std::string& source, int sourceLine, int targetLine);
    // Deletes the cell (leaving its slice) when its text is blank.
    bool DeleteIfBlank(CUndoManager* undo);
    // The drawn text cell of the kinds that have one.
    virtual COndrel* GetTextCell() const;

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
