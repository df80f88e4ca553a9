// A page of a song of two verses whose rhythm holds the beaming a page of real
// music needs: four sixteenths in a beat under one double line, an eighth and
// two sixteenths, a sixteenth rest before a sixteenth and an eighth, eighths
// after a rest in 6/8 and whole beats of eighths in 3/8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include "GoldenImage.h"
#include "PagedScore.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"

namespace KE::test {
namespace {

class VersesAndBeamsPage : public PagedScoreFixture {
public:
    CDrawnEngravingPass pass;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true,
                                             nullptr);
    }

    void Meter(int first, int last, const CMeterDef& meter) {
        Begin("Meter");
        song.GetConductor()->SetMeterOfMeasures(first, last, meter, meter.GetDefaultBeatGrouping(), false);
        End();
    }
};

TEST_F(VersesAndBeamsPage, TwoVersesOverBeamedRhythms) {
    Meter(2, 3, CMeterDef(6, 8));
    Meter(4, 5, CMeterDef(3, 8));
    // Re-barring keeps every tick: 4/4, 6/8 and 3/8 measures follow, two of each
    // once the ones after are gone.
    Begin("Delete");
    song.GetConductor()->DeleteMeasures(undo(), 6, song.GetConductor()->GetMeasureCount() - 6, true, false, false);
    End();
    ASSERT_EQ(song.GetConductor()->GetMeasureCount(), 6);
    ASSERT_TRUE(song.GetConductor()->GetMeter(5) == CMeterDef(3, 8));
    // A note, its length and its two verses ("" for a note inside a melisma).
    struct SNote {
        int measure;
        LONG at, length;
        int pitch;
        const char* verses;
    };
    const SNote tune[] = {
        // 4/4: a quarter, two eighths, four sixteenths, a quarter.
        {0, 0, 480, 67, "Sing\nDance"},
        {0, 480, 240, 69, "a\na"},
        {0, 720, 240, 71, "long\nround"},
        {0, 960, 120, 72, "song\nring"},
        {0, 1080, 120, 74, ""},
        {0, 1200, 120, 76, ""},
        {0, 1320, 120, 74, ""},
        {0, 1440, 480, 72, "of\nin"},
        // An eighth and two sixteenths; a sixteenth rest, a sixteenth, an eighth; a half.
        {1, 0, 240, 71, "mor-\nsum-"},
        {1, 240, 120, 69, "ning\nmer"},
        {1, 360, 120, 67, "light,\nrain,"},
        {1, 600, 120, 67, "the\nthe"},
        {1, 720, 240, 69, "sun\nclouds"},
        {1, 960, 960, 71, "high,\ngrey,"},
        // 6/8: an eighth rest, then two eighths; a dotted quarter.
        {2, 240, 240, 72, "we\nwe"},
        {2, 480, 240, 74, "go\nstay"},
        {2, 720, 720, 76, "out\nin"},
        {3, 0, 240, 74, "to\nto"},
        {3, 240, 240, 72, "the\nthe"},
        {3, 480, 240, 71, "hill\nend"},
        {3, 720, 720, 69, "top,\nday,"},
        // 3/8: three eighths, then a dotted quarter.
        {4, 0, 240, 67, "all\nall"},
        {4, 240, 240, 69, "the\nthe"},
        {4, 480, 240, 71, "way\nway"},
        {5, 0, 720, 72, "home.\nhome."},
    };
    for (const SNote& n : tune) {
        Note(n.measure, n.at, n.pitch, L(n.measure, n.at + n.length));
        if (*n.verses) FindOrAddEngraveLyricAt(track, n.measure, T(n.at), nullptr, 1)->SetText(nullptr, n.verses);
    }
    if (auto failure = LayOutPages(song, *score, pass)) FAIL() << *failure;
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_verses_and_beams.png");
    CheckAgainstGolden(page.copy(0, 0, page.width(), 300), "verses_and_beams");
}

}  // namespace
}  // namespace KE::test
