#pragma once
// A JACK server of a test's own (Debian's jackd2 on its dummy driver, under
// a name no other server has, ended by its pid) and a JACK client of the
// test's own: a MIDI input that keeps what arrives and a MIDI output that
// plays a note each cycle while asked to. For tests of MIDI through JACK,
// which skip when jackd is not installed.
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KE::test {

inline const char kJackd[] = "/usr/bin/jackd";
inline const char kFluidSynth[] = "/usr/bin/fluidsynth";

// Starts the program with its output thrown away (and stdin from `input` when given).
inline pid_t Spawn(const std::vector<std::string>& args, int input = -1) {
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
inline bool Eventually(const std::function<bool()>& yes) {
    for (int i = 0; i < 400; ++i) {
        if (yes()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Lets the program end by itself when it is about to, else ends it.
inline void StopProcess(pid_t pid, bool endsByItself = false) {
    if (pid <= 0) return;
    int status = 0;
    if (endsByItself && Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
}

// The server, named in JACK_DEFAULT_SERVER while it runs. Skip() says why
// a test cannot use it (empty when it can).
class CJackTestServer {
public:
    CJackTestServer() = default;
    ~CJackTestServer() { Stop(); }
    CJackTestServer(const CJackTestServer&) = delete;
    CJackTestServer& operator=(const CJackTestServer&) = delete;

    void Start() {
        m_skip.clear();
        if (::access(kJackd, X_OK) != 0) {
            m_skip = "jackd is not installed (Debian package jackd2)";
            return;
        }
        if (::access("/dev/snd/seq", F_OK) == 0) {
            m_skip = "this machine has an ALSA sequencer, which the port system takes before JACK";
            return;
        }
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        // A fresh name per start: a server that is still going down keeps its own.
        static int starts = 0;
        const std::string name = "ke-test-" + std::to_string(::getpid()) + "-" + std::to_string(++starts);
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        // 1024 frames a period: under load smaller periods lose messages in
        // xruns; a loaded machine also answers clients slower than the 500 ms
        // the server waits by default.
        m_jackd = Spawn({kJackd, "-n", name, "-r", "-t", "5000", "-d", "dummy", "-p", "1024"});
        const bool up = Eventually([] {
            jack_status_t status{};
            jack_client_t* probe = jack_client_open("ketest-probe", JackNoStartServer, &status);
            if (probe) jack_client_close(probe);
            return probe != nullptr;
        });
        if (!up) m_skip = "jackd did not start";
    }
    // Also when a test ends early: a server left behind would outlive the tests.
    void Stop() {
        if (m_jackd <= 0) return;
        StopProcess(m_jackd);
        m_jackd = -1;
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
    const std::string& Skip() const { return m_skip; }

private:
    static void quiet(const char*) {}
    pid_t m_jackd = -1;
    std::string m_skip;
};

class CJackTestClient {
public:
    CJackTestClient() {
        jack_status_t status{};
        m_client = jack_client_open("ketest", JackNoStartServer, &status);
        if (!m_client) return;
        m_in = jack_port_register(m_client, "synth_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_client, "keys_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &CJackTestClient::Process, this);
        jack_activate(m_client);
    }
    ~CJackTestClient() {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    CJackTestClient(const CJackTestClient&) = delete;
    CJackTestClient& operator=(const CJackTestClient&) = delete;

    bool IsOpen() const { return m_client != nullptr; }
    // Every byte that arrived at the input, in order.
    std::vector<unsigned char> Received() {
        std::lock_guard lock(m_mutex);
        std::vector<unsigned char> all;
        for (const auto& event : m_events) all.insert(all.end(), event.begin(), event.end());
        return all;
    }
    // The events that arrived, one message (or SysEx chunk) each.
    std::vector<std::vector<unsigned char>> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    std::atomic<bool> playing{false};

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* client = static_cast<CJackTestClient*>(self);
        void* in = jack_port_get_buffer(client->m_in, frames);
        for (jack_nframes_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) != 0) continue;
            // Never blocks the server for long: the test holds the lock only to copy.
            std::lock_guard lock(client->m_mutex);
            client->m_events.emplace_back(event.buffer, event.buffer + event.size);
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
    std::vector<std::vector<unsigned char>> m_events;
};

// A keyboard of the test's own: what Play hands over leaves in the server's next cycle.
class CJackTestKeys {
public:
    CJackTestKeys() {
        jack_status_t status{};
        m_client = jack_client_open("ketestkeys", JackNoStartServer, &status);
        if (!m_client) return;
        m_out = jack_port_register(m_client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &CJackTestKeys::Process, this);
        jack_activate(m_client);
    }
    ~CJackTestKeys() {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    CJackTestKeys(const CJackTestKeys&) = delete;
    CJackTestKeys& operator=(const CJackTestKeys&) = delete;

    bool IsOpen() const { return m_client != nullptr; }
    void Play(std::array<unsigned char, 3> message) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(message);
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* keys = static_cast<CJackTestKeys*>(self);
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

}  // namespace KE::test
