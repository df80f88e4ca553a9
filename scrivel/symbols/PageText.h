#pragma once
// CPageText: a title, header or footer drawn on a page: lines of text
// placed against a corner or edge of the page's margins, whose fields
// ("<page>", "<songtitle>" ...) are replaced when it is drawn. The text and
// its placement live in the song as an engraved page text; re-pagination
// gives each page one page text per engraved page text that applies to it.
#include <array>
#include <string>

#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/symbols/MIText.h"

namespace KE {

class CEngravePageTextLink;
class CLayoutDC;
class CPage;

// Alignments of an engraved page text.
enum : LONG { kPageTextLeft = 0, kPageTextRight = 1, kPageTextCentred = 2, kPageTextFree = 3 };

class CPageText : public COndrelLinkedToEngrave, public CMIText {
    DECLARE_DYNAMIC(CPageText)

public:
    // Linked to the engraved page text and added to the page's list.
    CPageText(CPage* page, CEngravePageTextLink* engraved);
    ~CPageText() override;

    CPage* GetPage() const { return m_page; }
    CEngravePageTextLink* GetEngravedPageText() const { return m_engraved; }

    // The raw text's positions first..last with the fields replaced; a field
    // counts as one position and a "<" that starts no field is dropped.
    std::string ExpandFields(LONG first, LONG last) const;
    std::string GetDisplayText() const { return ExpandFields(0, 1000); }
    LONG GetDisplayLength(LONG first, LONG last) const { return LONG(ExpandFields(first, last).size()); }
    LONG CountPositions() const;
    // The tag of the page-text tool's field menu entry 1..6; empty otherwise.
    static std::string GetFieldTag(LONG number);

    bool IsFromTop() const;
    LONG GetPageAlignment() const;
    void SetAlignment(LONG alignment);
    std::array<LONG, 3> GetPageOptions() const;
    void SetPageOptions(const std::array<LONG, 3>& options);
    // Puts the text at the top left measured from the top and the left, keeps
    // it where it was drawn and makes its alignment free.
    void MakeFreePosition(COndrelDC* dc);

    // Deletes the page's page texts and makes those of the song that the page
    // shows.
    static void RebuildPageTexts(CPage& page, bool pageView, CLayoutDC* dc);
    // Makes an engraved page text at a reference corner and offset, shows it on
    // the page, selects it and has the pages laid out again.
    static CPageText* AddPageText(CPage& page, bool fromTop, bool fromLeft, LONG x, LONG y);

    // ---- CMIText ----
    COndrel* GetOwner() const override { return const_cast<CPageText*>(this); }
    std::string GetTextOf(bool display) const override { return display ? GetDisplayText() : GetTextPtr(); }
    std::string GetTextPtr() const override;
    void SetText(const std::string& text) override;
    void SetFontIndex(LONG index) override;
    LONG GetFontIndex() const override;
    int GetFontPurpose() const override { return 12; }
    LONG GetAlignment() const override;
    CPoint GetTextOrigin(COndrelDC* dc) const override;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Page Text"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    // Relative to the page.
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void MoveBy(LONG dx, LONG dy, COndrelDC* dc, LONG& outFlag, DWORD extra) override;
    bool IsMovable() const override { return true; }
    bool HasText() const override { return true; }
    CMIText* GetText() override { return this; }
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;

private:
    // The page's margin rectangle in page coordinates.
    CRect MarginRect() const;
    std::string FieldValue(const std::string& tag) const;

    CPage* m_page;
    CEngravePageTextLink* m_engraved = nullptr;
};

class CPageTextPtr : public COndrelPtr {
public:
    explicit CPageTextPtr(CPageText* text);
    CPageTextPtr(CScore* score, LONG page, CEngravePageTextLink* engraved);
    CPageTextPtr(const CPageTextPtr& other) = default;

    COndrelPtr* Clone() const override { return new CPageTextPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_page = 0;
    CEngravePageTextLink* m_engraved = nullptr;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
