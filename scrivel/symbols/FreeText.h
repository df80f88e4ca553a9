#pragma once
// CFreeText: text the user places near a measure, anchored to a time position
// of a track measure at an offset, optionally boxed; CSymbol: a free text
// whose text is one music-font glyph escape. Both are stored as engraved free
// texts; the staff measure keeps the drawn objects in its free-text list.
#include "scrivel/foundation/Location.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/symbols/MIText.h"

namespace KE {

class CEngraveFreeTextLink;
class CMeasure;

class CFreeText : public COndrelLinkedToEngrave, public CMIText {
    DECLARE_DYNAMIC(CFreeText)

public:
    // Linked to the engraved text and added to the measure's list.
    CFreeText(CMeasure* measure, CEngraveFreeTextLink* engraved);
    ~CFreeText() override;

    CMeasure* GetMeasure() const { return m_measure; }
    CEngraveFreeTextLink* GetEngravedFreeText() const;
    CSlice GetAnchorSlice() const;
    void SetAnchorSlice(const CSlice& slice);
    void GetTextOffset(LONG& x, LONG& y) const;
    void SetTextOffset(LONG x, LONG y);
    LONG GetBoxMargin() const;
    void SetBoxMargin(LONG margin);
    // The text's place relative to its measure.
    CPoint GetPositionInMeasure(COndrelDC* dc) const;
    // Whether the text stands at its anchor, where nobody moved it.
    bool IsAtItsAnchor() const;
    // How far the staff's layout raised the text clear of others (not stored).
    LONG GetLayoutRaise() const { return m_layoutRaise; }
    void SetLayoutRaise(LONG raise) { m_layoutRaise = raise; }

    // A new engraved free text (or symbol) at the location and its drawn
    // object, selected when the selection takes it; null while the measure
    // is not laid out.
    static CFreeText* AddFreeText(CScore& score, CTrack* track, const CLocation& location, bool symbol);
    static CFreeText* AddSymbol(CScore& score, CTrack* track, const CLocation& location) {
        return AddFreeText(score, track, location, true);
    }

    // ---- CMIText ----
    COndrel* GetOwner() const override { return const_cast<CFreeText*>(this); }
    bool IsTextOnly() const override { return true; }
    std::string GetTextPtr() const override;
    void SetText(const std::string& text) override;
    void SetFontIndex(LONG index) override;
    LONG GetFontIndex() const override;
    int GetFontPurpose() const override { return 13; }
    // Right at an after-end anchor, else left.
    LONG GetAlignment() const override;
    CPoint GetTextOrigin(COndrelDC* dc) const override;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Free Text"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD extra) override;
    bool IsMovable() const override { return true; }
    bool HasText() const override { return true; }
    CMIText* GetText() override { return this; }
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void DrawSelf(COndrelDC* dc) override;

protected:
    CEngraveFreeTextLink* Engraved() const;

private:
    CMeasure* m_measure;
    CEngraveFreeTextLink* m_engraved = nullptr;
    LONG m_layoutRaise = 0;
};

class CSymbol : public CFreeText {
    DECLARE_DYNAMIC(CSymbol)

public:
    using CFreeText::CFreeText;

    // The number after the text's backslash; -1 when the text holds none.
    LONG GetSymbolCode() const;
    void SetSymbolCode(LONG code);

    bool IsTextOnly() const override { return false; }
    // The face of a symbol's font is always the music font's.
    void SetFontDescription(const CFontDescription& description) override;
    std::string GetTypeName() const override { return "Symbol"; }
    COndrelPtr* CreatePtr() override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
};

// Handles to free texts and symbols: track, measure and engraved text.
class CFreeTextPtr : public COndrelPtr {
public:
    explicit CFreeTextPtr(CFreeText* text);
    CFreeTextPtr(const CFreeTextPtr& other) = default;

    COndrelPtr* Clone() const override { return new CFreeTextPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override { return m_target; }
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CEngraveFreeTextLink* m_engraved = nullptr;

protected:
    COndrel* LookUp() const override;

private:
    const CRuntimeClass* m_target;
};

// The handle to a symbol.
class CSymbolPtr : public CFreeTextPtr {
public:
    using CFreeTextPtr::CFreeTextPtr;
    COndrelPtr* Clone() const override { return new CSymbolPtr(*this); }
};

}  // namespace KE
