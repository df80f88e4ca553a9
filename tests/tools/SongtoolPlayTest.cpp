// songtool play end to end: without any MIDI port it says so; through a
// JACK server of the test's own (skipped without jackd) every readable MIDI
// file of the test data plays every note-on and note-off, in order, into
// an input the test owns.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/JackTestServer.h"
#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;
using namespace KE::test;

namespace {

using SRun = SSongtoolOutput;

// A note-on (true) or note-off of a pitch.
using SNote = std::pair<bool, int>;

class SongtoolPlay : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-play-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // songtool started with its own empty data folder, its errors to the file.
    pid_t start(const std::vector<std::string>& args, const std::string& jackServer, const fs::path& err) {
        const std::vector<std::string> env{"XDG_CONFIG_HOME=" + m_dir.string(), "XDG_DATA_HOME=" + m_dir.string(), "JACK_DEFAULT_SERVER=" + jackServer};
        return StartCapturing(SongtoolCommand(args, env), "", err.string());
    }
    // Its end; ended when it runs past a minute.
    static SRun wait(pid_t pid, const fs::path& err) {
        SRun r;
        r.status = WaitBounded(pid);
        r.err = ReadWholeFile(err);
        return r;
    }
    SRun run(const std::vector<std::string>& args, const std::string& jackServer) {
        const fs::path err = m_dir / "stderr";
        return wait(start(args, jackServer, err), err);
    }

    // The file's notes as playing them sends them, in groups of equal tick
    // (each group sorted: the order inside one tick is the merge's).
    static bool ExpectedNotes(const fs::path& file, std::vector<std::vector<SNote>>& groups) {
        std::vector<std::tuple<std::int32_t, SNote>> all;
        const bool read = ForEachNoteOfMidiFile(file, [&](const KE::CEventNoteOn& on) {
            all.emplace_back(on.GetTick(), SNote{true, on.GetPitch()});
            all.emplace_back(on.GetNoteOffTime(), SNote{false, on.GetPitch()});
        });
        if (!read) return false;
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        groups.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i == 0 || std::get<0>(all[i]) != std::get<0>(all[i - 1])) groups.emplace_back();
            groups.back().push_back(std::get<1>(all[i]));
        }
        for (auto& g : groups) std::sort(g.begin(), g.end());
        return true;
    }

    fs::path m_dir;
};

TEST_F(SongtoolPlay, WithoutAnOutputPortItSaysSo) {
    const SRun r = run({"play", std::string(KE_TEST_DATA_DIR) + "/format0_channels.mid"},
                       "ke-none-" + std::to_string(::getpid()));
    if (fs::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine's ALSA sequencer may offer ports";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "No MIDI output port: start a software synthesizer such as FluidSynth, or connect a MIDI instrument.\n");
}

TEST_F(SongtoolPlay, EveryNoteOfEveryReadableFileArrivesInOrderThroughJack) {
    CJackTestServer server;
    server.Start();
    if (!server.Skip().empty()) GTEST_SKIP() << server.Skip();
    const std::string jackServer = std::getenv("JACK_DEFAULT_SERVER");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".mid" || ext == ".kar" || ext == ".rmi") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    int played = 0;
    auto owned = std::make_unique<CJackTestClient>();
    CJackTestClient& client = *owned;
    ASSERT_TRUE(client.IsOpen());
    for (const fs::path& file : files) {
        std::vector<std::vector<SNote>> expected;
        if (!ExpectedNotes(file, expected)) continue;
        ++played;
        std::size_t total = 0;
        for (const auto& g : expected) total += g.size();
        // On a busy machine a JACK server now and then loses a message of a
        // run this fast (a cycle it misses loses what it carried): a run
        // that falls short is played again; what arrives must be all, in order.
        std::vector<SNote> received;
        for (int attempt = 0; attempt < 3; ++attempt) {
            client.Clear();
            const fs::path err = m_dir / "stderr";
            // A thousand times as fast: the longest file plays in seconds.
            const SRun r = wait(
                start({"play", file.string(), "--port", "ketest:synth_in", "--tempo", "100000"}, jackServer, err), err);
            ASSERT_EQ(r.status, 0) << file << ": " << r.err;
            // The program leaves once its port has passed everything on.
            for (int i = 0; i < 40; ++i) {
                received.clear();
                for (const auto& m : client.Events()) {
                    if (m.size() < 3) continue;
                    const int kind = m[0] & 0xf0;
                    if (kind == 0x90 || kind == 0x80) received.push_back({kind == 0x90 && m[2] != 0, m[1]});
                }
                if (received.size() >= total) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (received.size() == total) break;
        }
        ASSERT_EQ(received.size(), total) << file;
        std::size_t at = 0;
        for (const auto& group : expected) {
            std::vector<SNote> got(received.begin() + std::ptrdiff_t(at),
                                   received.begin() + std::ptrdiff_t(at + group.size()));
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, group) << file << " at note message " << at;
            at += group.size();
        }
    }
    EXPECT_GE(played, 10);
    owned.reset();
    server.Stop();
}

