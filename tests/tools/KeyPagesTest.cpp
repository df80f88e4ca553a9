// Pages a musician accepts for the key, the spelling, a transposing
// instrument and the page texts: the small files of tests/data/pages_key
// (made by make_key_files.py) go through `songtool convert` to PNG pages,
// compared with committed images within a small tolerance.
// KE_UPDATE_GOLDEN=1 writes the images instead.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include "RunSongtool.h"
#include "tests/GoldenImage.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace key_pages_test {

class KeyPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-key-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The top of one page of the file, drawn at 100 dpi, against the golden image.
    void Check(const std::string& file, int page, int height, const char* golden) {
        const fs::path out = m_dir / "page.png";
        ASSERT_EQ(RunSongtool(
                      {"convert", "--dpi", "100", std::string(KE_TEST_DATA_DIR) + "/pages_key/" + file, out.string()}),
                  0);
        QImage image(QString::fromStdString((m_dir / ("page-" + std::to_string(page) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << file << " has no page " << page;
        image = image.copy(0, 0, image.width(), height).convertToFormat(QImage::Format_RGB32);
        KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, golden);
    }

    fs::path m_dir;
};

TEST_F(KeyPages, SharpPassagesInGMajor) {
    // One sharp, the tune without accidentals, the held chords with their
    // sharps; the tempo mark over the first measure.
    Check("key_sharp_passages.mid", 1, 420, "key_sharp_passages");
}

TEST_F(KeyPages, TrumpetWrittenInItsKey) {
    // G major for the B-flat trumpet, its notes a step above the piano's F major.
    Check("key_trumpet.mid", 1, 300, "key_trumpet");
}

TEST_F(KeyPages, CopyrightAndTempoOnTheFirstPage) { Check("key_titled.mid", 1, 260, "key_titled_first"); }

TEST_F(KeyPages, PageNumberOnTheSecondPage) { Check("key_titled.mid", 2, 200, "key_titled_second"); }

}  // namespace key_pages_test
