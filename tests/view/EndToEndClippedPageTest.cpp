// A scrolled page view draws only the systems its window shows; what it
// draws must be what the whole page, drawn without a clip, shows there.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

TEST(EndToEndClippedPage, ScrolledWindowShowsWhatTheWholePageDrawsThere) {
    auto loaded = test::OpenView(test::WriteLongSong(600), QSize(700, 400), true);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CCantrixView& view = *loaded->view;
    for (int step = 0; step < 4; ++step) {
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The client less the scroll bars, and of that the paper, not the desk around it.
        const double f = view.DevicePerLogical();
        const int width = std::min(view.width() - (view.VerticalBar()->isVisible() ? view.VerticalBar()->width() : 0),
                                   int(view.GetScore()->GetPageWidth() * f) + view.Origin().x());
        const int height = std::min(
            view.height() - (view.HorizontalBar()->isVisible() ? view.HorizontalBar()->height() : 0),
            int(view.GetScore()->GetPageHeight() * f) + view.Origin().y());
        QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(view.Origin());
            view.DrawPageContent(painter, view.GetCurrentPageIndex());
        }
        const QRect client(0, 0, width, height);
        EXPECT_EQ(shown.copy(client), whole.convertToFormat(QImage::Format_RGB32).copy(client))
            << "step " << step << " at origin " << view.Origin().y();
        view.OnVScroll(CQVView::kPageDown);
    }
    EXPECT_LT(view.Origin().y(), 0) << "the view did not scroll";
}

}  // namespace
}  // namespace CX
