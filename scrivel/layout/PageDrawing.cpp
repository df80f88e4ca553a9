#include "scrivel/layout/PageDrawing.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <limits>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/ScrivelLayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"

namespace KE {

namespace {

CScrivelDC::COptions measuringOptions(const CPageDrawingOptions& options) {
    CScrivelDC::COptions dcOptions;
    dcOptions.fontSize = options.fontSize;
    dcOptions.zoom = options.zoom;
    return dcOptions;
}

}  // namespace

namespace {

std::unique_ptr<CScrivelLayoutDC> MakeContext(QPainter* painter, const CPageDrawingOptions& options) {
    CScrivelDC::COptions o;
    o.fontSize = options.fontSize;
    o.zoom = options.zoom;
    auto dc = std::make_unique<CScrivelDC>(painter, o);
    dc->SetPerformanceBarMode(options.performanceBarMode);
    return std::make_unique<CScrivelLayoutDC>(std::move(dc));
}

// The page's walk. For a painter that shows only part of the page, a system
// that lies wholly outside the shown band is not walked: a window-view page
// holds far more systems than the window shows while scrolling. A staff that
// starts well below the paper's edge is not drawn either, nor are the cells
// of its measures (walked through the system's columns): a system taller
// than the page would otherwise send hundreds of unseen staves to the device.
class CDrawShownSystems : public COndrel::CDrawObjectAndDescendents {
public:
    CDrawShownSystems(CLayoutDC* dc, const CRect& shown, LONG staffCut, LONG room)
        : m_layoutDC(dc), m_shown(shown), m_staffCut(staffCut), m_room(room) {
        m_dc = dc;
        m_clipTest = 0;
    }

    // Walks one system alone, as the child of a page at that origin.
    void VisitSystem(CSystem* system, CPoint parentOrigin) {
        m_depth = 1;
        m_origin = parentOrigin;
        Visit(system);
        m_depth = 0;
    }

    bool Visit(COndrel* o) override {
        if (m_depth == 1 && !m_shown.IsRectEmpty())
            if (auto* system = dynamic_cast<CSystem*>(o)) {
                LONG part = 0;
                if (!system->IntersectsRect(m_dc, false, m_shown, part, m_origin)) return true;
            }
        if (m_depth == 2) {
            if (auto* staff = dynamic_cast<CStaff*>(o)) {
                if (belowCut(*staff)) return true;
            } else if (auto* system = dynamic_cast<CSystem*>(o->GetParent());
                       system && system->GetPagePieceCount() > 1) {
                // A span on a staff of another piece of a system that goes on over pages.
                if (CTrack* track = o->GetTrack())
                    if (CStaff* staff = system->FindStaffOfTrack(track); staff && !system->DrawsStaff(staff))
                        return true;
            }
        }
        if (m_depth >= 3)
            if (auto* cell = dynamic_cast<CCell*>(o))
                if (CStaff* staff = cell->GetMeasure() ? cell->GetMeasure()->GetStaff() : nullptr)
                    if (belowCut(*staff)) return true;
        ++m_depth;
        struct SLeave {
            int& depth;
            ~SLeave() { --depth; }
        } leave{m_depth};
        return CDrawObjectAndDescendents::Visit(o);
    }

private:
    // A system's cells come staff after staff: the last staff's answer is kept.
    bool belowCut(const CStaff& staff) {
        if (&staff != m_lastStaff) {
            m_lastStaff = &staff;
            const CSystem* system = staff.GetSystem();
            m_lastBelow = (system && !system->DrawsStaff(&staff)) ||
                          (system && system->GetPagePieceCount() == 1 &&
                           (staff.GetAbsoluteTop() - staff.GetExtentAbove() > m_staffCut || outsideBand(staff)));
        }
        return m_lastBelow;
    }

    // A staff of a tall system well above or below the part of the page
    // shown (a window shows a few of a system of a thousand staves).
    bool outsideBand(const CStaff& staff) const {
        if (m_shown.IsRectEmpty() || m_room <= 0) return false;
        const LONG top = staff.GetAbsoluteTop() - staff.GetExtentAbove() - m_room;
        const LONG bottom = staff.GetAbsoluteTop() + staff.GetBottomLine(m_layoutDC) - staff.GetTopLine() +
                            staff.GetExtentBelow() + m_room;
        return top > m_shown.bottom || bottom < m_shown.top;
    }

