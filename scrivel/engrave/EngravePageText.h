#pragma once
// CEngravePageText: a title, header or footer placed on the pages, kept in
// the song's page-text list. Its text may hold the fields "<page>",
// "<songtitle>", "<filename>", "<partname>", "<date>", "<time>", "<tempo>"
// and "<key>", which the drawn page text fills in. Every setter marks the
// song's page texts changed, so the pages are laid out again.
#include <string>

#include "scrivel/song/Engrave.h"
#include "scrivel/symbols/EngravePageTextLink.h"
// The alignment codes a page text has are the drawn page text's.
#include "scrivel/symbols/PageText.h"

namespace KE {

class CEngravePageTextList;

// Undo state of a page text: the engraved object's, then text, font,
// position, page flags, alignment and the extra options. Left out: the song
// and the list, set when the text is made and never changed (the list's own
// undo keeps its members), and the drawn twin (run-time).
class CEngravePageTextUndoSnapshot : public CEngraveUndoSnapshot {
public:
    std::string text;
    LONG font = 0;
    int x = 0, y = 0;
    int fromTop = 1, fromLeft = 1;
    int firstPage = 1, leftPages = 1, rightPages = 1;
    int alignment = kPageTextFree;
    int options[3] = {1, 1, 0};
};

class CEngravePageText : public CEngrave, public CEngravePageTextLink {
    DECLARE_SERIAL(CEngravePageText)
public:
    CEngravePageText() = default;
    // The drawn twins forget the text.
    ~CEngravePageText() override;
    // A new text appended to the list (undoably).
    CEngravePageText(CUndoManager* undo, CEngravePageTextList* list);
    // A copy of every stored field appended to the list; the font is found
    // or added in the list's song when the source belongs to another song.
    CEngravePageText(CUndoManager* undo, CEngravePageTextList* list, const CEngravePageText& source);

    void Serialize(CArchive& ar) override;
    // No measure: changes mark the song's page texts instead.
    CTrackMeasure* GetTrackMeasure() const override { return nullptr; }
    void Touch(CUndoManager* undo) override;
    // Leaves the song's list as well.
    void Delete(CUndoManager* undo, int removeFromOwner) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    CSong* GetPageTextSong() const { return m_pSong; }
    void SetPageTextSong(CSong* song) { m_pSong = song; }
    CEngravePageTextList* GetList() const { return m_pList; }
    void SetList(CEngravePageTextList* list) { m_pList = list; }

    std::string GetText() const override { return m_text; }
    LONG GetFont() const { return m_nFont; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool IsFromTop() const override { return m_bFromTop != 0; }
    bool IsFromLeft() const override { return m_bFromLeft != 0; }
    int GetAlignment() const override { return m_nAlignment; }
    int GetExtraOption(int i) const { return m_options[i]; }
    // The first page shows it with the first-page flag; a later page with the flag of its side.
    bool IsShownOnPage(int pageIndex, bool leftPage) const;

    void SetText(CUndoManager* undo, const std::string& text) override;
    void SetFont(CUndoManager* undo, LONG font);
    void SetPosition(CUndoManager* undo, int fromTop, int fromLeft, int x, int y);
    void SetPages(CUndoManager* undo, int first, int left, int right);
    void SetAlignment(CUndoManager* undo, int alignment) override;
    void SetExtraOptions(CUndoManager* undo, int first, int second);
    void SetThirdExtraOption(CUndoManager* undo, int third);

    // ---- the drawn page text's link (page options: first, left, right) ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    // No measure to mark: the pages are laid out again instead.
    void InvalidateSlice() override { MarkPagesChanged(); }
    LONG GetFontIndex() const override { return m_nFont; }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }
    LONG GetOffsetX() const override { return m_x; }
    LONG GetOffsetY() const override { return m_y; }
    void SetPosition(CUndoManager* undo, bool fromTop, bool fromLeft, LONG x, LONG y) override {
        SetPosition(undo, int(fromTop), int(fromLeft), int(x), int(y));
    }
    std::array<LONG, 3> GetPageOptions() const override { return {m_bFirstPage, m_bLeftPages, m_bRightPages}; }
    void SetPageOptions(CUndoManager* undo, const std::array<LONG, 3>& options) override {
        SetPages(undo, options[0], options[1], options[2]);
    }

    CUndoSnapshot* CreateSnapshot() override { return new CEngravePageTextUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngravePageTextUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_text, s.text);
        visit(m_nFont, s.font);
        visit(m_x, s.x);
        visit(m_y, s.y);
        visit(m_bFromTop, s.fromTop);
        visit(m_bFromLeft, s.fromLeft);
        visit(m_bFirstPage, s.firstPage);
        visit(m_bLeftPages, s.leftPages);
        visit(m_bRightPages, s.rightPages);
        visit(m_nAlignment, s.alignment);
        visit(m_options, s.options);
    }

private:
    void MarkPagesChanged() const;

    CSong* m_pSong = nullptr;
    CEngravePageTextList* m_pList = nullptr;
    std::string m_text;
    LONG m_nFont = 0;
    int m_x = 0;
    int m_y = 0;
    int m_bFromTop = 1;
    int m_bFromLeft = 1;
    int m_bFirstPage = 1;
    int m_bLeftPages = 1;
    int m_bRightPages = 1;
    int m_nAlignment = kPageTextFree;
    int m_options[3] = {1, 1, 0};
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
