// songtool record end to end: without any MIDI input port it says so; a
// take that cannot be saved says why; through a JACK server of the test's
// own (skipped without jackd) notes played into it come back in the saved
// take on their beats, and Ctrl-C ends a take early and still saves it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/JackTestServer.h"
#include "tests/tools/RunSongtool.h"

namespace fs = std::filesystem;
using namespace KE::test;

namespace {

class SongtoolRecord : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("songtool-record-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // songtool started with its own empty data folder, its output to files.
    pid_t start(const std::vector<std::string>& args, const std::string& jackServer) {
        const std::vector<std::string> env{"XDG_CONFIG_HOME=" + m_dir.string(), "XDG_DATA_HOME=" + m_dir.string(),
                                           "JACK_DEFAULT_SERVER=" + jackServer};
        return StartCapturing(SongtoolCommand(args, env), (m_dir / "stdout").string(), (m_dir / "stderr").string());
    }
    // Whether it says, in time, that it records.
    bool saysRecording() const {
        return Eventually([&] { return ReadWholeFile(m_dir / "stdout").find("Recording") != std::string::npos; });
    }
    static int wait(pid_t pid) { return WaitBounded(pid); }
    std::string err() const { return ReadWholeFile(m_dir / "stderr"); }

    // The pitch and tick of each note of the take saved at the path.
    static std::vector<std::pair<int, std::int32_t>> savedNotes(const fs::path& take) {
        std::vector<std::pair<int, std::int32_t>> notes;
        ForEachNoteOfMidiFile(take, [&](const KE::CEventNoteOn& on) {
            notes.push_back({on.GetPitch(), on.GetTick()});
        });
        return notes;
    }

    fs::path m_dir;
};

// Through a JACK server of the test's own, with the test's keys on it.
class SongtoolRecordThroughJack : public SongtoolRecord {
protected:
    void SetUp() override {
        SongtoolRecord::SetUp();
        m_server.Start();
        if (!m_server.Skip().empty()) GTEST_SKIP() << m_server.Skip();
        m_jackServer = std::getenv("JACK_DEFAULT_SERVER");
        m_keys = std::make_unique<CJackTestKeys>();
        ASSERT_TRUE(m_keys->IsOpen());
    }
    // The keys leave the server before it stops.
    void TearDown() override {
        m_keys.reset();
        m_server.Stop();
        SongtoolRecord::TearDown();
    }
    // songtool recording the test's keys into the take.
    pid_t record(const fs::path& take, const std::string& seconds) {
        return start({"record", take.string(), "--seconds", seconds, "--port", "ketestkeys:keys"}, m_jackServer);
    }

    CJackTestServer m_server;
    std::string m_jackServer;
    std::unique_ptr<CJackTestKeys> m_keys;
};

TEST_F(SongtoolRecord, WithoutAnInputPortItSaysSo) {
    if (fs::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine's ALSA sequencer may offer ports";
    const int status = wait(
        start({"record", (m_dir / "take.mid").string(), "--seconds", "1"}, "ke-none-" + std::to_string(::getpid())));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err(), "No MIDI input port: connect a MIDI instrument or keyboard.\n");
    EXPECT_FALSE(fs::exists(m_dir / "take.mid"));
}

TEST_F(SongtoolRecordThroughJack, NotesPlayedIntoItComeBackInTheSavedTakeOnTheirBeatsThroughJack) {
    CJackTestKeys& keys = *m_keys;
    const fs::path take = m_dir / "take.mid";
    const fs::path unwritable = m_dir / "no-such-folder" / "take.mid";

    // A take that cannot be written says so, and the status says it failed.
    EXPECT_EQ(wait(record(unwritable, "1")), 1);
    EXPECT_EQ(err().rfind("Cannot save recording (", 0), 0u) << err();

    const pid_t pid = record(take, "5");
    ASSERT_TRUE(saysRecording()) << err();
    // Four quarters at the song's 120 a minute, each held half its beat.
    const int pitches[] = {60, 64, 67, 72};
    // Its connection to the keys may take the server a few cycles more, and
    // a loaded machine's run start longer still: the take lasts 5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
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

TEST_F(SongtoolRecordThroughJack, CtrlCEndsTheTakeEarlyAndStillSavesIt) {
    CJackTestKeys& keys = *m_keys;
    const fs::path take = m_dir / "take.mid";
    const pid_t pid = record(take, "600");
    ASSERT_TRUE(saysRecording()) << err();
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

}  // namespace
