// Clefs a pianist accepts, end to end: the small files of tests/data/pages_clef
// (written by make_clef_files.py) go through `songtool convert` to PNG pages,
// compared with committed images within a small tolerance. KE_UPDATE_GOLDEN=1
// writes the images instead.
//  - right_hand_low: a right hand around E4 to G4 over an inner part that dips
//    under F sharp 3 is written in the treble clef throughout, not in bass.
//  - needless_changes: a cello climbing a ledger line or two above the staff
//    for a few eighths keeps its bass clef: a change there and back would cost
//    more than it spares.
//  - high_run: a flute's 64th-note flourish far above the staff stands under
//    one "15ma" line, and its beams break at the rest inside it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "RunSongtool.h"
#include "tests/GoldenImage.h"

namespace fs = std::filesystem;

namespace clef_pages_test {

class ClefPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-clef-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The file's first page at 100 dpi, its top `height` pixels against the golden image.
    void Check(const std::string& file, int height) {
        const fs::path midi = fs::path(KE_TEST_DATA_DIR) / "pages_clef" / (file + ".mid");
        ASSERT_TRUE(fs::exists(midi)) << midi;
        ASSERT_EQ(RunSongtool({"convert", "--dpi", "100", midi.string(), (m_dir / (file + ".png")).string()}), 0);
        QImage page(QString::fromStdString((m_dir / (file + "-1.png")).string()));
        ASSERT_FALSE(page.isNull());
        const QImage image = page.copy(0, 0, page.width(), height).convertToFormat(QImage::Format_RGB32);
        KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, ("clef_" + file).c_str());
    }

    fs::path m_dir;
};

TEST_F(ClefPages, ARightHandAroundMiddleCReadsInTreble) { Check("right_hand_low", 470); }

TEST_F(ClefPages, AFewNotesOverTheStaffKeepTheClef) { Check("needless_changes", 290); }

TEST_F(ClefPages, AHighRunStandsUnderAnOctaveLine) { Check("high_run", 170); }

}  // namespace clef_pages_test
