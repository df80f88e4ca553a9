#include "platform/midi/RtMidiPortSystem.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <regex>
#include <set>

#include "platform/midi/AlsaPortWatch.h"
#include "platform/midi/KnownMidiPorts.h"

namespace KE {

namespace {

constexpr const char* kClientName = "Ondrel";

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

// The libraries' messages go to standard error by default; a missing
// sequencer or server is an ordinary state here, said by the caller.
void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(quietAlsa);
        jack_set_error_function(quietJack);
        jack_set_info_function(quietJack);
    });
}

bool alsaSequencerThere() {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
    snd_seq_close(seq);
    return true;
}

bool jackServerThere() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("OndrelProbe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

// RtMidi reports failures through the callback once one is set; they are
// collected here and thrown by the caller.
struct SRtError {
    std::string text;
    static void Record(RtMidiError::Type type, const std::string& text, void* self) {
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
        static_cast<SRtError*>(self)->text = text;
    }
};

bool isBusy(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("busy") != std::string::npos;
}

std::string clientOf(const std::string& systemName) { return systemName.substr(0, systemName.find(':')); }

bool isOwnPort(const std::string& systemName) {
    const std::string client = clientOf(systemName);
    return client == kClientName || client.rfind(std::string(kClientName) + "-", 0) == 0;
}

// The name the set-up keeps for a listed port; empty for ports never offered.
std::string keptName(const std::string& systemName) {
    if (isOwnPort(systemName) || CRtMidiPortSystem::IsMidiThrough(systemName)) return {};
    return CRtMidiPortSystem::StablePortName(systemName);
}

// ALSA port types: hardware ports lead outside; synthesizers run inside.
EMidiPortKind alsaPortKind(const std::string& systemName) {
    static const std::regex address(R"( (\d+):(\d+)$)");
    std::smatch m;
    if (!std::regex_search(systemName, m, address)) return EMidiPortKind::external;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return EMidiPortKind::external;
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    EMidiPortKind kind = EMidiPortKind::external;
    if (snd_seq_get_any_port_info(seq, std::stoi(m[1]), std::stoi(m[2]), info) >= 0) {
        const unsigned type = snd_seq_port_info_get_type(info);
        const unsigned inside = SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_SOFTWARE |
                                SND_SEQ_PORT_TYPE_SAMPLE | SND_SEQ_PORT_TYPE_DIRECT_SAMPLE;
        const unsigned outside = SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT;
        if ((type & inside) && !(type & outside)) kind = EMidiPortKind::softwareSynth;
    }
    snd_seq_close(seq);
    return kind;
}

template <class T>
std::unique_ptr<T> newClient(RtMidi::Api api, SRtError& error) {
    try {
        auto client = std::make_unique<T>(api, kClientName);
        client->setErrorCallback(&SRtError::Record, &error);
        return client;
    } catch (const RtMidiError& e) {
        throw CMidiPortError("MIDI is not available: " + e.getMessage());
    }
}

RtMidi::Api rtApi(bool jack) { return jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

struct SListed {
    SMidiPortInfo info;
    unsigned index = 0;
};

// The ports of the client RtMidi lists, with their indexes for opening.
std::vector<SListed> listPorts(RtMidi& client, bool jack, SRtError& error) {
    std::vector<SListed> ports;
    const unsigned count = client.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = client.getPortName(i);
        if (name.empty() || isOwnPort(name)) continue;
        if (CRtMidiPortSystem::IsMidiThrough(name)) continue;
        const EMidiPortKind kind = jack ? CRtMidiPortSystem::JackPortKind(name) : alsaPortKind(name);
        ports.push_back({{CRtMidiPortSystem::StablePortName(name), kind}, i});
    }
    if (!error.text.empty()) throw CMidiPortError("MIDI ports cannot be listed: " + error.text);
    return ports;
}

class CRtMidiOutPort : public CMidiOutPort {
public:
    CRtMidiOutPort(std::unique_ptr<RtMidiOut> out, std::unique_ptr<SRtError> error, std::string name)
        : m_out(std::move(out)), m_error(std::move(error)), m_name(std::move(name)) {}
    ~CRtMidiOutPort() override { m_out->closePort(); }
    const std::string& GetName() const override { return m_name; }
    void Send(const unsigned char* bytes, std::size_t count) override {
        // RtMidi's port is not safe to share: the timer, input echo and
        // audition may send at once.
        std::lock_guard lock(m_sendLock);
        m_error->text.clear();
        m_out->sendMessage(bytes, count);
        if (!m_error->text.empty()) throw CMidiPortError(m_name + ": " + m_error->text);
    }

private:
    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<SRtError> m_error;
    std::string m_name;
    std::mutex m_sendLock;
};

class CRtMidiInPort : public CMidiInPort {
public:
    CRtMidiInPort(std::unique_ptr<RtMidiIn> in, std::unique_ptr<SRtError> error, std::string name,
                  MidiInCallback callback)
        : m_in(std::move(in)), m_error(std::move(error)), m_name(std::move(name)), m_callback(std::move(callback)) {
        m_in->setCallback(&CRtMidiInPort::Arrived, this);
        m_in->ignoreTypes(false, true, true);
    }
    ~CRtMidiInPort() override {
        m_in->cancelCallback();
        m_in->closePort();
    }
    const std::string& GetName() const override { return m_name; }

private:
    static void Arrived(double, std::vector<unsigned char>* message, void* self) {
        auto* port = static_cast<CRtMidiInPort*>(self);
        if (message && !message->empty() && port->m_callback) port->m_callback(message->data(), message->size());
    }
    std::unique_ptr<RtMidiIn> m_in;
    std::unique_ptr<SRtError> m_error;
    std::string m_name;
    MidiInCallback m_callback;
};

// Opens the listed port of that stable name on the client. The error says
// why only: the set-up names the port in its message.
template <class T>
void openByName(T& client, bool jack, SRtError& error, const std::string& name) {
    for (const SListed& port : listPorts(client, jack, error)) {
        if (port.info.name != name) continue;
        client.openPort(port.index, kClientName);
        if (!error.text.empty()) throw CMidiPortError(error.text, isBusy(error.text));
        return;
    }
    throw CMidiPortError("no such port");
}

}  // namespace

