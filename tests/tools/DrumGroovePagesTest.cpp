// A drum groove as a drummer reads it, end to end: a MIDI file on the drum
// channel goes through `songtool convert` to a PNG page, compared with the
// committed image within a small tolerance (KE_UPDATE_GOLDEN=1 writes it).
// Hands stand in the upper voice with stems up, feet in the lower voice with
// stems down, cymbals have cross heads, a silent voice shows rests, and no
// tie joins two hits.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunSongtool.h"
#include "tests/GoldenImage.h"
#include "tests/smf/SmfTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDrums = 9;
constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kPedalHat = 44, kCrash = 49;
constexpr int kEighth = 240, kBar = 1920;

// One hit: key and onset in ticks (480 a quarter); drum machines release at once.
struct Hit {
    int key, on;
};

smf::Bytes grooveFile(const std::vector<Hit>& hits) {
    std::vector<smf::Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    std::vector<smf::Ev> events = {{0, smf::meta(3, "Drums")}};
    for (const Hit& h : hits) {
        events.push_back({std::uint32_t(h.on), smf::on(kDrums, h.key, 100)});
        events.push_back({std::uint32_t(h.on + 40), smf::off(kDrums, h.key)});
    }
    std::stable_sort(events.begin(), events.end(), [](const smf::Ev& a, const smf::Ev& b) { return a.tick < b.tick; });
    return smf::cat({smf::header(1, 2, 480), smf::track(conductor), smf::track(events)});
}

}  // namespace

TEST(DrumGroovePages, RockBeatHandsUpFeetDown) {
    // Bars 1 and 2: hi-hat eighths (a crash on the first downbeat), snare on
    // 2 and 4, kick on 1 and 3 with a pickup kick on the last eighth of bar 1;
    // bar 2 adds the pedal hi-hat on 2 and 4. Bar 3: crash and kick, a snare
    // on 2 and a sixteenth fill on 4.
    std::vector<Hit> hits;
    for (int i = 0; i < 16; ++i) hits.push_back({i == 0 ? kCrash : kClosedHat, i * kEighth});
    hits.push_back({kKick, 0});
    for (int bar = 0; bar < 2; ++bar) {
        hits.push_back({kSnare, bar * kBar + 480});
        hits.push_back({kSnare, bar * kBar + 1440});
        hits.push_back({kKick, bar * kBar + 960});
    }
    hits.push_back({kKick, 1680});
    hits.push_back({kKick, kBar});
    hits.push_back({kPedalHat, kBar + 480});
    hits.push_back({kPedalHat, kBar + 1440});
    hits.push_back({kCrash, 2 * kBar});
    hits.push_back({kKick, 2 * kBar});
    hits.push_back({kSnare, 2 * kBar + 480});
    hits.push_back({kKick, 2 * kBar + 960});
    for (int i = 0; i < 4; ++i) hits.push_back({kSnare, 2 * kBar + 1440 + 120 * i});

    const fs::path dir = fs::temp_directory_path() / ("songtool-drums-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const smf::Bytes bytes = grooveFile(hits);
    std::ofstream(dir / "groove.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(RunSongtool({"convert", "--dpi", "100", (dir / "groove.mid").string(), (dir / "groove.png").string()}),
              0);
    const QImage page(QString::fromStdString((dir / "groove-1.png").string()));
    ASSERT_FALSE(page.isNull());
    const QImage image = page.copy(0, 0, page.width(), 200).convertToFormat(QImage::Format_RGB32);
    KE::test::CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, "drum_groove");
    fs::remove_all(dir);
}
