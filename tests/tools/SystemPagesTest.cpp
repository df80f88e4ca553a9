// Systems a musician accepts, end to end: the small files of
// tests/data/pages_system (written by make_system_files.py) go through
// `songtool convert` to PNG pages, compared with committed images within a
// small tolerance. KE_UPDATE_GOLDEN=1 writes the images instead.
//  - melody_and_hands: the brace joins the piano's two hand tracks, not the
//    trumpet above them.
//  - late_entries: the first system shows the cello that enters later and
//    names every staff in full; later systems leave resting staves out and
//    name the rest by abbreviations; the last system keeps the resting left
//    hand under the piano's brace.
//  - pickup: the upbeat is bar 0, so the second system starts at bar 8.
//  - meter_change: a full bar of 9/8 before bars of 6/8 shows its own meter.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "RunSongtool.h"
#include "tests/GoldenImage.h"

namespace fs = std::filesystem;

namespace system_pages_test {

class SystemPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-system-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The file's first page at 100 dpi, its top `height` pixels against the golden image.
    void Check(const std::string& file, int height) {
        const fs::path midi = fs::path(KE_TEST_DATA_DIR) / "pages_system" / (file + ".mid");
        ASSERT_TRUE(fs::exists(midi)) << midi;
        ASSERT_EQ(RunSongtool({"convert", "--dpi", "100", midi.string(), (m_dir / (file + ".png")).string()}), 0);
        QImage page(QString::fromStdString((m_dir / (file + "-1.png")).string()));
        ASSERT_FALSE(page.isNull());
        const QImage image = page.copy(0, 0, page.width(), height).convertToFormat(QImage::Format_RGB32);
        KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, ("system_" + file).c_str());
    }

    fs::path m_dir;
};

TEST_F(SystemPages, ABraceJoinsThePianosHandsUnderATrumpet) { Check("melody_and_hands", 330); }

TEST_F(SystemPages, FirstSystemShowsEveryStaffLaterOnesLeaveRestersOut) { Check("late_entries", 1100); }

TEST_F(SystemPages, APickupIsBarZero) { Check("pickup", 260); }

// Needs the import to mark a pickup only where the measure grid finds one
// (CMeasureGrid::StartsWithPickup); its golden image is made then.
TEST_F(SystemPages, AFullBarKeepsItsOwnMeterBeforeAChange) { Check("meter_change", 200); }

}  // namespace system_pages_test
