#pragma once
// CScrivelLayoutDC: the drawing context over QPainter seen as layout's
// context. It forwards to a CScrivelDC (which the symbols draw with, through
// GetScrivelDC) and adds the few shapes layout draws itself: filled
// rectangles, lines and closed Bezier outlines in logical units, and names in
// a song font with their baseline at a point.
#include <memory>

#include <QTransform>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/LayoutDC.h"

namespace KE {

class CScrivelLayoutDC : public CLayoutDC {
public:
    explicit CScrivelLayoutDC(std::unique_ptr<CScrivelDC> dc);
    ~CScrivelLayoutDC() override;

    CScrivelDC& GetScrivelDC() { return *m_dc; }

    // ---- COndrelDC ----
    bool IsPrinting() const override { return m_dc->IsPrinting(); }
    CPoint LogicalToDevice(const CPoint& logical) const override { return m_dc->LogicalToDevice(logical); }
    CRect DeviceToLogical(const CRect& device) const override { return m_dc->DeviceToLogical(device); }
    LONG GetPixelsPerInchX() const override { return m_dc->GetPixelsPerInchX(); }
    CPoint SetViewportOrigin(const CPoint& device) override { return m_dc->SetViewportOrigin(device); }
    void SetMeasureOnly(bool on) override { m_dc->SetMeasureOnly(on); }
    void SetOverrideState(DWORD state) override { m_dc->SetOverrideState(state); }
    void DrawHandleSquare(const CRect& square, bool selected, bool filled) override {
        m_dc->DrawHandleSquare(square, selected, filled);
    }
    void DrawDottedFrame(const CRect& rect, DWORD colour) override { m_dc->DrawDottedFrame(rect, colour); }

    // ---- CLayoutDC ----
    LONG GetStaffHeight() const override { return m_dc->Metrics().staffHeightLogical; }
    LONG GetStaffLineThickness() const override { return m_dc->Metrics().staffLineLogical; }
    LONG GetNoteheadWidth() const override { return m_dc->Metrics().noteheadWidthLogical; }
    LONG GetMinimumColumnGap() const override;
    CRect GetGlyphBox(BYTE code) const override { return m_dc->GetGlyphCellRect(0, 0, code); }
    LONG GetTextWidth(LONG fontIndex, const std::string& text) override;
    bool IsMeasuringOnly() const override { return !m_dc->HasPainter(); }
    void DrawStaffLines(LONG left, LONG right, LONG lineCount, DWORD state, LONG rightPixels) override;
    void DrawGlyph(BYTE code, LONG x, LONG y, DWORD state) override;
    void FillRect(const CRect& rect, DWORD state) override;
    void DrawLine(LONG x0, LONG y0, LONG x1, LONG y1, DWORD state) override;
    void DrawColouredLine(LONG x0, LONG y0, LONG x1, LONG y1, LONG width, DWORD colour, bool dotted) override;
    void FillBezierPath(const std::vector<CPoint>& points, DWORD state) override;
    void DrawText(LONG fontIndex, LONG x, LONG y, const std::string& text, CTextAlign align, DWORD state) override;

private:
    // Paints in logical units at the current viewport origin; false when
    // nothing is to be drawn.
    bool beginLogical(DWORD state);
    void endLogical();

    std::unique_ptr<CScrivelDC> m_dc;
    QTransform m_base;
};

}  // namespace KE
