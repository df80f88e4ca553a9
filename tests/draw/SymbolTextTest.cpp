// Texts in a song font with music glyphs written as escapes ("\071"), and
// the note-value preview of dialogs.
#include <gtest/gtest.h>

#include <functional>

#include "DrawTestSupport.h"
#include "scrivel/draw/GlyphClassTable.h"
#include "scrivel/draw/SymbolPreview.h"

using namespace KE;
using drawtest::Canvas;
using drawtest::InkRect;

namespace {

constexpr int kOrigin = 100;

class SymbolText : public drawtest::DrawTest {
protected:
    void SetUp() override { m_font = drawtest::SongFont("DejaVu Sans", 90); }
    static CScrivelDC::COptions Options() {
        CScrivelDC::COptions o;
        o.zoom = 256;
        return o;
    }
    QImage Draw(const std::function<void(CScrivelDC&)>& draw) {
        Canvas canvas(600, 300);
        {
            CScrivelDC dc(canvas.painter.get(), Options());
            dc.SetViewportOrigin(CPoint(kOrigin, kOrigin));
            dc.SetDrawMode(EDrawMode::MusicText);
            draw(dc);
        }
        return canvas.Done();
    }
    CScrivelDC& Dc() {
        static CScrivelDC dc(96, 96, Options());
        return dc;
    }
    // Width of a plain text in the song font, logical.
    LONG TextWidth(const char* text) {
        CScrivelDC& dc = Dc();
        const EDrawMode previous = dc.SelectSongFont(m_font);
        const LONG w = QFontMetrics(dc.GetSongFont()).horizontalAdvance(QString::fromUtf8(text));
        dc.SetDrawMode(previous);
        return w;
    }
    LONG m_font = 0;
};

TEST_F(SymbolText, EscapesTakeTheLowByteAndAGapOnEachSide) {
    CScrivelDC& dc = Dc();
    // A glyph at zoom 48 of this context: its own context at zoom 192.
    CScrivelDC::COptions o = Options();
    o.zoom = 192;
    const CScrivelDC glyphs(96, 96, o);
    const LONG gap = dc.DevToLogX(1);
    const LONG head = dc.DevToLogX(glyphs.Metrics().normal->advances[71]);
    // Only a glyph: no gap before, one after.
    EXPECT_EQ(dc.MeasureSymbolText("\\071", 0, 0, m_font, 80, 0).Width(), gap + head);
    // 327 is 71 in its low byte.
    EXPECT_EQ(dc.MeasureSymbolText("\\327", 0, 0, m_font, 80, 0), dc.MeasureSymbolText("\\071", 0, 0, m_font, 80, 0));
    EXPECT_EQ(Draw([&](CScrivelDC& d) { d.DrawSymbolText("\\327", 0, 0, m_font, 80, 0, nullptr); }),
              Draw([&](CScrivelDC& d) { d.DrawSymbolText("\\071", 0, 0, m_font, 80, 0, nullptr); }));
    // After text: a gap before and two after.
    EXPECT_EQ(dc.MeasureSymbolText("x\\071", 0, 0, m_font, 80, 0).Width(), TextWidth("x") + 3 * gap + head);
    // Digits end at the first character that is none: "\07x" is glyph 7.
    EXPECT_EQ(dc.MeasureSymbolText("\\07xa", 0, 0, m_font, 80, 0).Width(),
              gap + dc.DevToLogX(glyphs.Metrics().normal->advances[7]) + TextWidth("a"));
    // An escape running past the end ends the text.
    EXPECT_EQ(dc.MeasureSymbolText("ab\\07", 0, 0, m_font, 80, 0).Width(), TextWidth("ab"));
    EXPECT_EQ(Draw([&](CScrivelDC& d) { d.DrawSymbolText("ab\\07", 0, 0, m_font, 80, 0, nullptr); }),
              Draw([&](CScrivelDC& d) { d.DrawSymbolText("ab", 0, 0, m_font, 80, 0, nullptr); }));
}

TEST_F(SymbolText, MeasuredBoxesHoldWhatIsDrawn) {
    CScrivelDC& dc = Dc();
    for (const char* text : {"Allegro \\213= 120", "F\\076m7", "\\097 \\098", "x", ""}) {
        const CRect r = dc.MeasureSymbolText(text, 40, 200, m_font, 80, 0);
        const QImage image = Draw([&](CScrivelDC& d) { d.DrawSymbolText(text, 40, 200, m_font, 80, 0, nullptr); });
        const QRect ink = InkRect(image);
        if (ink.isNull()) continue;
        const QRect box(QPoint(kOrigin + dc.LogToDevX(r.left), kOrigin + dc.LogToDevY(r.top)),
                        QPoint(kOrigin + dc.LogToDevX(r.right), kOrigin + dc.LogToDevY(r.bottom)));
        EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(ink)) << text;
        EXPECT_EQ(r.left, 40) << text;
    }
    // An empty text measures as "|": one line of the font.
    const CRect empty = dc.MeasureSymbolText("", 0, 0, m_font, 80, 0);
    EXPECT_EQ(empty, dc.MeasureSymbolText("|", 0, 0, m_font, 80, 0));
    EXPECT_GT(empty.Height(), 0);
    EXPECT_EQ(dc.GetDrawMode(), EDrawMode::Keep);  // the mode is put back
}

