#pragma once
// What the drawing tests share: a GUI application for Qt's font engines, an
// offscreen image with a painter, and the ink found in it.
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/GlobalFontArray.h"
#include "scrivel/foundation/SongFontManager.h"

namespace drawtest {

inline void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_draw";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
}

// A white image of 96 dpi and a painter on it.
struct Canvas {
    QImage image;
    std::unique_ptr<QPainter> painter;

    Canvas(int w, int h, int dpi = 96) : image(w, h, QImage::Format_RGB32) {
        const int dpm = int(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
    }
    // Ends the painting so that the pixels can be read.
    const QImage& Done() {
        painter.reset();
        return image;
    }
};

// The smallest rectangle of pixels that are not white (null when none).
inline QRect InkRect(const QImage& image, const QRect& within = QRect()) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    int l = area.right() + 1, t = area.bottom() + 1, r = area.left() - 1, b = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
    if (r < l) return QRect();
    return QRect(QPoint(l, t), QPoint(r, b));
}

inline int CountPixels(const QImage& image, QRgb colour, const QRect& within = QRect()) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

// The global font index of a song font (a table of one song kept for the run).
inline LONG SongFont(const char* face, LONG size) {
    static KE::CSongFontManager fonts;
    const KE::CFontDescription d(nullptr, 0x20, face, size, 400, 0);
    fonts.FindOrAddFont(d, true, nullptr);
    return KE::GetGlobalFontArray().FindOrAdd(nullptr, d, true, &fonts);
}

class DrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureGuiApplication();
        KE::BuildMusicFontCharClasses();
    }
};

}  // namespace drawtest
