// Laid-out pages drawn through the drawing context: into an image (looked at
// as PNG in the build folder) and a PDF that poppler reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QFile>
#include <QPdfWriter>

#include "LayoutFixture.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"

namespace layouttest {
namespace {

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }

    // Laid out for letter paper with the real context.
    void LayOutLetter(LayoutFixture& fx, LONG dpi = 150) {
        auto dc = CreateMeasuringContext(dpi);
        CSize size = GetLogicalPageSize(fx.Part()->GetPageOptions(), *dc);
        fx.Score().SetPageSize(size.cx, size.cy);
        fx.LayOutWith(std::move(dc));
    }
};

// Rows of the image with dark pixels over most of a stretch: the staff lines.
int CountLongDarkRows(const QImage& image, int x0, int x1) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = x0; x < x1; ++x) dark += qGray(image.pixel(x, y)) < 128;
        rows += dark > (x1 - x0) * 9 / 10;
    }
    return rows;
}

// The graph of the view's graph tool in its own colours: red steps, blue
// after a selected event, the band's edges dotted in pink.
TEST_F(Drawing, AControllerGraphInItsColours) {
    LayoutFixture fx(2, 8);
    fx.Engrave(0, 8);
    InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventControlChange), 7, fx.m_tracks[0], 960, 100, false);
    InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventControlChange), 7, fx.m_tracks[0], 3840, 40, false)
        ->SetSelected(1);
    LayOutLetter(fx);
    auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QImage plain = RenderPage(fx.Score(), 0, 150);
    fx.Score().SetQueryCallback([](CScore*, COndrel*, CScoreQuery& query) -> LONG {
        if (query.request != CScoreRequest::ControllerGraph) return 0;
        query.eventClass = RUNTIME_CLASS(CEventControlChange);
        query.value = 7;
        return 1;
    });
    const QImage graph = RenderPage(fx.Score(), 0, 150);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) graph.save("inspect_controller_graph.png");
    EXPECT_EQ(count(plain, qRgb(255, 0, 0)) + count(plain, qRgb(0, 0, 255)), 0);
    EXPECT_GT(count(graph, qRgb(255, 0, 0)), 100);
    EXPECT_GT(count(graph, qRgb(0, 0, 255)), 100);
    EXPECT_GT(count(graph, qRgb(255, 128, 128)), 100);
}

TEST_F(Drawing, APageAsAnImage) {
    LayoutFixture fx(3, 160);
    fx.Engrave(0, 160);
    LayOutLetter(fx);
    QImage image = RenderPage(fx.Score(), 0, 150);
    image.save("layout_page1.png");
    ASSERT_GE(fx.PageCount(), 2);
    EXPECT_EQ(image.width(), 1275);
    EXPECT_NEAR(image.height(), 1650, 2);
    // The middle of the page crosses every staff line of every system once.
    CPage* page = fx.Page(0);
    int staves = 0;
    for (CSystem* s : page->GetSystems()) staves += s->CountShownStaves(false, true);
    EXPECT_GT(staves, 0);
    // Staff lines may take two pixel rows each at this size.
    int rows = CountLongDarkRows(image, image.width() / 2 - 20, image.width() / 2 + 20);
    EXPECT_GE(rows, staves * 5);
    EXPECT_LE(rows, staves * 10);
}

// Rows whose dark pixels cover most of the stretch between their first and
// last dark pixel (the staff lines) but leave a gap somewhere in it.
int CountBrokenLineRows(const QImage& image) {
    int broken = 0;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1, dark = 0;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                ++dark;
            }
        if (first < 0 || last - first < image.width() / 3 || dark < (last - first + 1) * 9 / 10) continue;
        broken += dark != last - first + 1;
    }
    return broken;
}

TEST_F(Drawing, StaffLinesRunOnAcrossMeasures) {
    // Measure edges fall between device pixels at these sizes; the lines of
    // neighbouring measures still meet.
    for (LONG dpi : {96, 100, 150, 300}) {
        LayoutFixture fx(1, 24);
        fx.Engrave(0, 24);
        LayOutLetter(fx, dpi);
        QImage image = RenderPage(fx.Score(), 0, dpi);
        EXPECT_EQ(CountBrokenLineRows(image), 0) << dpi << " dpi";
    }
}

TEST_F(Drawing, EveryPageIntoAPdf) {
    LayoutFixture fx(3, 160);
    fx.Engrave(0, 160);
    LayOutLetter(fx, 1200);
    const QString file = "layout_pages.pdf";
    QFile::remove(file);
    {
        QPdfWriter pdf(file);
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        EXPECT_EQ(DrawPages(fx.Score(), pdf), fx.PageCount());
    }
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_GE(fx.PageCount(), 2);
    // Not QProcess: a child it starts leaves ThreadSanitizer blind to this
    // thread's later locks, and the worker tests that follow report races.
    const std::string command = "pdfinfo " + file.toStdString() + " 2>/dev/null";
    FILE* info = popen(command.c_str(), "r");
    ASSERT_NE(info, nullptr);
    std::string text;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, info)) text.append(buffer, n);
    if (pclose(info) != 0) GTEST_SKIP() << "pdfinfo is not available";
    QString out = QString::fromStdString(text);
    EXPECT_TRUE(out.contains(QString("Pages:           %1").arg(fx.PageCount()))) << out.toStdString();
}

}  // namespace
}  // namespace layouttest
