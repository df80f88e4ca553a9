// Laid-out pages drawn through the drawing context: into an image (looked at
// as PNG in the build folder) and a PDF that poppler reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include "LayoutFixture.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/Staff.h"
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

// A system taller than the page goes on over the pages after it, each page
// starting with a whole staff, so that every staff is drawn once; the window
// view keeps it on one page that grows instead.
TEST_F(Drawing, ASystemTallerThanThePageGoesOnOverPages) {
    constexpr int kStaves = 60;
    LayoutFixture fx(kStaves, 2);
    // A chord on the last beat only: nothing but lines where the staves begin.
    const auto lastBeat = [](LONG, int) { return std::vector<Chord>{{1440}}; };
    fx.Engrave(0, 2, lastBeat);
    LayOutLetter(fx);
    ASSERT_GT(fx.PageCount(), 2);
    CPage* home = fx.Page(0);
    ASSERT_EQ(home->GetSystemCount(), 1);
    CSystem* system = home->GetTopSystem();
    ASSERT_EQ(system->GetPagePieceCount(), fx.PageCount());
    // Staff lines: runs of dark rows over a stretch where the staves begin.
    const auto lines = [&](const QImage& image, const CPage& page) {
        const double scale = double(image.width()) / fx.Score().GetPageWidth();
        const int x0 = int((page.GetContentRect().left + system->GetStaffLeft()) * scale) + 4;
        int runs = 0;
        bool dark = false;
        for (int y = 0; y < image.height(); ++y) {
            int n = 0;
            for (int x = x0; x < x0 + 10; ++x) n += qGray(image.pixel(x, y)) < 128;
            runs += n == 10 && !dark;
            dark = n == 10;
        }
        return runs;
    };
    int drawn = 0;
    LONG nextStaff = 0;
    for (LONG i = 0; i < fx.PageCount(); ++i) {
        SCOPED_TRACE(i);
        CPage* page = fx.Page(i);
        EXPECT_EQ(page->GetPagePiece(), i);
        EXPECT_EQ(page->GetSystemCount(), i == 0 ? 1 : 0);
        EXPECT_EQ(page->GetFirstMeasure(), 0);
        EXPECT_EQ(page->GetLastMeasure(), 1);
        // The piece's staves follow the last page's and stand inside this page's content.
        const CSystem::SPagePiece piece = system->GetPagePieces()[size_t(i)];
        EXPECT_EQ(piece.firstStaff, nextStaff);
        CPoint origin;
        system->GetOffset(origin);
        for (CStaff* staff : system->GetStaves())
            if (system->GetPagePieceOf(staff) == i) {
                EXPECT_GE(origin.y + staff->GetTopLine() - staff->GetExtentAbove() - piece.shift, 0);
                EXPECT_LE(origin.y + staff->GetTopLine() + staff->GetExtentBelow() - piece.shift,
                          page->GetSystemsHeight());
                nextStaff = system->GetStaffIndex(staff) + 1;
            }
        const QImage image = RenderPage(fx.Score(), i, 150);
        if (qEnvironmentVariableIsSet("KE_INSPECT")) image.save(QString("inspect_tall_system_%1.png").arg(i));
        drawn += lines(image, *page);
    }
    EXPECT_EQ(nextStaff, kStaves);
    EXPECT_EQ(drawn, kStaves * 5);
    // Its measures are found on its own page.
    EXPECT_EQ(fx.Score().FindPageOfMeasure(1), home);
    EXPECT_EQ(fx.Score().FindSystemOfMeasure(1), system);

    // Laid out again with nothing changed, the page is kept and carried on as before.
    const LONG pages = fx.PageCount();
    LayOutLetter(fx);
    EXPECT_EQ(fx.Page(0), home);
    EXPECT_EQ(fx.PageCount(), pages);
    EXPECT_EQ(fx.Page(pages - 1)->GetPagePiece(), pages - 1);
    // Pages dropped from one that carries the system on go with the system's own page.
    EXPECT_EQ(fx.Score().DeletePagesFrom(2, false, false), 0);
    fx.Engrave(0, 2, lastBeat);

    // The window view: one page, grown by the overhang, that shows every staff.
    CRepaginationOptions window;
    window.pageView = false;
    window.sizeChanged = true;
    auto dc = CreateMeasuringContext(150);
    fx.LayOutWith(std::move(dc), window);
    ASSERT_EQ(fx.PageCount(), 1);
    CPage* page = fx.Page(0);
    ASSERT_GT(page->GetOverhang(), 0);
    system = page->GetTopSystem();
    EXPECT_EQ(system->GetPagePieceCount(), 1);
    const QImage sized = RenderPage(fx.Score(), 0, 150);
    const double perLogical = double(sized.height()) / fx.Score().GetPageHeight();
    QImage grown(sized.width(), int((fx.Score().GetPageHeight() + page->GetOverhang()) * perLogical) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::white);
    QPainter painter(&grown);
    DrawPage(fx.Score(), 0, painter, sized.width(), sized.height());
    painter.end();
    EXPECT_EQ(lines(grown, *page), kStaves * 5);

    // Scrolled down to its last staves, the window draws them as the whole page has them.
    const QRect shown(0, grown.height() * 3 / 4, grown.width(), grown.height() / 8);
    QImage scrolled(grown.size(), QImage::Format_ARGB32_Premultiplied);
    scrolled.fill(Qt::white);
    QPainter clipped(&scrolled);
    clipped.setClipRect(shown);
    DrawPage(fx.Score(), 0, clipped, sized.width(), sized.height());
    clipped.end();
    EXPECT_EQ(scrolled.copy(shown), grown.copy(shown));
    int dark = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = 0; x < shown.width(); ++x) dark += qGray(scrolled.pixel(x, y)) < 128;
    EXPECT_GT(dark, shown.width()) << "staves are in the band shown";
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
