/*
 * Checks the clef spinner's stepping and the two dialogs that use it. The spinner has positions 0
 * to 7 and wraps at both ends; 0 and 7 hold the same clef. The stepping functions are tested alone
 * first, then through the plain dialog, and last in the range dialog over a song built for the
 * test.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "app/dialogs/ClefDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::regiondialogstest {
namespace {

TEST(ClefDlg, SpinWrapsRoundBothEnds) {
    int position = ClefSpin::PositionOf(KE::kClefBass);
    EXPECT_EQ(position, 5);
    std::vector<int> up;
    for (int i = 0; i < 4; ++i) up.push_back(position = ClefSpin::Step(position, 1));
    // From bass at 5 the steps give 6, 7, then wrap to 0 and on to 1.
    EXPECT_EQ(up, (std::vector<int>{6, 7, 0, 1}));
    EXPECT_EQ(ClefSpin::Step(0, -1), 7);
    EXPECT_EQ(ClefSpin::CodeAt(0), ClefSpin::CodeAt(7));
    EXPECT_EQ(ClefSpin::PositionOf(0), 0);
}

TEST(ClefDlg, SpinningChangesTheClefAndAnUnknownClefStaysUntilThen) {
    CClefDlg bass{int(KE::kClefBass)};
    bass.Spin()->stepBy(1);
    EXPECT_EQ(bass.ClefCode(), KE::kClefTreble);
    bass.Spin()->stepBy(1);
    bass.Spin()->stepBy(1);
    EXPECT_EQ(bass.ClefCode(), KE::kClefPercussion);
    EXPECT_EQ(bass.Spin()->value(), 0);
    bass.Spin()->stepBy(-1);
    EXPECT_EQ(bass.Spin()->value(), 7);

    CClefDlg unknown(0);
    EXPECT_EQ(unknown.Spin()->value(), 0);
    // An unknown code is shown at position 0 but handed back unchanged, so pressing OK without
    // spinning does not alter the clef. The first step leaves position 0 for position 1.
    EXPECT_EQ(unknown.ClefCode(), 0);
    unknown.Spin()->stepBy(1);
    EXPECT_EQ(unknown.ClefCode(), KE::kClefTreble8vb);
}

TEST(ClefDlg, RangeDialogStartsWithTheStaffsClefAndReturnsTheChoice) {
    std::vector<KE::CTrack*> tracks;
    auto song = MakeSong(KE::CMeterDef(4, 4), 6, {0, 0}, &tracks);
    tracks[1]->SetClefForMeasures(nullptr, 0, 5, KE::kClefAlto);
    CSetClefInRangeDlg alto(song.get(), tracks[1], At(1), At(4));
    EXPECT_EQ(alto.ClefCode(), KE::kClefAlto);
    EXPECT_EQ(alto.FromMeasureEdit()->text(), "2");
    // The range ends at the start of measure index 4, which belongs to the measure before it, so
    // the field shows number 4 and not 5.
    EXPECT_EQ(alto.ToMeasureEdit()->text(), "4");
    alto.Spin()->stepBy(1);
    alto.accept();
    ASSERT_EQ(alto.result(), QDialog::Accepted);
    EXPECT_EQ(alto.ClefCode(), KE::kClefBass);
    EXPECT_EQ(alto.FromStaff(), tracks[1]);

    // Past the staff's measures: treble.
    CSetClefInRangeDlg beyond(song.get(), tracks[0], At(20), At(21));
    EXPECT_EQ(beyond.ClefCode(), KE::kClefTreble);

    alto.resize(alto.sizeHint());
    const QImage image = alto.grab().toImage();
    ASSERT_TRUE(image.save(test::OutputPath("set_clef_in_range.png")));
    // The sample has ink: not every pixel of the picture is white.
    const QImage sample = alto.Picture()->grab().toImage();
    bool ink = false;
    // A border of two pixels is skipped so that a frame around the picture does not count as ink;
    // the search stops at the first dark pixel.
    for (int y = 2; y < sample.height() - 2 && !ink; ++y)
        for (int x = 2; x < sample.width() - 2 && !ink; ++x) ink = sample.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace CX::regiondialogstest
