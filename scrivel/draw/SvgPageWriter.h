#pragma once
// CSvgPageWriter: a paint device that writes one page as an SVG document.
//
// Every outline drawn as a glyph (the music font's runs and the text of any
// font) is written once per document as a path in <defs> and placed by
// <use> wherever it recurs; fills of one colour that follow each other are
// written as one path. Coordinates are the device's pixels, so the document's
// view box is the page at the device's resolution. Text is also written,
// unpainted, after its glyphs, so that viewers can find and copy it.
#include <memory>
#include <string>

#include <QPaintDevice>
#include <QSize>

namespace KE {

class CSvgPaintEngine;

class CSvgPageWriter : public QPaintDevice {
public:
    // A page of `pixels` at `dpi` pixels per inch.
    CSvgPageWriter(QSize pixels, int dpi);
    ~CSvgPageWriter() override;
    CSvgPageWriter(const CSvgPageWriter&) = delete;
    CSvgPageWriter& operator=(const CSvgPageWriter&) = delete;

    QPaintEngine* paintEngine() const override;
    // The document, whole once the painter drawing on the device has ended;
    // empty before.
    const std::string& Document() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_pixels;
    int m_dpi;
    std::unique_ptr<CSvgPaintEngine> m_engine;
};

}  // namespace KE
