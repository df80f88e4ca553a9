#pragma once
// CScorePage: what the score and the drawn objects need of a laid-out page. The
// layout's page class derives from it and adds the systems and their drawing.
#include "scrivel/score/Ondrel.h"

namespace KE {

class CScorePage : public COndrel {
    DECLARE_DYNAMIC(CScorePage)

public:
    CScorePage(CScore* score, LONG pageIndex, LONG firstMeasure);

    CScore* GetOwnerScore() const { return m_score; }
    void SetOwnerScore(CScore* score) { m_score = score; }
    LONG GetPageIndex() const { return m_pageIndex; }
    void SetPageIndex(LONG index) { m_pageIndex = index; }
    LONG GetFirstMeasure() const { return m_firstMeasure; }
    LONG GetMeasureCount() const { return m_measureCount; }
    void SetMeasures(LONG first, LONG count) {
        m_firstMeasure = first;
        m_measureCount = count;
    }
    LONG GetLastMeasure() const { return m_firstMeasure + m_measureCount - 1; }
    void GetMeasureRange(LONG& first, LONG& last) const {
        first = m_firstMeasure;
        last = GetLastMeasure();
    }

    // Sets or clears the busy flag (the page is being drawn) under the score's
    // page lock, and with it the score's no-page-in-use event.
    void SetBusy(bool on);
    bool IsBusy() const { return m_busy; }
    bool m_needsLayout = false;
    // Set by re-pagination on an old page it reused: another score owns it now.
    bool m_reused = false;
    // A page that carries on the last system of the page `piece` places
    // before it, a system too tall for one page; 0 for a page of its own
    // systems. It covers that page's measures.
    LONG GetPagePiece() const { return m_pagePiece; }
    void SetPagePiece(LONG piece) { m_pagePiece = piece; }
    CRect m_marginRect;

    // Drops the page's first count measures (a page handed back after a
    // stop starts where the new layout ends).
    virtual void RemoveRepaginatedMeasures(LONG count);

    // Systems in order, through a position (0 before the first).
    virtual COndrel* GetFirstSystem(LONG& position) const;
    virtual COndrel* GetNextSystem(LONG& position) const;
    // The staff measure of the staff at that song measure, or null.
    virtual COndrel* FindMeasure(COndrel* staff, LONG measure) const;
    // Page highlight (state 512) on the page and, when asked, on its page texts.
    virtual void SetHighlightState(bool on, bool pageTexts);

    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool GetLocation(CLocation& location) const override;

private:
    CScore* m_score;
    LONG m_pageIndex;
    LONG m_firstMeasure;
    LONG m_measureCount = 0;
    LONG m_pagePiece = 0;
    bool m_busy = false;
};

}  // namespace KE