// JACK calls back on its own thread: the callbacks only raise flags, and the
// main thread lists the ports when it next asks.
struct CRtMidiPortSystem::SJackWatch {
    jack_client_t* client = nullptr;
    std::atomic<bool> changed{false};
    std::atomic<bool> shutDown{false};
    CKnownMidiPorts known;

    ~SJackWatch() {
        if (client) jack_client_close(client);
    }
    // A client's end need not announce its ports' end, so both are heard.
    static void ClientRegistered(const char*, int, void* self) { static_cast<SJackWatch*>(self)->changed = true; }
    static void Registered(jack_port_id_t, int, void* self) { static_cast<SJackWatch*>(self)->changed = true; }
    static void ShutDown(void* self) { static_cast<SJackWatch*>(self)->shutDown = true; }
    // The MIDI inputs of other programs, by the names the set-up keeps.
    std::set<std::string> List() const {
        std::set<std::string> names;
        const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        for (const char** p = ports; p && *p; ++p)
            if (std::string kept = keptName(*p); !kept.empty()) names.insert(std::move(kept));
        if (ports) jack_free(ports);
        return names;
    }
};

CRtMidiPortSystem::CRtMidiPortSystem() = default;

CRtMidiPortSystem::~CRtMidiPortSystem() = default;

void CRtMidiPortSystem::watchJack() {
    if (m_watch || m_api != EApi::jack) return;
    auto watch = std::make_unique<SJackWatch>();
    jack_status_t status{};
    watch->client = jack_client_open((std::string(kClientName) + "-watch").c_str(), JackNoStartServer, &status);
    if (!watch->client) return;
    jack_on_shutdown(watch->client, &SJackWatch::ShutDown, watch.get());
    if (jack_set_port_registration_callback(watch->client, &SJackWatch::Registered, watch.get()) != 0 ||
        jack_set_client_registration_callback(watch->client, &SJackWatch::ClientRegistered, watch.get()) != 0 ||
        jack_activate(watch->client) != 0)
        return;
    watch->known = CKnownMidiPorts(watch->List());
    m_watch = std::move(watch);
}

void CRtMidiPortSystem::watchAlsa() {
    if (m_alsaWatchTried || m_api != EApi::alsa) return;
    // Tried once: a sequencer that is there but refuses a client stays so.
    m_alsaWatchTried = true;
    m_alsaWatch = CAlsaPortWatch::Open(std::string(kClientName) + "-watch", &keptName);
}

