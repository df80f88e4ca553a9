// The ghost note and rest of the note and rest tools.
#include <gtest/gtest.h>

#include "DrawTestSupport.h"
#include "scrivel/draw/AddNotePreview.h"

using namespace KE;
using drawtest::Canvas;
using drawtest::InkRect;

namespace {

// Draws ghost notes and rests into an image and checks the ink against the rectangle that the draw
// call returns. Draw makes a new canvas for each request and takes the drawing function as an
// argument, so Note and Rest let both request types share it. The tests turn page units into
// pixels with a second context built from the same Options, because a different zoom would put the
// sampled pixels in the wrong place.
class AddNotePreview : public drawtest::DrawTest {
protected:
    static CScrivelDC::COptions Options() {
        CScrivelDC::COptions o;
        o.zoom = 256;
        return o;
    }
    // Draws the request on a fresh image; returns the image and the rectangle.
    template <class Request, class Fn>
    std::pair<QImage, CRect> Draw(const Request& request, Fn fn) {
        Canvas canvas(400, 400);
        CRect r;
        {
            // The context works on the canvas's painter, so this scope ends its life before Done
            // gives up the image.
            CScrivelDC dc(canvas.painter.get(), Options());
            r = fn(dc, request);
        }
        return {canvas.Done(), r};
    }
    // clang-format off
    static CRect Note(CScrivelDC& dc, const CAddNotePreview::CNoteRequest& q) { return CAddNotePreview::DrawNote(dc, q); }
    static CRect Rest(CScrivelDC& dc, const CAddNotePreview::CRestRequest& q) { return CAddNotePreview::DrawRest(dc, q); }
    // clang-format on
};

TEST_F(AddNotePreview, GhostNotesWithLedgerLinesInThePreviewColour) {
    CAddNotePreview::CNoteRequest q;
    q.measureOrigin = CPoint(300, 300);
    q.x = 100;
    q.step = 12;
    q.duration = 240;
    const auto [image, rect] = Draw(q, &Note);
    EXPECT_GT(drawtest::CountPixels(image, qRgb(255, 0, 128)), 50);
    // Ledger lines at steps 12 and 10 and none at 8: rows of preview colour.
    CScrivelDC dc(96, 96, Options());
    // Counts preview colour in a strip one pixel high and 14 wide that starts 10 pixels left of
    // the note's x, 300 + 100 = 400. The row is taken at step - 1, so step 12 reads row 11. The
    // image is named in the capture because C++17 lambdas can't capture a structured binding by
    // default.
    const auto rowInk = [&, &image = image](LONG step) {
        const int y = dc.LogToDevY(300) + dc.StaffStepToDeviceY(step - 1);
        const int x = dc.LogToDevX(400);
        return drawtest::CountPixels(image, qRgb(255, 0, 128), QRect(x - 10, y, 14, 1));
    };
    EXPECT_GT(rowInk(12), 6);
    EXPECT_GT(rowInk(10), 6);
    EXPECT_EQ(rowInk(8), 0);
    // The rectangle holds everything drawn, in page units, inflated by 32.
    const QRect box(QPoint(dc.LogToDevX(rect.left), dc.LogToDevY(rect.top)),
                    QPoint(dc.LogToDevX(rect.right), dc.LogToDevY(rect.bottom)));
    EXPECT_TRUE(box.contains(InkRect(image)));
}

TEST_F(AddNotePreview, RectangleOnlyDrawsNothingAndGivesTheSameRectangle) {
    // The second pass turns on the insertion line, grace and slash together, so both a plain and a
    // fully decorated note are compared.
    for (bool insertion : {false, true}) {
        CAddNotePreview::CNoteRequest q;
        q.measureOrigin = CPoint(200, 300);
        q.x = 100;
        q.step = -3;
        q.duration = 160;  // an eighth in a triplet
        q.tuplet = 3;
        q.dots = 1;
        q.insertionLine = insertion;
        q.grace = insertion;
        q.slash = insertion;
        const auto drawn = Draw(q, &Note);
        // Only this flag changes between the two draws, so any difference in the rectangles comes
        // from it.
        q.rectangleOnly = true;
        const auto only = Draw(q, &Note);
        EXPECT_TRUE(InkRect(only.first).isNull());
        EXPECT_EQ(only.second, drawn.second);
        // Without ink in the normal draw, the comparison with the empty image would prove nothing.
        EXPECT_FALSE(InkRect(drawn.first).isNull());
    }
}

TEST_F(AddNotePreview, CursorLinesFollowTheStemChoice) {
    CScrivelDC dc(96, 96, Options());
    for (auto choice : {CAddNotePreview::EStemChoice::Up, CAddNotePreview::EStemChoice::Down,
                        CAddNotePreview::EStemChoice::Automatic}) {
        CAddNotePreview::CNoteRequest q;
        q.measureOrigin = CPoint(300, 300);
        q.x = 0;
        q.step = 4;
        q.mode = CAddNotePreview::EMode::Cursor;
        q.stemChoice = choice;
        const auto [image, rect] = Draw(q, &Note);
        const int middle = dc.LogToDevY(300 + dc.StaffStepToY(4));
        const int x = dc.LogToDevX(300);
        // Right of the vertical line: the slanted lines above and below.
        const int upper = drawtest::CountPixels(image, qRgb(255, 0, 128), QRect(x + 2, 0, 100, middle));
        const int lower = drawtest::CountPixels(image, qRgb(255, 0, 128), QRect(x + 2, middle, 100, 400));
        EXPECT_EQ(upper > 0, choice != CAddNotePreview::EStemChoice::Down);
        EXPECT_EQ(lower > 0, choice != CAddNotePreview::EStemChoice::Up);
        const LONG y0 = dc.StaffStepToY(4);
        // The expected rectangle doesn't depend on the choice: it reaches 178 units both ways even
        // when one side stays empty.
        EXPECT_EQ(rect, CRect(-50, y0 - 178, dc.Metrics().noteheadWidthLogical + 50, y0 + 178) + CPoint(300, 300));
    }
}

TEST_F(AddNotePreview, GhostRests) {
    CAddNotePreview::CRestRequest q;
    q.staffOrigin = CPoint(300, 300);
    q.step = 3;
    q.duration = 480;
    q.tuplet = 3;
    const auto [image, rect] = Draw(q, &Rest);
    EXPECT_GT(drawtest::CountPixels(image, qRgb(255, 0, 128)), 30);
    CScrivelDC dc(96, 96, Options());
    const QRect box(QPoint(dc.LogToDevX(rect.left), dc.LogToDevY(rect.top)),
                    QPoint(dc.LogToDevX(rect.right), dc.LogToDevY(rect.bottom)));
    EXPECT_TRUE(box.contains(InkRect(image)));
    q.rectangleOnly = true;
    const auto only = Draw(q, &Rest);
    EXPECT_TRUE(InkRect(only.first).isNull());
    EXPECT_EQ(only.second, rect);
}

}  // namespace
