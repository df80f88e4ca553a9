#pragma once
// Drawing laid-out pages into any paint device (a PDF writer, an SVG
// generator, an image, a printer) through the drawing context the program
// draws with, and the measuring context and page size a score is laid out
// with for such output.
#include <memory>

#include <QImage>

#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelGeometry.h"

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace KE {

class CLayoutDC;
class CPageOptions;
class CScore;

// A paint device that cannot be drawn on (a PDF file that cannot be written).
constexpr LONG kPageOutputError = 17299;

struct CPageDrawingOptions {
    // Music font size in tenths of a point, and zoom in 64ths.
    LONG fontSize = 80;
    LONG zoom = 64;
    // A white page under the drawing (images; PDF and SVG stay transparent).
    bool fillWhite = true;
    // How notes show their performance (CScrivelDC::SetPerformanceBarMode):
    // 0 not at all, as printed pages show them.
    int performanceBarMode = 0;
};

// A context that only measures, for a device of that resolution.
std::unique_ptr<CLayoutDC> CreateMeasuringContext(LONG dpi, const CPageDrawingOptions& options = {});

// The page of a part's page options (paper code and orientation) in inches,
// and in the logical units of a context.
void GetPaperInches(const CPageOptions& options, double& width, double& height);
CSize GetLogicalPageSize(const CPageOptions& options, CLayoutDC& dc);

// Draws page `pageIndex` onto the painter's device, the score's page size
// filling `deviceWidth` x `deviceHeight` device pixels.
void DrawPage(CScore& score, LONG pageIndex, QPainter& painter, double deviceWidth, double deviceHeight,
              const CPageDrawingOptions& options = {});

// Every page into a paged device (a PDF writer or a printer), a new device
// page before each but the first. Returns the number of pages drawn.
LONG DrawPages(CScore& score, QPagedPaintDevice& device, const CPageDrawingOptions& options = {});

// One page as an image at a resolution.
QImage RenderPage(CScore& score, LONG pageIndex, LONG dpi, const CPageDrawingOptions& options = {});

}  // namespace KE
