// A PDF page gets a staff drawn measure by measure as one rectangle per line
// and row, and nothing else joined: a gap, an overlap or another row stays
// apart, so the filled area is exactly the one drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>
#include <QRegularExpression>

#include "DrawTestSupport.h"

using namespace KE;

namespace {

class PdfRowRunsTest : public drawtest::DrawTest {};

using Rect = std::tuple<int, int, int, int>;  // x, y, width, height on the device

// The rectangles ("x y w h re") of every compressed stream of the file.
std::vector<Rect> PageRects(const QByteArray& pdf) {
    std::vector<Rect> rects;
    const QRegularExpression number(QStringLiteral("^-?[0-9.]+$"));
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        const qsizetype start = at + 7, end = pdf.indexOf("endstream", start);
        if (end < 0) break;
        // qUncompress wants the size in front; an upper bound will do.
        QByteArray packed("\x00\x40\x00\x00", 4);
        packed += pdf.mid(start, end - start);
        const QByteArray text = qUncompress(packed);
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> w = line.simplified().split(' ');
            if (w.size() != 5 || w[4] != "re") continue;
            rects.emplace_back(w[0].toDouble(), w[1].toDouble(), w[2].toDouble(), w[3].toDouble());
        }
    }
    std::sort(rects.begin(), rects.end());
    return rects;
}

TEST_F(PdfRowRunsTest, StaffLinesOfMeasuresThatMeetGoOutAsOneRectanglePerRow) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    LONG space = 0, line = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        QPainter painter(&writer);
        CScrivelDC::COptions o;
        o.fontSize = 80;
        o.zoom = 64;
        CScrivelDC dc(&painter, o);
        space = dc.Metrics().staffSpace;
        line = dc.Metrics().staffLine;
        dc.SetHoldBack(true);
        dc.SetDrawMode(EDrawMode::MusicText);
        // A staff of three measures that meet, one after a gap and one that
        // overlaps the one before it.
        for (const auto& [left, right] :
             std::vector<std::pair<LONG, LONG>>{{100, 500}, {500, 900}, {900, 1300}, {1400, 1600}, {1550, 1700}})
            dc.DrawStaffLines(0, 0, 2, left, right, nullptr);
        // The next staff down: its rows are its own.
        dc.SetViewportOrigin(CPoint(0, 10 * space));
        dc.DrawStaffLines(0, 0, 1, 100, 500, nullptr);
        dc.DrawStaffLines(0, 0, 1, 500, 700, nullptr);
        dc.SetHoldBack(false);
    }
    ASSERT_GT(space, 0);
    std::vector<Rect> expected;
    for (int row : {0, int(space)}) {
        expected.emplace_back(100, row, 1200, int(line));
        expected.emplace_back(1400, row, 200, int(line));
        expected.emplace_back(1550, row, 150, int(line));
    }
    expected.emplace_back(100, int(10 * space), 600, int(line));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PageRects(buffer.data()), expected);
}

}  // namespace
