// songtool chart end to end: the chord chart printed for MIDI and song files,
// along the play order, and its refusals.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;

namespace songtool_chart_test {

using Output = SSongtoolOutput;

// Each test works in a folder of its own, which is emptied before it starts and removed with
// everything in it afterwards. Songs written by a test and the files of the captured run both go
// there.
class SongtoolChart : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test name keeps
        // the tests of one program apart.
        m_dir = fs::temp_directory_path() / ("songtool-chart-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Output run(const std::vector<std::string>& args) { return RunSongtoolCapturing(args, m_dir); }

    // A song of three measures whose first two repeat, sung in two verses.
    std::string writeRepeatedSong() {
        using namespace KE;
        RegisterEngraveLayer();
        CSong song(nullptr, nullptr, nullptr, 0);
        CConductor* conductor = song.GetConductor();
        const CMeterDef four(4, 4);
        conductor->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 3, FinalBarline::Stays);
        CTrack* voice = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        voice->EnsureMeasureCount(nullptr, 3);
        const auto chord = [&](int m, const char* text) {
            FindOrAddEngraveChordNameAt(conductor, m, CSlice::FromTicks(0), nullptr, 1)->SetText(nullptr, text);
        };
        const auto lyric = [&](int m, LONG tick, const char* text) {
            // One text holds a line for each verse: "Morn-\nEve-" is "Morn-" in verse 1 and "Eve-"
            // in verse 2.
            FindOrAddEngraveLyricAt(voice, m, CSlice::FromTicks(tick), nullptr, 1)->SetText(nullptr, text);
        };
        chord(0, "F");
        lyric(0, 0, "Morn-\nEve-");
        // Tick 960 lies inside measure 0, so the single F there spans two syllables and the chart
        // must leave room above the second.
        lyric(0, 960, "ing\nning");
        chord(1, "C7");
        lyric(1, 0, "comes\ngoes");
        chord(2, "F");
        lyric(2, 0, "home");
        // Measures count from 0, so the marks enclose the first two and the play order is 0, 1, 0,
        // 1, 2. Both marks are set before the branch instructions are compiled.
        conductor->SetRepeatStartAt(0, true, false);
        conductor->SetRepeatEndAt(1, true, false);
        conductor->CompileBranchInstructions(nullptr, true);
        const fs::path path = m_dir / "repeat.ond";
        // EXPECT and not ASSERT, because a fatal googletest assertion can't be used in a function
        // that returns a value.
        EXPECT_TRUE(song.SaveToFile(path.string()));
        return path.string();
    }

    fs::path m_dir;
};

// The expected text fixes the layout: a chord begins in the column of its syllable, so Ebmin
// stands over "the" and the syllables between have blanks above them.
TEST_F(SongtoolChart, ChordsStandOverTheirSyllables) {
    const Output r = run({"chart", std::string(KE_TEST_DATA_DIR) + "/xf.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Named in the song's style, as dump and the pages name them.
    EXPECT_EQ(r.out,
              "C7                 Ebmin\n"
              "Eve- ning falls on the hill-\n");
}

TEST_F(SongtoolChart, ARepeatedSectionComesOncePerPass) {
    const std::string song = writeRepeatedSong();
    Output r = run({"chart", song});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first pass takes verse 1 and the second verse 2. C7 starts at column 10 both times, as
    // "Morn- ing " and "Eve- ning " are each ten characters wide.
    EXPECT_EQ(r.out,
              "F         C7\n"
              "Morn- ing comes\n"
              "F         C7\n"
              "Eve- ning goes\n"
              "F\n"
              "home\n");
    // One verse for every pass; the last measure has no second verse.
    r = run({"chart", "--verse", "2", song});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both passes now sing verse 2. The last measure keeps its chord, over a line without a
    // syllable: "home" from verse 1 must not fill in.
    EXPECT_EQ(r.out,
              "F         C7\n"
              "Eve- ning goes\n"
              "F         C7\n"
              "Eve- ning goes\n"
              "  F\n"
              " \n");
}

TEST_F(SongtoolChart, RefusesBadArguments) {
    const std::string xf = std::string(KE_TEST_DATA_DIR) + "/xf.mid";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c : {Case{{"chart", xf, "--verse", "0"}, "--verse needs a whole number from 1 to 99"},
                          Case{{"chart", xf, "--verse"}, "--verse needs a whole number from 1 to 99"},
                          Case{{"chart", xf, "--verse", "x"}, "--verse needs a whole number from 1 to 99"},
                          Case{{"chart", (m_dir / "missing.mid").string()}, "missing.mid"},
                          Case{{"chart"}, "usage: songtool"}, Case{{"dump", xf, "--verse", "1"}, "usage: songtool"}}) {
        const Output r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args.size();
        EXPECT_EQ(r.out, "");
        // Only a part of the message is compared, since the text about a missing file may also
        // hold its folder, which differs from run to run.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Help that was asked for goes to standard output, while the usage text of a refusal goes to
    // the errors.
    EXPECT_NE(run({"--help"}).out.find("songtool chart FILE [--verse N]"), std::string::npos);
}

}  // namespace songtool_chart_test
