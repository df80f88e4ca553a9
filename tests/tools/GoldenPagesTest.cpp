// Pages a musician would accept, end to end: small MIDI files the test writes
// (a melody, two voices, a piano part for two hands) go through `songtool convert`
// to PNG pages, which are compared with committed images within a small
// tolerance. KE_UPDATE_GOLDEN=1 writes the images instead.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "RunSongtool.h"
#include "tests/GoldenImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace golden_pages_test {

constexpr int kQuarter = 480;

// A note: pitch, onset and release in ticks.
using Note = std::array<int, 3>;

struct STrack {
    std::string name;
    int channel = 0;
    int program = 0;
    std::vector<Note> notes;
};

// Format 1 at 480 ticks a quarter: a conductor chunk (tempo 500000, 4/4 and
// the key given in sharps, negative for flats) and the tracks.
void WriteMidi(const fs::path& path, int sharps, const std::vector<STrack>& tracks) {
    const auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
    const auto varlen = [](std::uint32_t n) {
        std::string out(1, char(n & 0x7F));
        while (n >>= 7) out.insert(out.begin(), char(0x80 | (n & 0x7F)));
        return out;
    };
    const std::string conductor = std::string{0x00, char(0xFF), 0x51, 0x03, 0x07, char(0xA1), 0x20} +
                                  std::string{0x00, char(0xFF), 0x58, 0x04, 0x04, 0x02, 0x18, 0x08} +
                                  std::string{0x00, char(0xFF), 0x59, 0x02, char(sharps), 0x00} +
                                  std::string{0x00, char(0xFF), 0x2F, 0x00};
    std::string body = "MTrk" + be32(conductor.size()) + conductor;
    for (const STrack& t : tracks) {
        std::vector<std::pair<int, std::string>> events;
        for (const Note& n : t.notes) {
            events.emplace_back(n[2], std::string{char(0x80 | t.channel), char(n[0]), 0x00});
            events.emplace_back(n[1], std::string{char(0x90 | t.channel), char(n[0]), 0x50});
        }
        // Releases before onsets at the same tick.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : (a.second[0] & 0xF0) < (b.second[0] & 0xF0);
        });
        std::string track = std::string{0x00, char(0xFF), 0x03, char(t.name.size())} + t.name +
                            std::string{0x00, char(0xC0 | t.channel), char(t.program)};
        int last = 0;
        for (const auto& [tick, bytes] : events) {
            track += varlen(std::uint32_t(tick - last)) + bytes;
            last = tick;
        }
        track += std::string{0x00, char(0xFF), 0x2F, 0x00};
        body += "MTrk" + be32(track.size()) + track;
    }
    std::ofstream file(path, std::ios::binary);
    file << "MThd" << be32(6) << std::string{0, 1, 0, char(tracks.size() + 1), 0x01, char(0xE0)} << body;
}

// Notes one after the other from `start`: (pitch, length) pairs; pitch 0 is a rest.
std::vector<Note> Line(int start, const std::vector<std::pair<int, int>>& steps) {
    std::vector<Note> notes;
    int at = start;
    for (const auto& [pitch, length] : steps) {
        if (pitch > 0) notes.push_back({pitch, at, at + length});
        at += length;
    }
    return notes;
}

class GoldenPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-golden-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int Run(const std::vector<std::string>& args) { return RunSongtool(args); }

    // Converts the file to PNG pages at 100 dpi and compares the top of the
    // first page (where the music of a small piece is) with the golden image.
    void Check(const std::string& name, int sharps, const std::vector<STrack>& tracks, int height) {
        const fs::path midi = m_dir / (name + ".mid");
        WriteMidi(midi, sharps, tracks);
        ASSERT_EQ(Run({"convert", "--dpi", "100", midi.string(), (m_dir / (name + ".png")).string()}), 0);
        QImage page(QString::fromStdString((m_dir / (name + "-1.png")).string()));
        ASSERT_FALSE(page.isNull());
        const QImage image = page.copy(0, 0, page.width(), height).convertToFormat(QImage::Format_RGB32);
        KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, name.c_str());
    }

    fs::path m_dir;
};

TEST_F(GoldenPages, SmallMelody) {
    // G major: steps, a dotted rhythm, eighths by beat, a note held over the
    // barline, a chromatic passing note, a rest and a closing half.
    const int q = kQuarter, e = q / 2, h = 2 * q;
    STrack melody{"Melody", 0, 73, {}};
    melody.notes = Line(0, {{67, q},     {71, q}, {74, q},     {71, q},                    // 1
                            {72, q + e}, {71, e}, {69, h},                                 // 2
                            {67, e},     {69, e}, {71, e},     {72, e}, {74, q}, {76, q},  // 3
                            {74, h},     {72, q}, {71, q + h},                             // 4, held into 5
                            {73, q},     {74, q},                                          // 5
                            {72, e},     {71, e}, {69, q},     {0, q},  {66, q},           // 6
                            {67, 2 * h}});                                                 // 7
    Check("small_melody", 1, {melody}, 200);
}

TEST_F(GoldenPages, TwoVoices) {
    // One staff, two voices: a slow upper line over moving quarters and eighths.
    const int q = kQuarter, e = q / 2, h = 2 * q;
    STrack choir{"Voices", 0, 52, {}};
    choir.notes = Line(0, {{76, h},
                           {77, h},
                           {79, q},
                           {77, q},
                           {76, h},
                           {74, h},
                           {72, h},
                           {74, h + q},
                           {72, q},
                           {71, h},
                           {69, h},
                           {67, 2 * h}});
    std::vector<Note> lower = Line(
        0, {{67, q}, {69, q}, {65, q}, {69, q}, {67, e}, {65, e}, {64, e}, {62, e}, {64, q}, {67, q},    {65, q},
            {67, q}, {64, q}, {65, q}, {67, q}, {65, q}, {64, q}, {62, q}, {65, q}, {66, q}, {64, 2 * h}});
    choir.notes.insert(choir.notes.end(), lower.begin(), lower.end());
    Check("two_voices", 0, {choir}, 200);
}

TEST_F(GoldenPages, PianoTwoHands) {
    // A right-hand melody with chords and a left hand of bass notes and broken
    // chords, one track each.
    const int q = kQuarter, e = q / 2, h = 2 * q;
    STrack right{"Right Hand", 0, 0, {}};
    right.notes = Line(0, {{72, q},
                           {76, q},
                           {79, h},
                           {77, q},
                           {76, e},
                           {74, e},
                           {72, h},
                           {74, q + e},
                           {76, e},
                           {77, q},
                           {74, q},
                           {72, 2 * h}});
    for (const Note& n : Line(0, {{64, h}, {67, h}, {65, h}, {64, h}, {65, h}, {62, h}, {64, 2 * h}}))
        right.notes.push_back(n);
    STrack left{"Left Hand", 0, 0, {}};
    left.notes = Line(
        0, {{48, e}, {55, e}, {52, e}, {55, e}, {48, e}, {55, e}, {52, e}, {55, e}, {41, e}, {53, e},    {45, e},
            {53, e}, {43, e}, {55, e}, {48, e}, {55, e}, {41, q}, {45, q}, {43, q}, {47, q}, {36, 2 * h}});
    Check("two_hands", 0, {right, left}, 260);
}

}  // namespace golden_pages_test
