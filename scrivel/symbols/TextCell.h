#pragma once
// CTextCell: the cell that shows a text at a time position of a staff
// measure: the base of lyrics, tempo texts, markers, spellings and sound
// changes (and of chord symbols elsewhere). The text lives in an engraved
// text of the stored song; the cell measures it once, draws it and edits it.

#include "scrivel/foundation/Location.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/EngraveTextLink.h"
#include "scrivel/symbols/MIText.h"

namespace KE {

class CEngraveTextLink;
class CScore;

// The left edge of text bounds that are not measured yet.
constexpr LONG kTextNotMeasured = -2147483647 - 1;

class CTextCell : public CCell, public CMIText {
    DECLARE_DYNAMIC(CTextCell)

public:
    // The staff measure of the track at the measure (the current part's first
    // shown staff without a track); none while the measure is not laid out.
    // The concrete classes enter the cell into its lists (Enter).
    CTextCell(CScore* score, CTrack* track, LONG measure, const CSlice& slice);

    CEngraveTextLink* GetEngravedText() const { return m_text; }
    CMeasure* GetTargetMeasure() const { return m_target; }
    const CSlice& GetAnchorSlice() const { return m_anchor; }
    LONG GetAnchorMeasure() const { return m_anchorMeasure; }
    // The text's rectangle relative to the cell, measured once.
    virtual void GetTextBounds(COndrelDC* dc, CRect& rect) const;
    void ForgetTextBounds() { m_bounds.left = kTextNotMeasured; }
    LONG GetHiddenFlag() const;
    void SetHiddenFlag(LONG value);

    // ---- CMIText ----
    COndrel* GetOwner() const override { return const_cast<CTextCell*>(this); }
    std::string GetTextPtr() const override;
    void SetText(const std::string& text) override;
    void SetFontIndex(LONG index) override;
    LONG GetFontIndex() const override;
    // Right at an after-end slice, else centred.
    LONG GetAlignment() const override;
    LONG GetExtraWidth() const override { return 32; }

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Text"; }
    bool GetOwnLocation(CLocation& location) const override;
    void SetEngrave(CEngraveLink* engrave) override;
    void DrawSelf(COndrelDC* dc) override;
    bool HasText() const override { return true; }
    CMIText* GetText() override { return this; }
    void AccumulateSides(CAccumulateSide& info) override;

    // A text cell, given its engraved text or finding (making) it through the
    // engraved layer, of the kind; null when there is none to show.
    static CEngraveTextLink* FindText(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager* undo);

protected:
    // Links the engraved text (an internal error when it does not take or is
    // of another kind) and enters the column and the kind list.
    void Enter(CEngraveTextLink* text, ETextCellKind kind);
    // The line a lyric marks; -1 for other cells.
    virtual LONG GetMarkLine() const { return -1; }

private:
    CEngraveTextLink* m_text = nullptr;
    CMeasure* m_target = nullptr;
    CSlice m_anchor;
    LONG m_anchorMeasure = 0;
    mutable CRect m_bounds{kTextNotMeasured, 0, 0, 0};
};

// A handle to a text cell: track, measure, slice (and its kind, not compared).
class CTextCellPtr : public COndrelPtr {
public:
    CTextCellPtr(CTextCell* cell);
    CTextCellPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                 const CRuntimeClass* target);
    CTextCellPtr(const CTextCellPtr& other) = default;

    COndrelPtr* Clone() const override { return new CTextCellPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override { return m_target; }
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    LONG m_kind = 0;

protected:
    COndrel* LookUp() const override;

private:
    const CRuntimeClass* m_target;
};

}  // namespace KE
