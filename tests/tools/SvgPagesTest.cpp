// `songtool convert song.mid song.svg`: pages that define each glyph once and
// use it wherever it recurs, and that carry the song's own texts as XML.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "RunSongtool.h"

namespace fs = std::filesystem;

namespace svg_pages_test {

// Format 0 at 96 ticks a quarter: a track name and `count` quarter notes
// climbing and falling over an octave.
void WriteMelody(const fs::path& path, const std::string& name, int count) {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    std::string track = std::string{0x00, char(0xFF), 0x03, char(name.size())} + name;
    for (int i = 0; i < count; ++i) {
        const char pitch = char(60 + (i % 16 < 8 ? i % 8 : 8 - i % 8));
        track += std::string{0x00, char(0x90), pitch, 0x50, 0x60, char(0x80), pitch, 0x00};
    }
    track += std::string{0x00, char(0xFF), 0x2F, 0x00};
    std::ofstream(path, std::ios::binary)
        << "MThd" << be32(6) << std::string{0, 0, 0, 1, 0, 0x60} << "MTrk" << be32(track.size()) << track;
}

class SvgPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("svgpages-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(SvgPages, EachGlyphDefinedOnceAndTheTitleWrittenAsXml) {
    // The title comes from the file's name (of a file that names no sequence).
    const std::string title = "Bass & <Drums> \"1\"";
    WriteMelody(m_dir / (title + ".mid"), "", 64);
    const SSongtoolOutput r = RunSongtoolCapturing(
        {"convert", (m_dir / (title + ".mid")).string(), (m_dir / "song.svg").string()}, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = ReadWholeFile(m_dir / "song-1.svg");
    ASSERT_FALSE(page.empty());

    std::map<QString, QString> shapes;  // id -> outline
    std::set<QString> outlines;
    std::vector<QString> uses;
    QString texts;
    QXmlStreamReader xml(QByteArray::fromStdString(page));
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name().toString(), "svg");
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("path") && a.hasAttribute("id")) {
            EXPECT_TRUE(shapes.emplace(a.value("id").toString(), a.value("d").toString()).second);
            outlines.insert(a.value("d").toString());
        } else if (xml.name() == QLatin1String("use")) {
            uses.push_back(a.value("href").toString());
        } else if (xml.name() == QLatin1String("text")) {
            texts += xml.readElementText() + "\n";
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Noteheads, clefs and the name's letters recur: far more uses than
    // outlines, each outline written once, and every use of one written.
    EXPECT_EQ(outlines.size(), shapes.size());
    EXPECT_GT(uses.size(), 4 * shapes.size());
    for (const QString& href : uses) EXPECT_TRUE(shapes.count(href.mid(1))) << href.toStdString();
    EXPECT_TRUE(texts.contains(QString::fromStdString(title))) << texts.toStdString();
}

}  // namespace svg_pages_test
