// songtool record end to end: without any MIDI input port it says so; a
// take that cannot be saved says why; through a JACK server of the test's
// own (skipped without jackd) notes played into it come back in the saved
// take on their beats, and Ctrl-C ends a take early and still saves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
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

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A keyboard of the test's own: what Play hands over leaves in the server's next cycle.
class CJackKeys {
public:
    CJackKeys() {
        jack_status_t status{};
        m_client = jack_client_open("ketestkeys", JackNoStartServer, &status);
        if (!m_client) return;
        m_out = jack_port_register(m_client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &CJackKeys::Process, this);
        jack_activate(m_client);
    }
    ~CJackKeys() {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    CJackKeys(const CJackKeys&) = delete;
    CJackKeys& operator=(const CJackKeys&) = delete;

    bool IsOpen() const { return m_client != nullptr; }
    void Play(std::array<unsigned char, 3> message) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(message);
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* keys = static_cast<CJackKeys*>(self);
        void* out = jack_port_get_buffer(keys->m_out, frames);
        jack_midi_clear_buffer(out);
        std::lock_guard lock(keys->m_mutex);
        for (const auto& m : keys->m_pending) jack_midi_event_write(out, 0, m.data(), m.size());
        keys->m_pending.clear();
        return 0;
    }
    jack_client_t* m_client = nullptr;
    jack_port_t* m_out = nullptr;
    std::mutex m_mutex;
    std::vector<std::array<unsigned char, 3>> m_pending;
};

class SongtoolRecord : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-record-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // songtool started with its own empty data folder, its output to files.
    pid_t start(const std::vector<std::string>& args, const std::string& jackServer) {
        std::vector<std::string> all{"/usr/bin/env", "XDG_CONFIG_HOME=" + m_dir.string(),
                                     "JACK_DEFAULT_SERVER=" + jackServer, SONGTOOL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        const std::string out = (m_dir / "stdout").string(), err = (m_dir / "stderr").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<char*> argv;
            for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // Its exit status; ended when it runs past a minute.
    static int wait(pid_t pid) {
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
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return readText(m_dir / "stderr"); }

    // The pitch and tick of each note of the take saved at the path.
    static std::vector<std::pair<int, std::int32_t>> savedNotes(const fs::path& take) {
        std::vector<std::pair<int, std::int32_t>> notes;
        KE::CSong song(nullptr, nullptr, nullptr, 1);
        KE::CMidiImportOptions options;
        options.makeTrackParts = false;
        options.quiet = true;
        if (!KE::LoadMidiFileIntoSong(take.string(), song, options).ok) return notes;
        KE::POSITION pos = nullptr;
        KE::CTrackList* tracks = song.GetTrackList();
        for (KE::CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
            if (track->IsConductor() || !track->GetEventStream()) continue;
            for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
                if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.push_back({on->GetPitch(), on->GetTick()});
        }
        return notes;
    }

    fs::path m_dir;
};

TEST_F(SongtoolRecord, WithoutAnInputPortItSaysSo) {
    if (fs::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine's ALSA sequencer may offer ports";
    const int status = wait(
        start({"record", (m_dir / "take.mid").string(), "--seconds", "1"}, "ke-none-" + std::to_string(::getpid())));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err(), "No MIDI input port: connect a MIDI instrument or keyboard.\n");
    EXPECT_FALSE(fs::exists(m_dir / "take.mid"));
}

TEST_F(SongtoolRecord, NotesPlayedIntoItComeBackInTheSavedTakeOnTheirBeatsThroughJack) {
    CJackTestServer server;
    server.Start();
    if (!server.Skip().empty()) GTEST_SKIP() << server.Skip();
    const std::string jackServer = std::getenv("JACK_DEFAULT_SERVER");
    {
        CJackKeys keys;
        ASSERT_TRUE(keys.IsOpen());
        const fs::path take = m_dir / "take.mid";
        const fs::path unwritable = m_dir / "no-such-folder" / "take.mid";

        // A take that cannot be written says so, and the status says it failed.
        EXPECT_EQ(
            wait(start({"record", unwritable.string(), "--seconds", "1", "--port", "ketestkeys:keys"}, jackServer)), 1);
        EXPECT_EQ(err().rfind("Cannot save recording (", 0), 0u) << err();

        const pid_t pid = start({"record", take.string(), "--seconds", "5", "--port", "ketestkeys:keys"}, jackServer);
        ASSERT_TRUE(Eventually([&] { return readText(m_dir / "stdout").find("Recording") != std::string::npos; }))
            << err();
        // Four quarters at the song's 120 a minute, each held half its beat.
        const int pitches[] = {60, 64, 67, 72};
        // Its connection to the keys may take the server a few cycles more.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const auto first = std::chrono::steady_clock::now();
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_until(first + std::chrono::milliseconds(500 * i));
            keys.Play({0x90, (unsigned char)pitches[i], 100});
            std::this_thread::sleep_until(first + std::chrono::milliseconds(500 * i + 250));
            keys.Play({0x80, (unsigned char)pitches[i], 0});
        }
        ASSERT_EQ(wait(pid), 0) << err();

        const std::vector<std::pair<int, std::int32_t>> notes = savedNotes(take);
        ASSERT_EQ(notes.size(), 4u) << err();
        // The take starts when the program is ready, not with the first key:
        // each note lies on its beat from the first, within a sixteenth.
        const std::int32_t quarter = 480;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(notes[std::size_t(i)].first, pitches[i]);
            EXPECT_NEAR(notes[std::size_t(i)].second - notes[0].second, i * quarter, quarter / 4);
        }
    }
    server.Stop();
}

TEST_F(SongtoolRecord, CtrlCEndsTheTakeEarlyAndStillSavesIt) {
    CJackTestServer server;
    server.Start();
    if (!server.Skip().empty()) GTEST_SKIP() << server.Skip();
    const std::string jackServer = std::getenv("JACK_DEFAULT_SERVER");
    {
        CJackKeys keys;
        ASSERT_TRUE(keys.IsOpen());
        const fs::path take = m_dir / "take.mid";
        const pid_t pid = start({"record", take.string(), "--seconds", "600", "--port", "ketestkeys:keys"}, jackServer);
        ASSERT_TRUE(Eventually([&] { return readText(m_dir / "stdout").find("Recording") != std::string::npos; }))
            << err();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        keys.Play({0x90, 62, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        keys.Play({0x80, 62, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ::kill(pid, SIGINT);
        ASSERT_EQ(wait(pid), 0) << err();
        const std::vector<std::pair<int, std::int32_t>> notes = savedNotes(take);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].first, 62);
    }
    server.Stop();
}

}  // namespace
