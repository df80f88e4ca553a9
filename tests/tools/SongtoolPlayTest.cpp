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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/JackTestServer.h"

namespace fs = std::filesystem;
using namespace KE::test;

namespace {

struct SRun {
    int status = -1;
    std::string err;
};

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
        std::vector<std::string> all{"/usr/bin/env", "XDG_CONFIG_HOME=" + m_dir.string(),
                                     "JACK_DEFAULT_SERVER=" + jackServer, SONGTOOL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<char*> argv;
            for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // Its end; ended when it runs past a minute.
    static SRun wait(pid_t pid, const fs::path& err) {
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 6000 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        SRun r;
        r.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readText(err);
        return r;
    }
    SRun run(const std::vector<std::string>& args, const std::string& jackServer) {
        const fs::path err = m_dir / "stderr";
        return wait(start(args, jackServer, err), err);
    }

    // The file's notes as playing them sends them, in groups of equal tick
    // (each group sorted: the order inside one tick is the merge's).
    static bool ExpectedNotes(const fs::path& file, std::vector<std::vector<SNote>>& groups) {
        KE::CSong song(nullptr, nullptr, nullptr, 1);
        KE::CMidiImportOptions options;
        options.makeTrackParts = false;
        options.quiet = true;
        if (!KE::LoadMidiFileIntoSong(file.string(), song, options).ok) return false;
        std::vector<std::tuple<std::int32_t, SNote>> all;
        KE::POSITION pos = nullptr;
        KE::CTrackList* tracks = song.GetTrackList();
        for (KE::CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
            if (track->IsConductor() || !track->GetEventStream()) continue;
            for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext()) {
                auto* on = dynamic_cast<KE::CEventNoteOn*>(e);
                if (!on) continue;
                all.emplace_back(on->GetTick(), SNote{true, on->GetPitch()});
                all.emplace_back(on->GetNoteOffTime(), SNote{false, on->GetPitch()});
            }
        }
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
    // A few at once, each into an input of its own: finding the ports takes
    // most of a run.
    constexpr int kAtOnce = 4;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".mid" || ext == ".kar" || ext == ".rmi") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    struct SFile {
        fs::path path;
        std::vector<std::vector<SNote>> expected;
    };
    std::vector<SFile> readable;
    for (const fs::path& file : files) {
        SFile f{file, {}};
        if (ExpectedNotes(file, f.expected)) readable.push_back(std::move(f));
    }
    EXPECT_GE(readable.size(), 10u);
    for (std::size_t first = 0; first < readable.size(); first += kAtOnce) {
        const std::size_t count = std::min<std::size_t>(kAtOnce, readable.size() - first);
        CJackTestClient client(kAtOnce);
        ASSERT_TRUE(client.IsOpen());
        std::vector<pid_t> pids;
        for (std::size_t k = 0; k < count; ++k) {
            const std::string port = k == 0 ? "ketest:synth_in" : "ketest:synth_in_" + std::to_string(k + 1);
            // A thousand times as fast: the longest file plays in seconds.
            pids.push_back(start({"play", readable[first + k].path.string(), "--port", port, "--tempo", "100000"},
                                 jackServer, m_dir / ("stderr" + std::to_string(k))));
        }
        for (std::size_t k = 0; k < count; ++k) {
            const SFile& file = readable[first + k];
            const SRun r = wait(pids[k], m_dir / ("stderr" + std::to_string(k)));
            EXPECT_EQ(r.status, 0) << file.path << ": " << r.err;
            std::size_t total = 0;
            for (const auto& g : file.expected) total += g.size();
            std::vector<SNote> received;
            Eventually([&] {
                received.clear();
                for (const auto& m : client.Events(int(k))) {
                    if (m.size() < 3) continue;
                    const int kind = m[0] & 0xf0;
                    if (kind == 0x90 || kind == 0x80) received.push_back({kind == 0x90 && m[2] != 0, m[1]});
                }
                return received.size() >= total;
            });
            ASSERT_EQ(received.size(), total) << file.path;
            std::size_t at = 0;
            for (const auto& group : file.expected) {
                std::vector<SNote> got(received.begin() + std::ptrdiff_t(at),
                                       received.begin() + std::ptrdiff_t(at + group.size()));
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, group) << file.path << " at note message " << at;
                at += group.size();
            }
        }
    }
    server.Stop();
}

}  // namespace