    CLayoutDC* m_layoutDC;
    CRect m_shown;
    LONG m_staffCut;
    LONG m_room;
    int m_depth = 0;
    const CStaff* m_lastStaff = nullptr;
    bool m_lastBelow = false;
};

// The band the painter's clip shows, in the score's logical units, widened
// by half its height above and below for what a system draws beyond its
// bounds; empty when the whole page is drawn.
CRect ShownBand(const QPainter& painter, CScrivelLayoutDC& dc) {
    if (!painter.hasClipping() || dc.IsPrinting()) return {};
    const QRect clip = painter.clipBoundingRect().toAlignedRect();
    if (clip.isEmpty()) return {};
    const int margin = clip.height() / 2 + 1;
    CRect band = dc.DeviceToLogical(
        CRect(clip.left(), clip.top() - margin, clip.right() + 1, clip.bottom() + 1 + margin));
    band.NormalizeRect();
    return band;
}

}  // namespace

std::unique_ptr<CLayoutDC> CreateMeasuringContext(LONG dpi, const CPageDrawingOptions& options) {
    CScrivelDC::COptions o;
    o.fontSize = options.fontSize;
    o.zoom = options.zoom;
    return std::make_unique<CScrivelLayoutDC>(std::make_unique<CScrivelDC>(dpi, dpi, o));
}

void GetPaperInches(const CPageOptions& options, double& width, double& height) {
    QPageSize::PageSizeId id = QPageSize::id(options.DevModePaperSize);
    QPageSize size(id == QPageSize::Custom ? QPageSize::Letter : id);
    QSizeF inches = size.size(QPageSize::Inch);
    width = inches.width();
    height = inches.height();
    if (options.PortraitOrientation == 0) std::swap(width, height);
}

CSize GetLogicalPageSize(const CPageOptions& options, CLayoutDC& dc) {
    double w = 0, h = 0;
    GetPaperInches(options, w, h);
    LONG dpi = dc.GetPixelsPerInchX();
    CRect device(0, 0, static_cast<LONG>(std::lround(w * dpi)), static_cast<LONG>(std::lround(h * dpi)));
    CRect logical = dc.DeviceToLogical(device);
    return CSize(logical.Width(), logical.Height());
}

void DrawPage(CScore& score, LONG pageIndex, QPainter& painter, double deviceWidth, double deviceHeight,
              const CPageDrawingOptions& options) {
    CScorePage* page = score.GetPage(pageIndex);
    if (!page) KE_INTERNAL_ERROR();
    page->SetBusy(true);
    try {
        painter.save();
        if (options.fillWhite) painter.fillRect(QRectF(0, 0, deviceWidth, deviceHeight), Qt::white);
        // The score's logical page fills the device page whatever the
        // context's rounding of its staff space.
        {
            CScrivelDC probeDC(static_cast<LONG>(painter.device() ? painter.device()->logicalDpiX() : 96),
                               static_cast<LONG>(painter.device() ? painter.device()->logicalDpiY() : 96),
                               measuringOptions(options));
            double w = probeDC.LogToDevX(score.GetPageWidth());
            double h = probeDC.LogToDevY(score.GetPageHeight());
            if (w > 0 && h > 0) painter.scale(deviceWidth / w, deviceHeight / h);
        }
        auto dc = MakeContext(&painter, options);
        // The page's shapes go out in as few painter calls as their colours
        // allow; the context's end draws what is left.
        dc->GetScrivelDC().SetHoldBack(true);
        const CRect band = ShownBand(painter, *dc);
        // A quarter page of room below the edge for what a staff draws
        // beyond the outline its stacking gave it.
        const LONG pageHeight = score.GetPageHeight();
        // A window-view page grows by its overhang, and so does the room.
        auto* own = dynamic_cast<CPage*>(page);
        const LONG pageBottom = pageHeight + (own ? own->GetOverhang() : 0);
        const LONG staffCut = pageHeight > 0 ? pageBottom + pageHeight / 4 : std::numeric_limits<LONG>::max();
        CDrawShownSystems walk(dc.get(), band, staffCut, pageHeight / 4);
        // A system too tall for its page goes on over the pages after it:
        // each page draws its piece, the staves of the others left out.
        const LONG piece = page->GetPagePiece();
        auto* home = own && piece > 0 ? dynamic_cast<CPage*>(score.GetPage(pageIndex - piece)) : own;
        // The system is its own page's: that page is busy too while it is drawn here.
        struct SPieceGuard {
            CPage* home = nullptr;
            CSystem* system = nullptr;
            ~SPieceGuard() {
                if (system) system->SetDrawnPiece(-1);
                if (home) home->SetBusy(false);
            }
        } guard;
        if (home && home != page) {
            home->SetBusy(true);
            guard.home = home;
        }
        CSystem* tall = home ? home->GetLastSystem() : nullptr;
        if (tall && (tall->GetPagePieceCount() == 1 || piece >= tall->GetPagePieceCount())) tall = nullptr;
        if (tall) {
            tall->SetDrawnPiece(piece);
            guard.system = tall;
        }
        walk.Visit(page);
        if (tall && piece > 0) {
            CPoint origin;
            page->GetOffset(origin);
            origin.y -= tall->GetPagePieces()[size_t(piece)].shift;
            walk.VisitSystem(tall, origin);
        }
        dc.reset();
        painter.restore();
    } catch (...) {
        page->SetBusy(false);
        throw;
    }
    page->SetBusy(false);
}

LONG DrawPages(CScore& score, QPagedPaintDevice& device, const CPageDrawingOptions& options) {
    LONG count = score.GetPageCount();
    if (count == 0) return 0;
    QPainter painter;
    if (!painter.begin(&device))
        RaiseEngineError(kPageOutputError, "The pages could not be drawn on the output device.", "");
    double w = device.width(), h = device.height();
    for (LONG i = 0; i < count; ++i) {
        if (i > 0) device.newPage();
        DrawPage(score, i, painter, w, h, options);
    }
    painter.end();
    return count;
}

QImage RenderPage(CScore& score, LONG pageIndex, LONG dpi, const CPageDrawingOptions& options) {
    if (dpi <= 0) dpi = 150;
    // The image's size follows the score's page at that resolution.
    CScrivelDC measure(dpi, dpi, measuringOptions(options));
    int w = std::max(1, static_cast<int>(measure.LogToDevX(score.GetPageWidth())));
    int h = std::max(1, static_cast<int>(measure.LogToDevY(score.GetPageHeight())));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(options.fillWhite ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawPage(score, pageIndex, painter, w, h, options);
    painter.end();
    return image;
}

}  // namespace KE
