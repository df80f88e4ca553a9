#pragma once
// CBiabStyle: the accompaniment style mark of the outside program
// Band-in-a-Box from a point on, in a dotted box: the style file's base name,
// ": " and a second text. It stands on the conductor track.
#include "scrivel/layout/Cell.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/MIText.h"
#include "scrivel/symbols/RehearsalMark.h"

namespace KE {

class CEngraveStyleMarkLink;
class CScore;

class CBiabStyle : public CCell, public CMIText {
    DECLARE_DYNAMIC(CBiabStyle)

public:
    // A given style file and second text are written into the engraved mark (undoable).
    CBiabStyle(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
               const std::string* styleFile, const std::string* secondText, CEngraveStyleMarkLink* engraved);

    static CBiabStyle* FindBiabStyle(CScore& score, CTrack* track, LONG measure, const CSlice& slice);
    // The file path's base name (a path of four characters or fewer stays whole), ": ", the second text.
    std::string GetDisplayedText() const;
    CRect GetBox(COndrelDC* dc) const;

    // ---- CMIText ----
    COndrel* GetOwner() const override { return const_cast<CBiabStyle*>(this); }
    std::string GetTextOf(bool display) const override { return GetDisplayedText(); }
    std::string GetTextPtr() const override { return std::string(); }
    void SetText(const std::string&) override {}
    void SetFontIndex(LONG) override {}
    LONG GetFontIndex() const override { return 0; }
    void SetFontDescription(const CFontDescription& description) override;

    // ---- COndrel ----
    LONG GetKind() const override { return kStyleMarkKind; }
    std::string GetTypeName() const override { return "Band-in-a-Box Style"; }
    COndrelPtr* CreatePtr() override;
    bool HasText() const override { return true; }
    CMIText* GetText() override { return this; }
    void SetEngrave(CEngraveLink* engrave) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CEngraveStyleMarkLink* m_engraved = nullptr;
};

// The handle to an accompaniment style mark.
class CBiabStylePtr : public CMarkCellPtr {
public:
    using CMarkCellPtr::CMarkCellPtr;
    COndrelPtr* Clone() const override { return new CBiabStylePtr(*this); }
};

}  // namespace KE
