// The real program under a real X server: a region dragged out with Ctrl
// over two measures of the top staff, cut and the cut undone; the song then
// saved reopens with the same songtool dump as the MIDI file it came from.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/GoldenImage.h"
#include "tests/view/EndToEndSession.h"
#include "tests/view/LongSongRun.h"

namespace CX {
namespace clipendtoend {

bool IsDark(QRgb pixel) { return qGray(pixel) < 128; }

// The top staff's five lines: the first five runs of rows dark over half
// the width that lie evenly a few pixels apart (bars and tabs above do not).
std::vector<int> TopStaffLines(const QImage& picture) {
    std::vector<int> runs;
    int previous = -2;
    for (int y = 0; y < picture.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < picture.width(); ++x) dark += IsDark(picture.pixel(x, y));
        if (dark > picture.width() / 2) {
            if (y != previous + 1) runs.push_back(y);
            previous = y;
        }
    }
    for (size_t i = 0; i + 4 < runs.size(); ++i) {
        const int gap = runs[i + 1] - runs[i];
        bool even = gap >= 4 && gap <= 16;
        for (size_t k = i + 1; even && k < i + 4; ++k) even = std::abs(runs[k + 1] - runs[k] - gap) <= 1;
        if (even) return {runs.begin() + long(i), runs.begin() + long(i) + 5};
    }
    return {};
}

// The barlines of the staff between its top and bottom line: columns dark
// all the way down, each as the first column of its run.
std::vector<int> Barlines(const QImage& picture, int top, int bottom) {
    std::vector<int> bars;
    int previous = -2;
    for (int x = 0; x < picture.width(); ++x) {
        bool down = true;
        for (int y = top; y <= bottom && down; ++y) down = IsDark(picture.pixel(x, y));
        if (!down) continue;
        if (x != previous + 1) bars.push_back(x);
        previous = x;
    }
    return bars;
}

TEST(ClipEndToEnd, CtrlDragCutUndoThenSaveKeepsTheSong) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open());
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    ASSERT_TRUE(session.Start(run.cantrix, run.midi)) << session.Error().toStdString();
    const QImage first = session.SettledPicture();
    ASSERT_FALSE(first.isNull());
    first.save("clip_end_to_end_first.png");

    // Measures 2 and 3 of the top staff lie between its second and fourth barline.
    const std::vector<int> lines = TopStaffLines(first);
    ASSERT_EQ(lines.size(), 5u);
    const std::vector<int> bars = Barlines(first, lines[0], lines[4]);
    ASSERT_GE(bars.size(), 4u);
    const int middle = (lines[0] + lines[4]) / 2;
    ASSERT_TRUE(session.Drag(QPoint(bars[1] + 6, middle), QPoint(bars[3] - 6, middle), "ctrl"));
    const QImage dragged = session.SettledPicture(first);
    ASSERT_FALSE(dragged.isNull()) << "the region is not shown";
    dragged.save("clip_end_to_end_region.png");

    // Ctrl+X empties the two measures: the pages change.
    ASSERT_TRUE(session.Keys({"ctrl+x"}));
    const QImage cut = session.SettledPicture(dragged);
    ASSERT_FALSE(cut.isNull()) << "Ctrl+X changed nothing";
    cut.save("clip_end_to_end_cut.png");

    // Ctrl+Z brings the music back; without the region the first page is as it was.
    ASSERT_TRUE(session.Keys({"ctrl+z"}));
    const QImage undone = session.SettledPicture(cut);
    ASSERT_FALSE(undone.isNull()) << "Ctrl+Z changed nothing";
    ASSERT_TRUE(session.Keys({"Escape"}));
    const QImage plain = session.SettledPicture(undone);
    ASSERT_FALSE(plain.isNull());
    plain.save("clip_end_to_end_undone.png");
    // Measures laid out again after undo stand a little apart from those of
    // the song as opened: the systems' staff lines and the top staff's
    // barlines are compared, and the notes of the two measures are back.
    EXPECT_EQ(TopStaffLines(plain), lines);
    EXPECT_EQ(Barlines(plain, lines[0], lines[4]).size(), bars.size());
    const QRect measures(bars[1], lines[0] - 20, bars[3] - bars[1], lines[4] - lines[0] + 40);
    EXPECT_LE(KE::test::CompareGolden(plain.copy(measures), first.copy(measures)).worstTile, 6);
    EXPECT_GT(KE::test::CompareGolden(cut.copy(measures), first.copy(measures)).worstTile, 6);

    ASSERT_NO_FATAL_FAILURE(run.SaveAsSongFileAndReopen());
    const QImage reopened = session.SettledPicture();
    ASSERT_FALSE(reopened.isNull());
    // The score area only: the status bar tells of the last command.
    const int top = std::max(0, lines[0] - 30);
    auto score = [top](const QImage& window) {
        return window.copy(0, top, window.width(), window.height() - top - 24);
    };
    EXPECT_LE(KE::test::CompareGolden(score(reopened), score(first)).worstTile, 6);
}

}  // namespace clipendtoend
}  // namespace CX