TEST_F(SymbolText, GlyphsSitOnTheTextBaselineByTheirClass) {
    CScrivelDC& dc = Dc();
    // A flat (no offset) on the baseline; a sharp raised, centred on the capitals.
    EXPECT_EQ(GetGlyphClass(79), 0);
    EXPECT_LT(GetGlyphClass(76), 0);
    EXPECT_EQ(GetGlyphClass(200), 0);
    const QImage note = Draw([&](CScrivelDC& d) { d.DrawSymbolText("\\213", 0, 0, m_font, 80, 0, nullptr); });
    EXPECT_NEAR(InkRect(note).bottom() + 1, kOrigin, 1);  // the tempo note's head stands on the baseline
    const QImage sharp = Draw([&](CScrivelDC& d) { d.DrawSymbolText("F\\076", 0, 0, m_font, 80, 0, nullptr); });
    const QImage letter = Draw([&](CScrivelDC& d) { d.DrawSymbolText("F", 0, 0, m_font, 80, 0, nullptr); });
    const QRect f = InkRect(letter), both = InkRect(sharp);
    EXPECT_LE(both.top(), f.top());
    EXPECT_GE(both.bottom(), f.bottom());
    // Another glyph size and zoom draw through a context of their own.
    const CRect big = dc.MeasureSymbolText("\\071", 0, 0, m_font, 160, 64);
    const CRect small = dc.MeasureSymbolText("\\071", 0, 0, m_font, 80, 64);
    EXPECT_NEAR(double(big.Height()) / small.Height(), 2.0, 0.2);
}

TEST_F(SymbolText, SeveralLines) {
    CScrivelDC& dc = Dc();
    const CRect one = dc.MeasureSymbolText("Allegro", 0, 0, m_font, 80, 48);
    const CRect two = dc.MeasureSymbolText("\\212= 96", 0, 0, m_font, 80, 48);
    for (const char* text :
         {"Allegro\r\n\\212= 96", "Allegro\n\\212= 96", "Allegro\r\\212= 96", "Allegro\n\r\\212= 96"}) {
        const CScrivelDC::CMultilineExtent e = dc.MeasureMultilineText(text, 10, 20, m_font, 80);
        EXPECT_EQ(e.width, std::max(one.Width(), two.Width())) << text;
        EXPECT_EQ(e.height, one.bottom + two.Height()) << text;
        EXPECT_EQ(e.ascent, one.top);
        EXPECT_EQ(e.rect, CRect(10, 20 + one.top, 10 + e.width, 20 + e.height));
    }
    // Only line breaks: empty lines of the font's height.
    const CScrivelDC::CMultilineExtent breaks = dc.MeasureMultilineText("\r\n\r\n", 0, 0, m_font, 80);
    const CRect bar = dc.MeasureSymbolText("|", 0, 0, m_font, 80, 48);
    EXPECT_EQ(breaks.height, bar.bottom + 2 * bar.Height());
    // Drawn one under the other inside the measured box.
    const QImage image = Draw(
        [&](CScrivelDC& d) { d.DrawMultilineText(0, 0, "Allegro\r\n\\212= 96", m_font, 80, nullptr); });
    const CRect r = dc.MeasureMultilineText("Allegro\r\n\\212= 96", 0, 0, m_font, 80).rect;
    const QRect box(QPoint(kOrigin + dc.LogToDevX(r.left), kOrigin + dc.LogToDevY(r.top)),
                    QPoint(kOrigin + dc.LogToDevX(r.right), kOrigin + dc.LogToDevY(r.bottom)));
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(InkRect(image)));
    EXPECT_GT(InkRect(image).height(), dc.LogToDevY(one.Height()));  // the second line is below the first
}

TEST_F(SymbolText, DurationsForTheNoteValuePreview) {
    const struct {
        LONG duration;
        bool shown;
        LONG value, dots, tuplet;
    } cases[] = {{160, true, 1, 0, 3}, {720, true, 0, 1, 0},   {900, false, 0, 0, 0},
                 {480, true, 0, 0, 0}, {1920, true, -2, 0, 0}, {3840, true, -3, 0, 0},
                 {96, true, 2, 0, 5},  {840, true, 0, 2, 0},   {0, false, 0, 0, 0}};
    for (const auto& c : cases) {
        LONG value = 0, dots = 0, tuplet = 0;
        EXPECT_EQ(CSymbolPreview::DecomposeDuration(c.duration, value, dots, tuplet), c.shown) << c.duration;
        if (!c.shown) continue;
        EXPECT_EQ(value, c.value) << c.duration;
        EXPECT_EQ(dots, c.dots) << c.duration;
        EXPECT_EQ(tuplet, c.tuplet) << c.duration;
    }
}

TEST_F(SymbolText, NoteValuePreviewIsCentredInItsControl) {
    for (LONG duration : {160, 720, 1920, 60}) {
        Canvas canvas(120, 90);
        CSymbolPreview::Draw(canvas.painter.get(), QRect(10, 10, 100, 70), duration);
        const QRect ink = InkRect(canvas.Done());
        ASSERT_FALSE(ink.isNull()) << duration;
        EXPECT_TRUE(QRect(10, 10, 100, 70).adjusted(-2, -2, 2, 2).contains(ink)) << duration;
        EXPECT_NEAR(ink.center().x(), 60, 4) << duration;
        EXPECT_NEAR(ink.center().y(), 45, 4) << duration;
    }
    // A duration no single note shows draws nothing.
    Canvas canvas(120, 90);
    CSymbolPreview::Draw(canvas.painter.get(), QRect(10, 10, 100, 70), 900);
    EXPECT_TRUE(InkRect(canvas.Done()).isNull());
}

}  // namespace
