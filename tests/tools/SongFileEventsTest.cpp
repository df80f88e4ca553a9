// What a MIDI file holds and the song keeps survives a song file: a file
// converted to MIDI directly and one converted to a song file (.ond, with its
// transcription) and from there to MIDI hold the same events of each kind.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunSongtool.h"
#include "tests/smf/SmfTestSupport.h"

namespace fs = std::filesystem;

namespace songfile_events {

constexpr std::uint32_t kEventsBar = 1920;

// Two tracks of quarter notes over four 4/4 measures, with the case's events
// added to the first track, or to the conductor.
smf::Bytes fileWith(const std::vector<smf::Ev>& trackEvents, const std::vector<smf::Ev>& conductorEvents) {
    std::vector<smf::Ev> conductor = {{0, smf::tempo(500000)}, {0, smf::meter(4, 2)}};
    conductor.insert(conductor.end(), conductorEvents.begin(), conductorEvents.end());
    std::vector<smf::Ev> upper = {{0, smf::meta(3, "Upper")}, {0, smf::prog(0, 73)}};
    std::vector<smf::Ev> lower = {{0, smf::meta(3, "Lower")}, {0, smf::prog(1, 42)}};
    upper.insert(upper.end(), trackEvents.begin(), trackEvents.end());
    for (std::uint32_t beat = 0; beat < 16; ++beat) {
        upper.push_back({beat * 480, smf::on(0, 72 + int(beat % 4))});
        upper.push_back({beat * 480 + 460, smf::off(0, 72 + int(beat % 4))});
        lower.push_back({beat * 480, smf::on(1, 48 + int(beat % 3))});
        lower.push_back({beat * 480 + 460, smf::off(1, 48 + int(beat % 3))});
    }
    const auto byTick = [](std::vector<smf::Ev>& v) {
        std::stable_sort(v.begin(), v.end(), [](const smf::Ev& a, const smf::Ev& b) { return a.tick < b.tick; });
    };
    byTick(conductor);
    byTick(upper);
    byTick(lower);
    return smf::cat({smf::header(1, 3, 480), smf::track(conductor), smf::track(upper), smf::track(lower)});
}

// The lines of the kind in every track (and the conductor), by tick. A
// sound change is written just before the note it sounds for: ticks are
// compared to the nearest ten.
std::vector<std::string> linesOfKind(const KE::CSong& song, const std::string& kind) {
    std::vector<std::string> out;
    std::vector<KE::CTrack*> tracks = smf::tracksOf(song);
    tracks.insert(tracks.begin(), song.GetConductor());
    for (const KE::CTrack* t : tracks)
        for (const std::string& line : smf::linesOf(*t, kind)) {
            const size_t space = line.find(' ');
            const long tick = (std::stol(line.substr(0, space)) + 5) / 10 * 10;
            out.push_back(t->GetName() + ": " + std::to_string(tick) + line.substr(space));
        }
    std::sort(out.begin(), out.end());
    return out;
}

class SongFileEvents : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songfile-events-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(SongFileEvents, EveryKeptEventSurvivesASongFile) {
    const std::uint32_t m3 = 2 * kEventsBar;
    const struct {
        const char* what;
        std::vector<smf::Ev> track, conductor;
        const char* kind;  // as the test support names the events
    } cases[] = {
        {"program change mid-track", {{m3, smf::prog(0, 40)}}, {}, "sound"},
        {"bank and program mid-track", {{m3, smf::cc(0, 0, 1)}, {m3, smf::prog(0, 40)}}, {}, "sound"},
        {"volume and pan", {{kEventsBar, smf::cc(0, 7, 90)}, {m3, smf::cc(0, 10, 20)}}, {}, "CEventControlChange"},
        {"sustain pedal", {{kEventsBar, smf::cc(0, 64, 127)}, {m3, smf::cc(0, 64, 0)}}, {}, "CEventControlChange"},
        {"pitch bend", {{kEventsBar + 240, {0xE0, 0x00, 0x50}}, {m3, {0xE0, 0x00, 0x40}}}, {}, "CEventPitchBend"},
        {"sysex", {{m3, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}}, {}, "sysex"},
        {"lyric", {{m3, smf::meta(5, "la")}}, {}, "lyric"},
        {"text (read as a lyric)", {{m3, smf::meta(1, "soft")}}, {}, "lyric"},
        {"tempo change", {}, {{m3, smf::tempo(400000)}}, "tempo"},
        {"key change", {}, {{0, smf::key(1)}, {m3, smf::key(-2)}}, "key"},
    };
    for (const auto& c : cases) {
        const fs::path source = m_dir / "in.mid", direct = m_dir / "direct.mid", song = m_dir / "in.ond",
                       via = m_dir / "via.mid";
        const smf::Bytes bytes = fileWith(c.track, c.conductor);
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        ASSERT_EQ(RunSongtool({"convert", source.string(), direct.string()}), 0) << c.what;
        ASSERT_EQ(RunSongtool({"convert", source.string(), song.string()}), 0) << c.what;
        ASSERT_EQ(RunSongtool({"convert", song.string(), via.string()}), 0) << c.what;
        const auto first = smf::load(smf::readFile(direct.string()));
        const auto second = smf::load(smf::readFile(via.string()));
        ASSERT_TRUE(first && second) << c.what;
        const std::vector<std::string> expected = linesOfKind(*first, c.kind);
        EXPECT_FALSE(expected.empty()) << c.what;
        EXPECT_EQ(linesOfKind(*second, c.kind), expected) << c.what;
    }
}

}  // namespace songfile_events