std::vector<SMidiPortChange> CRtMidiPortSystem::TakePortChanges() {
    // Never decides the system here: an idle turn must not probe for a server.
    watchAlsa();
    if (m_alsaWatch) return m_alsaWatch->TakeChanges();
    watchJack();
    if (!m_watch) return {};
    if (m_watch->shutDown) {
        m_watch.reset();
        // The next listing looks for a server again.
        m_api = EApi::undecided;
        return {{EMidiPortChange::serverGone, {}}};
    }
    if (!m_watch->changed.exchange(false)) return {};
    return m_watch->known.Update(m_watch->List());
}

std::string CRtMidiPortSystem::StablePortName(const std::string& systemName) {
    static const std::regex address(R"(\s+\d+:\d+$)");
    // "(12345)", "(12345:0)", and the ALSA client number a2j writes as "[20]".
    static const std::regex numbers(R"(\s*(\(\d+(:\d+)?\)|\[\d+\]))");
    return std::regex_replace(std::regex_replace(systemName, address, ""), numbers, "");
}

bool CRtMidiPortSystem::IsMidiThrough(const std::string& systemName) {
    const std::string client = clientOf(systemName);
    if (client == "Midi Through") return true;
    // ALSA's through port as the a2j bridge shows it under JACK.
    return client == "a2j" && systemName.size() > client.size() &&
           systemName.compare(client.size() + 1, 12, "Midi Through") == 0;
}

EMidiPortKind CRtMidiPortSystem::JackPortKind(const std::string& systemName) {
    const std::string client = clientOf(systemName);
    return client == "system" || client == "a2j" ? EMidiPortKind::external : EMidiPortKind::softwareSynth;
}

CRtMidiPortSystem::EApi CRtMidiPortSystem::chooseApi() {
    if (m_api != EApi::undecided && m_api != EApi::none) return m_api;
    quietLibraries();
    // RtMidi's own choice gives up when ALSA has no sequencer instead of trying JACK.
    if (alsaSequencerThere())
        m_api = EApi::alsa;
    else if (jackServerThere())
        m_api = EApi::jack;
    else
        m_api = EApi::none;
    return m_api;
}

std::string CRtMidiPortSystem::GetApiName() {
    switch (chooseApi()) {
    case EApi::alsa:
        return "ALSA";
    case EApi::jack:
        return "JACK";
    default:
        return "";
    }
}

std::vector<std::string> CRtMidiPortSystem::GetOutputPortNames() {
    std::vector<std::string> names;
    for (SMidiPortInfo& port : GetOutputPorts()) names.push_back(std::move(port.name));
    return names;
}

std::vector<SMidiPortInfo> CRtMidiPortSystem::GetOutputPorts() {
    const EApi api = chooseApi();
    if (api == EApi::none) return {};
    SRtError error;
    auto client = newClient<RtMidiOut>(rtApi(api == EApi::jack), error);
    std::vector<SMidiPortInfo> ports;
    for (SListed& port : listPorts(*client, api == EApi::jack, error)) ports.push_back(std::move(port.info));
    return ports;
}

std::vector<SMidiPortInfo> CRtMidiPortSystem::GetInputPorts() {
    const EApi api = chooseApi();
    if (api == EApi::none) return {};
    SRtError error;
    auto client = newClient<RtMidiIn>(rtApi(api == EApi::jack), error);
    std::vector<SMidiPortInfo> ports;
    for (SListed& port : listPorts(*client, api == EApi::jack, error)) ports.push_back(std::move(port.info));
    return ports;
}

std::unique_ptr<CMidiOutPort> CRtMidiPortSystem::OpenOutput(const std::string& name) {
    const EApi api = chooseApi();
    if (api == EApi::none) throw CMidiPortError("no MIDI system (neither an ALSA sequencer nor a JACK server)");
    auto error = std::make_unique<SRtError>();
    auto out = newClient<RtMidiOut>(rtApi(api == EApi::jack), *error);
    openByName(*out, api == EApi::jack, *error, name);
    // Watched from the first output on, so that its loss is known.
    watchAlsa();
    watchJack();
    return std::make_unique<CRtMidiOutPort>(std::move(out), std::move(error), name);
}

std::unique_ptr<CMidiInPort> CRtMidiPortSystem::OpenInput(const std::string& name, MidiInCallback callback) {
    const EApi api = chooseApi();
    if (api == EApi::none) throw CMidiPortError("no MIDI system (neither an ALSA sequencer nor a JACK server)");
    auto error = std::make_unique<SRtError>();
    auto in = newClient<RtMidiIn>(rtApi(api == EApi::jack), *error);
    openByName(*in, api == EApi::jack, *error, name);
    return std::make_unique<CRtMidiInPort>(std::move(in), std::move(error), name, std::move(callback));
}

}  // namespace KE
