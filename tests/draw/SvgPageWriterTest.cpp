// SVG pages written glyph by glyph: the same drawing through the context on
// an image and in an SVG document, the document read back by Qt's SVG
// renderer, each glyph defined once, and text from outside written as XML.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "DrawTestSupport.h"
#include "scrivel/draw/SvgPageWriter.h"

using namespace KE;

namespace svg_page_writer_test {

// A small page at the vector pages' resolution, drawn into an image a
// quarter of its size as the raster pages draw a page into a smaller image.
constexpr int kDpi = 1200;
constexpr int kWidth = 4800, kHeight = 3600;
constexpr int kShrink = 4;

using Scene = std::function<void(CScrivelDC&)>;

void DrawOn(QPainter& painter, const Scene& scene) {
    CScrivelDC dc(&painter, CScrivelDC::COptions{});
    dc.SetHoldBack(true);
    scene(dc);
}

std::string WriteSvg(const Scene& scene, QSize pixels = QSize(kWidth, kHeight)) {
    CSvgPageWriter svg(pixels, kDpi);
    QPainter painter(&svg);
    DrawOn(painter, scene);
    painter.end();
    return svg.Document();
}

// The image's pixels at the page's resolution: the context measures for 1200
// dpi and the painter scales its drawing down.
QImage DrawRaster(const Scene& scene) {
    QImage image(kWidth / kShrink, kHeight / kShrink, QImage::Format_ARGB32_Premultiplied);
    const int dpm = int(kDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(1.0 / kShrink, 1.0 / kShrink);
    DrawOn(painter, scene);
    return image;
}

QImage RenderSvg(const std::string& document, QSize size) {
    QByteArray bytes(document.data(), qsizetype(document.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    const QImage drawn = reader.read();
    EXPECT_FALSE(drawn.isNull()) << reader.errorString().toStdString();
    QImage page(size, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, drawn);
    return page;
}

struct Difference {
    int ink = 0;     // pixels of the raster page that are not near white
    int missed = 0;  // pixels with nothing like them at or next to their place in the other
};

bool Near(QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) <= 96 && std::abs(qGreen(p) - qGreen(q)) <= 96 &&
           std::abs(qBlue(p) - qBlue(q)) <= 96;
}

// Edges rasterised apart (hinting, rounding to pixels) move by a pixel: a
// pixel counts as missed only where no pixel around it in the other image is
// near its colour.
Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    const auto lonely = [](const QImage& from, const QImage& in, int x, int y) {
        const QRgb p = from.pixel(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (in.valid(x + dx, y + dy) && Near(p, in.pixel(x + dx, y + dy))) return false;
        return true;
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (qGray(a.pixel(x, y)) < 192) ++d.ink;
            if (lonely(a, b, x, y) || lonely(b, a, x, y)) ++d.missed;
        }
    return d;
}

// What a page holds: every glyph of the music font in black and again in the
// selection's colour, staff lines and stems, a tie, a dashed line, a coloured
// rectangle and text in a song font, level and along a slanted line.
void DrawPageScene(CScrivelDC& dc) {
    std::string codes;
    for (int c = 33; c < 256; ++c) codes += char(c);
    const DWORD selected = kStateSelected;
    for (int row = 0; row * 32 < int(codes.size()); ++row) {
        const std::string part = codes.substr(size_t(row) * 32, 32);
        dc.SetViewportOrigin(CPoint(200, 300 + row * 250));
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawStaffLines(0, 0, 5, 0, 4400, nullptr);
        dc.DrawGlyphStringAtY(0, 128, part, nullptr);
        dc.DrawGlyphStringAtY(2300, 128, part, row % 2 ? &selected : nullptr);
    }
    dc.SetViewportOrigin(CPoint(200, 2400));
    dc.SetDrawMode(EDrawMode::MusicScaled);
    dc.DrawTieCurve(0, 900, 2, -90, 4, nullptr);
    dc.DrawStyledLine(CPoint(1000, 0), CPoint(3000, 200), 6, ELineStyle::Dashed, nullptr);
    dc.FillRectLogical(CRect(3200, -100, 3600, 200), RGB(0, 160, 0));
    dc.SelectSongFont(drawtest::SongFont("DejaVu Sans", 140));
    dc.DrawTextAt(0, 300, "Lullaby & Goodnight <verse 2>", nullptr);
    dc.DrawTextAt(0, 700, "la la la la la la", nullptr);
    dc.DrawTextAlongLine(CPoint(2500, 700), CPoint(4000, 300), "rising text",
                         CFontDescription(nullptr, 0x20, "DejaVu Sans", 120, 400, 0), true, nullptr);
}

// Attribute `name` of each element called `element`, in document order.
std::vector<std::string> Attributes(const std::string& document, const char* element, const char* name) {
    std::vector<std::string> values;
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String(element))
            values.push_back(xml.attributes().value(QLatin1String(name)).toString().toStdString());
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return values;
}

class SvgPageWriter : public drawtest::DrawTest {};

TEST_F(SvgPageWriter, LooksAsTheSameDrawingOnAnImage) {
    const QImage raster = DrawRaster(DrawPageScene);
    const QImage svg = RenderSvg(WriteSvg(DrawPageScene), raster.size());
    const Difference d = Compare(raster, svg);
    ASSERT_GT(d.ink, 20000);
    // Edges antialiased apart differ by a pixel here and there; a hole filled,
    // a glyph misplaced or a colour lost is far more.
    EXPECT_LT(d.missed, d.ink / 50) << d.missed << " of " << d.ink << " pixels of ink differ";
    if (d.missed >= d.ink / 50 && std::getenv("KE_SVG_DIFF_DIR")) {
        const QString dir = QString::fromLocal8Bit(std::getenv("KE_SVG_DIFF_DIR"));
        raster.save(dir + "/raster.png");
        svg.save(dir + "/svg.png");
    }
}

TEST_F(SvgPageWriter, WritesEachGlyphOnceAndUsesItWhereverItRecurs) {
    const std::string document = WriteSvg(DrawPageScene);
    const std::vector<std::string> ids = Attributes(document, "path", "id");
    const std::vector<std::string> hrefs = Attributes(document, "use", "href");
    std::set<std::string> defined, shapes;
    std::map<std::string, std::string> shapeOf;
    {
        QXmlStreamReader xml(QByteArray::fromStdString(document));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("path") &&
                xml.attributes().hasAttribute(QLatin1String("id"))) {
                defined.insert(xml.attributes().value(QLatin1String("id")).toString().toStdString());
                shapes.insert(xml.attributes().value(QLatin1String("d")).toString().toStdString());
            }
    }
    // Ids unique and every outline once.
    EXPECT_EQ(defined.size(), size_t(std::count_if(ids.begin(), ids.end(), [](auto& s) { return !s.empty(); })));
    EXPECT_EQ(shapes.size(), defined.size());
    // Each glyph of the font is drawn twice (black and coloured) and the text
    // repeats its letters: far more uses than definitions, all of them defined.
    ASSERT_GT(defined.size(), 100u);
    EXPECT_GE(hrefs.size(), 2 * defined.size());
    for (const std::string& href : hrefs) {
        ASSERT_EQ(href.substr(0, 1), "#");
        EXPECT_TRUE(defined.count(href.substr(1))) << href;
    }
    // The same glyph in another colour is the same definition under a group
    // of that colour.
    EXPECT_NE(document.find("<g fill=\"#00f\">"), std::string::npos);
}

TEST_F(SvgPageWriter, DocumentIsAPageOfItsSizeInMillimetres) {
    const std::string document = WriteSvg([](CScrivelDC&) {}, QSize(10200, 13200));
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    ASSERT_TRUE(xml.readNextStartElement()) << document;
    EXPECT_EQ(xml.name().toString(), "svg");
    EXPECT_EQ(xml.attributes().value("width").toString(), "215.9mm");
    EXPECT_EQ(xml.attributes().value("height").toString(), "279.4mm");
    EXPECT_EQ(xml.attributes().value("viewBox").toString(), "0 0 10200 13200");
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

// Titles and lyrics come from the files read: whatever they hold, the page is
// XML and the text reads back as drawn, less what XML cannot carry.
TEST_F(SvgPageWriter, TextIsWrittenAsXmlWhateverItHolds) {
    struct Case {
        QString drawn;
        QString read;
    };
    const Case cases[] = {
        {"Tom & Jerry", "Tom & Jerry"},
        {"<verse> \"one\" 'two'", "<verse> \"one\" 'two'"},
        {QString("A\x01"
                 "B\x0b"
                 "C\x1f"
                 "D"),
         "ABCD"},
        {QString("caf\u00e9 \u266f ") + QString::fromUcs4(U"\U0001D11E"),
         QString("caf\u00e9 \u266f ") + QString::fromUcs4(U"\U0001D11E")},
        {QString("x") + QChar(0xD800) + "y" + QChar(0xFFFF), "xy"},
        {"]]> &amp;", "]]> &amp;"},
    };
    for (const Case& c : cases) {
        CSvgPageWriter svg(QSize(2000, 1000), kDpi);
        {
            QPainter painter(&svg);
            painter.setFont(QFont("DejaVu Sans", 12));
            painter.drawText(QPointF(100, 500), c.drawn);
            // Text along a slanted line.
            painter.translate(100, 800);
            painter.rotate(-20);
            painter.drawText(QPointF(0, 0), c.drawn);
        }
        QXmlStreamReader xml(QByteArray::fromStdString(svg.Document()));
        QString text;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
                text += xml.readElementText();  // a font fallback splits the text
        EXPECT_FALSE(xml.hasError()) << c.drawn.toStdString() << ": " << xml.errorString().toStdString();
        EXPECT_EQ(text, c.read + c.read) << c.drawn.toStdString();
    }
}

// A clip (a slur kept to its staff) reaches viewers that honour it, and the
// group it opens is closed again.
TEST_F(SvgPageWriter, ClipsGoIntoClipPaths) {
    const std::string document = WriteSvg([](CScrivelDC& dc) {
        dc.SetViewportOrigin(CPoint(200, 1000));
        dc.SetDrawMode(EDrawMode::MusicScaled);
        dc.SetClipX(100, 400);
        dc.DrawSlur({CPoint(0, 0), CPoint(200, -200), CPoint(400, -200), CPoint(600, 0)}, nullptr);
        dc.ClearClip();
        dc.FillRectLogical(CRect(0, 100, 600, 110), RGB(0, 0, 0));
    });
    const std::vector<std::string> clips = Attributes(document, "clipPath", "id");
    ASSERT_EQ(clips.size(), 1u) << document;
    EXPECT_EQ(Attributes(document, "g", "clip-path"), std::vector<std::string>{"url(#" + clips[0] + ")"});
    // The rectangle after ClearClip lies outside the clip's group.
    const size_t close = document.find("</g>");
    ASSERT_NE(close, std::string::npos);
    EXPECT_GT(document.rfind("<path"), close);
}

}  // namespace svg_page_writer_test