// A format 0 file of 480 ticks a quarter: notes held long, so that some sound when interrupted.
void WriteHeldNotes(const fs::path& path) {
    std::vector<unsigned char> track;
    auto delta = [&](std::uint32_t d) {
        unsigned char bytes[4];
        int n = 0;
        bytes[n++] = d & 0x7f;
        while (d >>= 7) bytes[n++] = 0x80 | (d & 0x7f);
        while (n) track.push_back(bytes[--n]);
    };
    for (int pitch : {60, 64, 67}) {
        delta(0);
        track.insert(track.end(), {0x90, (unsigned char)pitch, 90});
    }
    delta(480 * 40);  // twenty seconds
    track.insert(track.end(), {0x80, 60, 0});
    for (int pitch : {64, 67}) {
        delta(0);
        track.insert(track.end(), {0x80, (unsigned char)pitch, 0});
    }
    delta(0);
    track.insert(track.end(), {0xff, 0x2f, 0x00});
    std::vector<unsigned char> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'};
    const auto size = std::uint32_t(track.size());
    for (int shift : {24, 16, 8, 0}) file.push_back((unsigned char)(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(SongtoolPlay, InterruptedItLeavesNoNoteSounding) {
    CJackTestServer server;
    server.Start();
    if (!server.Skip().empty()) GTEST_SKIP() << server.Skip();
    const std::string jackServer = std::getenv("JACK_DEFAULT_SERVER");
    {
        CJackTestClient client;
        ASSERT_TRUE(client.IsOpen());
        const fs::path song = m_dir / "held.mid";
        WriteHeldNotes(song);
        const fs::path err = m_dir / "stderr";
        const pid_t pid = start({"play", song.string(), "--port", "ketest:synth_in"}, jackServer, err);
        auto notes = [&] {
            std::vector<SNote> out;
            for (const auto& m : client.Events())
                if (m.size() == 3 && ((m[0] & 0xf0) == 0x90 || (m[0] & 0xf0) == 0x80))
                    out.push_back({(m[0] & 0xf0) == 0x90 && m[2] != 0, m[1]});
            return out;
        };
        ASSERT_TRUE(Eventually([&] { return notes().size() >= 3; }));
        ::kill(pid, SIGINT);
        const SRun r = wait(pid, err);
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_TRUE(Eventually([&] { return notes().size() >= 6; }));
        std::vector<SNote> got = notes();
        EXPECT_EQ(got.size(), 6u);
        std::sort(got.begin(), got.begin() + 3);
        std::sort(got.begin() + 3, got.end());
        EXPECT_EQ(got, (std::vector<SNote>{{true, 60}, {true, 64}, {true, 67}, {false, 60}, {false, 64}, {false, 67}}));
    }
    server.Stop();
}

}  // namespace
