// MIDI ports of a real JACK server (Debian's jackd2 on its dummy driver,
// started here) through the RtMidi port system, and a FluidSynth on it
// found at start. Skipped when jackd or fluidsynth is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/RtMidiPortSystem.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace KE {
namespace {

const char kJackd[] = "/usr/bin/jackd";
const char kFluidSynth[] = "/usr/bin/fluidsynth";

void quiet(const char*) {}

// Starts the program with its output thrown away (and stdin from `input` when given).
pid_t spawn(const std::vector<std::string>& args, int input = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(input >= 0 ? input : null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Asks again, a bounded number of times, until the answer is yes.
bool eventually(const std::function<bool()>& yes) {
    for (int i = 0; i < 400; ++i) {
        if (yes()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Lets the program end by itself when it is about to, else ends it.
void stop(pid_t pid, bool endsByItself = false) {
    if (pid <= 0) return;
    int status = 0;
    if (endsByItself && eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
}

// A JACK client of the test's own: a MIDI input that counts what arrives and
// a MIDI output that plays a note each cycle while asked to.
class CTestClient {
public:
    CTestClient() {
        jack_status_t status{};
        m_client = jack_client_open("ketest", JackNoStartServer, &status);
        if (!m_client) return;
        m_in = jack_port_register(m_client, "synth_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_client, "keys_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &CTestClient::Process, this);
        jack_activate(m_client);
    }
    ~CTestClient() {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    bool IsOpen() const { return m_client != nullptr; }
    std::vector<unsigned char> Received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::atomic<bool> playing{false};

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* client = static_cast<CTestClient*>(self);
        void* in = jack_port_get_buffer(client->m_in, frames);
        for (jack_nframes_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) != 0) continue;
            // Never blocks the server for long: the test holds the lock only to copy.
            std::lock_guard lock(client->m_mutex);
            client->m_received.insert(client->m_received.end(), event.buffer, event.buffer + event.size);
        }
        void* out = jack_port_get_buffer(client->m_out, frames);
        jack_midi_clear_buffer(out);
        const unsigned char note[3] = {0x90, 61, 90};
        if (client->playing) jack_midi_event_write(out, 0, note, 3);
        return 0;
    }
    jack_client_t* m_client = nullptr;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_out = nullptr;
    std::mutex m_mutex;
    std::vector<unsigned char> m_received;
};

class JackPorts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_skip.clear();
        if (::access(kJackd, X_OK) != 0) {
            s_skip = "jackd is not installed (Debian package jackd2)";
            return;
        }
        if (::access("/dev/snd/seq", F_OK) == 0) {
            s_skip = "this machine has an ALSA sequencer, which the port system takes before JACK";
            return;
        }
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        const std::string name = "ke-test-" + std::to_string(::getpid());
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        s_jackd = spawn({kJackd, "-n", name, "-r", "-d", "dummy", "-p", "1024"});
        const bool up = eventually([] {
            jack_status_t status{};
            jack_client_t* probe = jack_client_open("ketest-probe", JackNoStartServer, &status);
            if (probe) jack_client_close(probe);
            return probe != nullptr;
        });
        if (!up) s_skip = "jackd did not start";
    }
    static void TearDownTestSuite() {
        stop(s_jackd);
        s_jackd = -1;
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
    void SetUp() override {
        if (!s_skip.empty()) GTEST_SKIP() << s_skip;
    }

    static bool Lists(const std::vector<SMidiPortInfo>& ports, const std::string& name, EMidiPortKind kind) {
        return std::any_of(ports.begin(), ports.end(),
                           [&](const SMidiPortInfo& p) { return p.name == name && p.kind == kind; });
    }

    static inline pid_t s_jackd = -1;
    static inline std::string s_skip;
};

TEST_F(JackPorts, PortsAreListedAndOpenedByName) {
    CTestClient client;
    ASSERT_TRUE(client.IsOpen());
    CRtMidiPortSystem ports;
    EXPECT_EQ(ports.GetApiName(), "JACK");
    EXPECT_TRUE(Lists(ports.GetOutputPorts(), "ketest:synth_in", EMidiPortKind::softwareSynth));
    EXPECT_TRUE(Lists(ports.GetInputPorts(), "ketest:keys_out", EMidiPortKind::softwareSynth));

    std::unique_ptr<CMidiOutPort> out = ports.OpenOutput("ketest:synth_in");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(eventually([&] {
        out->Send(0x90, 60, 100);
        return client.Received().size() >= 3;
    }));
    const std::vector<unsigned char> received = client.Received();
    EXPECT_EQ(std::vector<unsigned char>(received.begin(), received.begin() + 3),
              (std::vector<unsigned char>{0x90, 60, 100}));

    std::mutex mutex;
    std::vector<unsigned char> heard;
    std::unique_ptr<CMidiInPort> in = ports.OpenInput("ketest:keys_out",
                                                      [&](const unsigned char* bytes, std::size_t count) {
                                                          std::lock_guard lock(mutex);
                                                          if (heard.empty()) heard.assign(bytes, bytes + count);
                                                      });
    client.playing = true;
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !heard.empty();
    }));
    client.playing = false;
    in.reset();
    EXPECT_EQ(heard, (std::vector<unsigned char>{0x90, 61, 90}));

    // The program's own ports are not offered back to it.
    in = ports.OpenInput("ketest:keys_out", {});
    for (const SMidiPortInfo& port : ports.GetOutputPorts()) EXPECT_EQ(port.name.rfind("Ondrel", 0), std::string::npos);
    EXPECT_THROW(ports.OpenOutput("ketest:no_such_port"), CMidiPortError);
}

TEST_F(JackPorts, ARunningFluidSynthBecomesTheDefaultSoftwareSynthesizer) {
    if (::access(kFluidSynth, X_OK) != 0) GTEST_SKIP() << "fluidsynth is not installed (Debian package fluidsynth)";
    // Without a sound font it starts in a fraction of the time, and the
    // set-up never sees the sounds.
    const std::vector<std::string> args{
        kFluidSynth, "-a", "jack", "-m", "jack", "-r", "48000", "-o", "synth.default-soundfont=/nonexistent/none.sf2"};
    // Its shell reads the pipe, so it runs until told to quit.
    int shell[2];
    ASSERT_EQ(::pipe(shell), 0);
    const pid_t fluidsynth = spawn(args, shell[0]);
    ::close(shell[0]);

    CRtMidiPortSystem ports;
    std::string synthPort;
    EXPECT_TRUE(eventually([&] {
        for (const SMidiPortInfo& port : ports.GetOutputPorts())
            if (port.name.rfind("fluidsynth", 0) == 0 && port.name.find(":midi_00") != std::string::npos)
                synthPort = port.name;
        return !synthPort.empty();
    })) << "FluidSynth's MIDI port did not appear";

    if (!synthPort.empty()) {
        auto manager = CMidiDeviceConfigManager::CreateEmpty();
        manager->SetPortSystem(&ports);
        CMidiDeviceConfig* config = manager->ChooseAtStart();
        ASSERT_NE(config, nullptr);
        CWindowsMidiPort* port = manager->FindPort(synthPort);
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(port->IsExternal());
        CMidiDevice* device = port->GetInternalDevice(*manager);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->IsExternal());
        EXPECT_NE(device->FindBankByNamePrefix("General MIDI"), nullptr);
        EXPECT_TRUE(device->IsDrumChannel(9));
        EXPECT_EQ(config->GetDefaultOutputDevice(), device);
        EXPECT_NE(device->GetOutputPort(), nullptr);
        config->CloseAllPorts();
    }
    // Told by its shell, it leaves the server cleanly.
    EXPECT_EQ(::write(shell[1], "quit\n", 5), 5);
    ::close(shell[1]);
    stop(fluidsynth, true);
}

}  // namespace
}  // namespace KE
