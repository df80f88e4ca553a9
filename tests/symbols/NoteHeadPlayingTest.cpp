// A sounding note lights every head of its tied series, late notes stay
// dark, and the series draws itself as sounding on its page without its
// chords.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <vector>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Tie.h"

namespace symboltest {
namespace {

// A C held from beat 3 of measure 1 into measure 3: a half note tied to a
// whole note tied to a quarter.
class TiedSeriesPlaying : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    // Both vectors run in time order, and `ties[i]` joins `heads[i]` to `heads[i + 1]`. They hold
    // plain pointers and delete nothing.
    std::vector<CNoteHead*> heads;
    std::vector<CTie*> ties;

    void SetUp() override {
        scene.Engrave(0, 4);
        heads.push_back(scene.AddChord(0, 0, 960, 0, {{72, 2}}, -1)->GetFirstNoteHead());
        heads.push_back(scene.AddChord(1, 0, 0, 0, {{72, 2}}, -2)->GetFirstNoteHead());
        heads.push_back(scene.AddChord(2, 0, 0, 0, {{72, 2}}, 0)->GetFirstNoteHead());
        // Three heads give two ties, 0-1 and 1-2. Testing `i + 1` rather than subtracting from the
        // unsigned size also keeps an empty vector from wrapping around.
        for (size_t i = 0; i + 1 < heads.size(); ++i) {
            ties.push_back(new CTie(heads[i], heads[i + 1]));
            ties.back()->SetDirection(64);
        }
    }
    // Returns the flags in the order of `heads`, so one comparison covers the whole series and a
    // head left behind shows up by its place.
    std::vector<bool> Lit() const {
        std::vector<bool> lit;
        for (CNoteHead* h : heads) lit.push_back(h->HasFlags(kOndrelSounding));
        return lit;
    }
};

TEST_F(TiedSeriesPlaying, AnyHeadLightsAndPutsOutTheWholeSeries) {
    const std::vector<bool> all(3, true), none(3, false);
    for (size_t from = 0; from < heads.size(); ++from) {
        SCOPED_TRACE(from);
        EXPECT_TRUE(heads[from]->SetPlaying(true));
        EXPECT_EQ(Lit(), all);
        // The series is put out from the opposite end to the one that lit it: lit at 0 it goes out
        // at 2, and lit at 2 at 0. The middle head does both itself.
        EXPECT_TRUE(heads[2 - from]->SetPlaying(false));
        EXPECT_EQ(Lit(), none);
    }
    // The ties and chords keep their own state.
    for (CTie* tie : ties) EXPECT_FALSE(tie->HasFlags(kOndrelSounding));
    for (CNoteHead* h : heads) EXPECT_FALSE(h->GetChord()->HasFlags(kOndrelSounding));
}

TEST_F(TiedSeriesPlaying, ANoteSentMoreThan100MsAgoStaysDark) {
    const struct {
        LONG sincePlayed;
        bool lit;
    } cases[] = {{-1, true}, {0, true}, {100, true}, {101, false}, {150, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sincePlayed);
        // Only the first head's note is given an age, yet the expectation below covers all three
        // heads, so one refusal must keep the tied heads dark too.
        scene.NoteOf(heads[0])->m_sincePlayed = c.sincePlayed;
        EXPECT_EQ(heads[0]->SetPlaying(true), c.lit);
        EXPECT_EQ(Lit(), std::vector<bool>(3, c.lit));
        // Putting out is never refused.
        EXPECT_TRUE(heads[0]->SetPlaying(false));
        EXPECT_EQ(Lit(), std::vector<bool>(3, false));
    }
}

TEST_F(TiedSeriesPlaying, DrawPlayingDrawsTheSeriesInTheSoundingColourWithoutItsChords) {
    scene.LayOut(100);
    ASSERT_NE(scene.Page(0), nullptr);
    // With every head on page 0, the draw for page 0 must show the whole series and the draw for
    // page 7 nothing.
    for (CNoteHead* h : heads) ASSERT_EQ(h->FindPage(), scene.Page(0));
    for (CTie* tie : ties) tie->Layout(scene.DC(), nullptr);
    ASSERT_TRUE(heads[0]->SetPlaying(true));

    CScrivelDC::COptions options;
    CScrivelDC probe(100, 100, options);
    QImage image(int(probe.LogToDevX(scene.Score().GetPageWidth())),
                 int(probe.LogToDevY(scene.Score().GetPageHeight())), QImage::Format_ARGB32_Premultiplied);
    // The image needs the same 100 dpi as `probe`, or boxes computed through the probe would miss
    // the drawn pixels. 100 / 0.0254 rounds to 3937 dots per metre.
    const int dotsPerMeter = int(100 / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // Drawn as sounding on a page that does not hold the series: nothing.
    image.fill(Qt::white);
    // Painter and context live only for one call, so painting has ended before the pixels are
    // read. Drawing starts from the middle head, so both neighbours have to be reached through the
    // ties.
    auto draw = [&](DWORD page) {
        QPainter painter(&image);
        CScrivelDC dc(&painter, options);
        heads[1]->DrawPlaying(&dc, page);
    };
    draw(7);
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::white).rgb());
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) marked += image.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_EQ(marked, 0);

    draw(0);
    auto device = [&](CRect r) {
        const CPoint a = probe.LogicalToDevice(CPoint(r.left, r.top));
        const CPoint b = probe.LogicalToDevice(CPoint(r.right, r.bottom));
        // Corners are cut to whole pixels, then the box grows by 2 on each side to take in
        // rounding and soft edges: 10.7 to 20.2 becomes 10 to 20, then 8 to 22.
        return QRect(QPoint(int(a.x), int(a.y)), QPoint(int(b.x), int(b.y))).normalized().adjusted(-2, -2, 2, 2);
    };
    std::vector<QRect> headBoxes, tieBoxes;
    for (CNoteHead* h : heads) headBoxes.push_back(device(h->GetAbsoluteHitBounds(scene.DC())));
    for (CTie* tie : ties)
        for (CTie* piece = tie; piece; piece = piece->GetContinuation())
            tieBoxes.push_back(device(piece->GetAbsoluteBounds(scene.DC())));
    std::vector<int> sounding(heads.size(), 0);
    int tiePixels = 0, elsewhere = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white) continue;
            bool inHead = false;
            for (size_t i = 0; i < headBoxes.size(); ++i)
                if (headBoxes[i].contains(x, y)) {
                    inHead = true;
                    // Counts only strong magenta. Black ink fails on red and blue, and an edge
                    // pixel blended half with white fails on green, at about 127.
                    if (c.red() > 200 && c.blue() > 200 && c.green() < 100) ++sounding[i];
                }
            bool inTie = false;
            for (const QRect& box : tieBoxes) inTie = inTie || box.contains(x, y);
            // Where boxes overlap the head wins, so this counts only ink that no head could have
            // left.
            if (inTie && !inHead) ++tiePixels;
            if (!inHead && !inTie) ++elsewhere;
        }
    for (size_t i = 0; i < heads.size(); ++i) EXPECT_GT(sounding[i], 10) << "head " << i << " drawn sounding";
    EXPECT_GT(tiePixels, 0) << "the ties are drawn";
    EXPECT_EQ(elsewhere, 0) << "no stem, staff or other symbol is drawn";
}

}  // namespace
}  // namespace symboltest
