#pragma once
// CEngraveFreeText: a text, or a music-font symbol written as a backslash and
// three digits, placed freely near a position of one track measure. The
// measure keeps its free texts in a chain, the newest first.
#include <string>

#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackMeasureFreeText.h"
#include "scrivel/symbols/EngraveFreeTextLink.h"

namespace KE {

// Undo state of a free text: the engraved object's, then position, text,
// symbol flag, font, offsets, frame width and the measure chain's links.
// Left out: the drawn twin (run-time).
class CEngraveFreeTextUndoSnapshot : public CEngraveUndoSnapshot {
public:
    CSlice position;
    std::string text;
    int symbol = 0;
    LONG font = 0;
    int x = 0;
    int y = 0;
    int frame = -1;
    CTrackMeasureFreeText* next = nullptr;
    CTrackMeasureFreeText* prev = nullptr;
};

class CEngraveFreeText : public CTrackMeasureFreeText, public CEngraveFreeTextLink {
    DECLARE_SERIAL(CEngraveFreeText)
public:
    CEngraveFreeText() = default;
    // The drawn twins forget the text.
    ~CEngraveFreeText() override;
    // An empty text at the position, at the head of the measure's chain.
    CEngraveFreeText(CUndoManager* undo, CTrackMeasure* measure, const CSlice& position);
    // A copy (font mapped into the target's song) at the head of the target's chain.
    CEngraveFreeText(CUndoManager* undo, const CEngraveFreeText& source, CTrackMeasure* target, const CSlice& position);

    // Position, text, font, offsets, frame width, symbol flag (from schema 466).
    void Serialize(CArchive& ar) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    void ScaleSlice(CUndoManager* undo, int d, int n) override;

    CTrackMeasureFreeText* GetNextInMeasure() const override { return m_pNext; }
    void SetNextInMeasure(CTrackMeasureFreeText* next) override { m_pNext = next; }
    CTrackMeasureFreeText* GetPrevInMeasure() const override { return m_pPrev; }
    void SetPrevInMeasure(CTrackMeasureFreeText* prev) override { m_pPrev = prev; }
    CSlice GetSliceValue() const override { return m_position; }

    std::string GetText() const override { return m_text; }
    bool IsSymbol() const override { return m_bSymbol != 0; }
    LONG GetFont() const { return m_nFont; }
    int GetOffsetX() const override { return m_x; }
    int GetOffsetY() const override { return m_y; }
    // -1: no frame.
    int GetFrameWidth() const { return m_nFrame; }

    // The text becomes "\%03i" of the code.
    void SetSymbol(CUndoManager* undo, int code) override;
    // A new symbol is one before its code is chosen, so that it is drawn as
    // one.
    void MarkAsSymbol(CUndoManager* undo);
    void SetSlice(CUndoManager* undo, const CSlice& position);
    void SetText(CUndoManager* undo, const std::string& text) override;
    void SetFont(CUndoManager* undo, LONG font);
    void SetOffset(CUndoManager* undo, int x, int y) override;

    // ---- the drawn free text's link (the box margin is the frame width) ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    CSlice GetAnchorSlice() const override { return m_position; }
    // Marks the measure too: the text is drawn at its new place.
    void SetAnchorSlice(CUndoManager* undo, const CSlice& slice) override;
    LONG GetFontIndex() const override { return m_nFont; }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }
    LONG GetBoxMargin() const override { return m_nFrame; }
    void SetBoxMargin(CUndoManager* undo, LONG margin) override;
    void MoveToMeasure(CUndoManager* undo, CTrack* track, LONG measure) override;

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveFreeTextUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveFreeTextUndoSnapshot& s) {
        CTrackMeasureFreeText::VisitSnapshotFields(visit, s);
        visit(m_position, s.position);
        visit(m_text, s.text);
        visit(m_bSymbol, s.symbol);
        visit(m_nFont, s.font);
        visit(m_x, s.x);
        visit(m_y, s.y);
        visit(m_nFrame, s.frame);
        visit(m_pNext, s.next);
        visit(m_pPrev, s.prev);
    }

private:
    CSlice m_position = CSlice(0, kSliceDenominator);
    std::string m_text;
    int m_bSymbol = 0;
    LONG m_nFont = 0;
    int m_x = 0;
    int m_y = 0;
    int m_nFrame = -1;
    CTrackMeasureFreeText* m_pNext = nullptr;
    CTrackMeasureFreeText* m_pPrev = nullptr;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
