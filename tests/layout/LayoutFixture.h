#pragma once
// Fixtures for the layout tests: a drawing context with fixed metrics that
// records what is drawn, chord-like cells and barlines of given sizes, and a
// song whose engraved measures the tests build themselves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"

namespace KE {
class CMeasure;
class CPage;
class CStaff;
class CSystem;
class CVerticalMeasure;
}  // namespace KE

namespace layouttest {

using namespace KE;

// One device pixel is one logical unit; 384 pixels to the inch.
class FakeLayoutDC : public CLayoutDC {
public:
    struct Op {
        std::string kind;
        CRect rect;  // absolute logical (viewport origin added)
        std::string text;
        DWORD state = 0;
    };

    bool IsPrinting() const override { return m_printing; }
    CPoint LogicalToDevice(const CPoint& p) const override { return p; }
    CRect DeviceToLogical(const CRect& r) const override;
    LONG GetPixelsPerInchX() const override { return 384; }
    CPoint SetViewportOrigin(const CPoint& device) override {
        CPoint previous = m_viewport;
        m_viewport = device;
        return previous;
    }
    void SetMeasureOnly(bool) override {}
    void SetOverrideState(DWORD) override {}
    void DrawHandleSquare(const CRect& r, bool, bool) override { record("handle", r); }
    void DrawDottedFrame(const CRect& r, DWORD) override { record("frame", r); }

    LONG GetStaffHeight() const override { return 256 + 4; }
    LONG GetStaffLineThickness() const override { return 4; }
    LONG GetNoteheadWidth() const override { return 80; }
    LONG GetMinimumColumnGap() const override { return m_gap; }
    CRect GetGlyphBox(BYTE code) const override;
    LONG GetTextWidth(LONG, const std::string& text) override { return 30 * static_cast<LONG>(text.size()); }

    void DrawStaffLines(LONG left, LONG right, LONG lines, DWORD state, LONG rightPixels) override;
    void DrawGlyph(BYTE code, LONG x, LONG y, DWORD state) override;
    void FillRect(const CRect& rect, DWORD state) override { record("fill", rect, "", state); }
    void DrawLine(LONG x0, LONG y0, LONG x1, LONG y1, DWORD state) override;
    // Recorded as "dotted" or "pen", the colour in the state, the width in the text.
    void DrawColouredLine(LONG x0, LONG y0, LONG x1, LONG y1, LONG width, DWORD colour, bool dotted) override {
        record(dotted ? "dotted" : "pen", CRect(x0, y0, x1, y1), std::to_string(width), colour);
    }
    void FillBezierPath(const std::vector<CPoint>& points, DWORD state) override;
    void DrawText(LONG, LONG x, LONG y, const std::string& text, CTextAlign, DWORD state) override {
        record("text", CRect(x, y, x + GetTextWidth(0, text), y), text, state);
    }

    size_t Count(const std::string& kind) const;
    std::vector<Op> m_ops;
    bool m_printing = true;
    LONG m_gap = 16;
    CPoint m_viewport;

private:
    void record(const std::string& kind, CRect r, const std::string& text = "", DWORD state = 0);
};

// A chord-like cell of a fixed outline.
class FixtureCell : public CCell {
    DECLARE_DYNAMIC(FixtureCell)
public:
    FixtureCell(CVerticalSlice* slice, CMeasure* measure, LONG kind, CRect bounds, bool notes);
    LONG GetKind() const override { return m_kind; }
    bool HoldsNotes() const override { return m_notes; }
    bool HoldsNoteHeads() const override { return m_notes; }
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = m_bounds; }
    void DrawSelf(COndrelDC* dc) override;
    LONG m_kind;
    CRect m_bounds;
    bool m_notes;
};

// A barline through the whole system.
class FixtureBarline : public CVerticalObject {
    DECLARE_DYNAMIC(FixtureBarline)
public:
    FixtureBarline(CVerticalSlice* slice, LONG width);
    void GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const override { bounds = CRect(0, 0, m_width, 0); }
    void DrawSelf(COndrelDC* dc) override;
    LONG m_width;
};

// A chord of a duration: a column at the tick, a cell of that width.
struct Chord {
    LONG tick;
    LONG width = 60;
    LONG kind = kStaffRowKind;
    LONG top = -40;
    LONG bottom = 40;
};

// A song of tracks and 4/4 measures; every track has a staff in the part.
class LayoutFixture {
public:
    LayoutFixture(int tracks, int measures, CMeterDef meter = CMeterDef(4, 4));
    ~LayoutFixture();

    CStaffArrangement* Part() const;
    CConductor* Conductor() const;
    CScore& Score() { return *m_score; }

    // The engraving system of measures first .. first + count - 1, every staff
    // filled by `content` (default: four quarter notes), end barlines included.
    CSystem* Engrave(LONG first, LONG count,
                     const std::function<std::vector<Chord>(LONG measure, int staff)>& content = {});
    // Fills one staff measure with chords (cells in slices of the vertical measure).
    static void Fill(CVerticalMeasure& vm, CMeasure& measure, const std::vector<Chord>& chords);
    // Re-engraves a measure where it stands: new contents, marked for layout.
    void Change(LONG measure, const std::vector<Chord>& chords);

    // Lays the pages out on this thread (a run without a worker).
    void LayOut(const CRepaginationOptions& options = {}, LONG needed = 10000, CLayoutHooks* hooks = nullptr);
    // The same with another measuring context.
    void LayOutWith(std::unique_ptr<CLayoutDC> dc, const CRepaginationOptions& options = {}, LONG needed = 10000,
                    CLayoutHooks* hooks = nullptr);
    CPage* Page(LONG i) const;
    LONG PageCount() const { return m_score->GetPageCount(); }
    std::vector<std::pair<LONG, LONG>> PageRanges() const;
    std::vector<std::pair<LONG, LONG>> SystemRanges() const;

    CSong m_song{nullptr, nullptr, nullptr, 0};
    std::vector<CTrack*> m_tracks;
    std::unique_ptr<CScore> m_score;
    FakeLayoutDC* m_lastDC = nullptr;
    LONG m_pageWidth = 3264;
    LONG m_pageHeight = 4224;
};

std::vector<Chord> Quarters();

// Qt's font engines need a GUI application (offscreen).
void EnsureGuiApplication();

}  // namespace layouttest
