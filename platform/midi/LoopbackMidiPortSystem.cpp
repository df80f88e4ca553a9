/*
 * Simulates MIDI ports in memory, with everything kept in one state block that the system and the
 * ports it opens share under a single mutex. A name must be listed before it can be opened; the
 * port object then looks the listing up again on each send, and Feed does so on each call, so
 * removing a name silences ports that are already open. Adding and removing outputs queues changes
 * until TakePortChanges collects them. Destroying a port object is what closes it.
 */
#include "platform/midi/LoopbackMidiPortSystem.h"

#include <algorithm>
#include <utility>

namespace KE {

struct CLoopbackMidiPortSystem::SState {
    struct SFailure {
        std::string reason;
        bool busy = false;
    };
    struct SInput {
        std::string name;
        MidiInCallback callback;
    };
    mutable std::mutex mutex;
    std::vector<SMidiPortInfo> outputs;
    std::vector<SMidiPortInfo> inputs;
    // Keyed by name alone, so one entry blocks both an output and an input of that name.
    std::map<std::string, SFailure> failures;
    bool failListing = false;
    std::map<std::string, std::vector<Message>> sent;
    // Only ever raised, while openNow falls again in the port destructors; an input and an output
    // of the same name share both counts.
    std::map<std::string, int> openCount;
    std::map<std::string, int> openNow;
    // Keyed by an id and not by name, so that two open inputs of one name stay apart.
    std::map<int, SInput> openInputs;
    int nextInput = 0;
    CLoopbackMidiPortSystem::SentHook sentHook;
    std::vector<SMidiPortChange> changes;
    // Outputs that vanished and have not been added again. AddOutput reports back only for these,
    // so a port's first appearance is no change.
    std::set<std::string> removedOutputs;

    // The caller holds the mutex, as for addPort and removePort below.
    static bool listed(const std::vector<SMidiPortInfo>& ports, const std::string& name) {
        return std::any_of(ports.begin(), ports.end(), [&](const SMidiPortInfo& p) { return p.name == name; });
    }
};

namespace {

using SState = CLoopbackMidiPortSystem::SState;

class CLoopbackOutPort : public CMidiOutPort {
public:
    CLoopbackOutPort(std::shared_ptr<SState> state, std::string name)
        : m_state(std::move(state)), m_name(std::move(name)) {}
    // The guard is released at the end of this body, before m_state is destroyed, so the mutex
    // outlives its lock even when this port is the last owner of the state.
    ~CLoopbackOutPort() override {
        std::lock_guard lock(m_state->mutex);
        --m_state->openNow[m_name];
    }
    const std::string& GetName() const override { return m_name; }
    void Send(const unsigned char* bytes, std::size_t count) override {
        std::lock_guard lock(m_state->mutex);
        // Looked up by name on each send: a port whose name is removed and added again sends once
        // more without being reopened.
        if (!SState::listed(m_state->outputs, m_name)) throw CMidiPortError(m_name + ": the port is gone");
        const CLoopbackMidiPortSystem::Message& message = m_state->sent[m_name].emplace_back(bytes, bytes + count);
        // Runs with the mutex held, which keeps calls one at a time and the reference valid. The
        // hook must not call the system or send or close its ports, since the mutex is not
        // recursive.
        if (m_state->sentHook) m_state->sentHook(m_name, message);
    }

private:
    std::shared_ptr<SState> m_state;
    std::string m_name;
};

class CLoopbackInPort : public CMidiInPort {
public:
    CLoopbackInPort(std::shared_ptr<SState> state, std::string name, int id)
        : m_state(std::move(state)), m_name(std::move(name)), m_id(id) {}
    ~CLoopbackInPort() override {
        std::lock_guard lock(m_state->mutex);
        m_state->openInputs.erase(m_id);
        --m_state->openNow[m_name];
    }
    const std::string& GetName() const override { return m_name; }

private:
    std::shared_ptr<SState> m_state;
    std::string m_name;
    int m_id;
};

// Names stay unique in a list: adding a listed name only changes its kind.
void addPort(std::vector<SMidiPortInfo>& ports, const std::string& name, EMidiPortKind kind) {
    auto found = std::find_if(ports.begin(), ports.end(), [&](const SMidiPortInfo& p) { return p.name == name; });
    if (found == ports.end())
        ports.push_back({name, kind});
    else
        found->kind = kind;
}

void removePort(std::vector<SMidiPortInfo>& ports, const std::string& name) {
    ports.erase(std::remove_if(ports.begin(), ports.end(), [&](const SMidiPortInfo& p) { return p.name == name; }),
                ports.end());
}

}  // namespace

CLoopbackMidiPortSystem::CLoopbackMidiPortSystem() : m_state(std::make_shared<SState>()) {}

CLoopbackMidiPortSystem::~CLoopbackMidiPortSystem() = default;

void CLoopbackMidiPortSystem::AddOutput(const std::string& name, EMidiPortKind kind) {
    std::lock_guard lock(m_state->mutex);
    addPort(m_state->outputs, name, kind);
    if (m_state->removedOutputs.erase(name)) m_state->changes.push_back({EMidiPortChange::back, name});
}

void CLoopbackMidiPortSystem::SetSentHook(SentHook hook) {
    std::lock_guard lock(m_state->mutex);
    m_state->sentHook = std::move(hook);
}

void CLoopbackMidiPortSystem::AddInput(const std::string& name, EMidiPortKind kind) {
    std::lock_guard lock(m_state->mutex);
    addPort(m_state->inputs, name, kind);
}

void CLoopbackMidiPortSystem::Remove(const std::string& name) {
    std::lock_guard lock(m_state->mutex);
    // Must be asked before the port is taken off the list. Removing the same output twice thus
    // queues one gone, and removing a mere input queues none.
    if (SState::listed(m_state->outputs, name)) {
        m_state->removedOutputs.insert(name);
        m_state->changes.push_back({EMidiPortChange::gone, name});
    }
    removePort(m_state->outputs, name);
    removePort(m_state->inputs, name);
}

void CLoopbackMidiPortSystem::LoseServer() {
    std::lock_guard lock(m_state->mutex);
    // Remembered without a gone for each port: with outputs A and B, losing the server queues one
    // serverGone, and adding A later queues back for A.
    for (const SMidiPortInfo& port : m_state->outputs) m_state->removedOutputs.insert(port.name);
    m_state->outputs.clear();
    m_state->inputs.clear();
    m_state->changes.push_back({EMidiPortChange::serverGone, {}});
}

std::vector<SMidiPortChange> CLoopbackMidiPortSystem::TakePortChanges() {
    std::lock_guard lock(m_state->mutex);
    // Leaves the queue empty, so each change is handed out once.
    return std::exchange(m_state->changes, {});
}

void CLoopbackMidiPortSystem::FailOpen(const std::string& name, const std::string& reason, bool busy) {
    std::lock_guard lock(m_state->mutex);
    if (reason.empty())
        m_state->failures.erase(name);
    else
        m_state->failures[name] = {reason, busy};
}

void CLoopbackMidiPortSystem::FailListing(bool fail) {
    std::lock_guard lock(m_state->mutex);
    m_state->failListing = fail;
}

std::vector<CLoopbackMidiPortSystem::Message> CLoopbackMidiPortSystem::GetSent(const std::string& name) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->sent.find(name);
    return found == m_state->sent.end() ? std::vector<Message>{} : found->second;
}

void CLoopbackMidiPortSystem::ClearSent() {
    std::lock_guard lock(m_state->mutex);
    m_state->sent.clear();
}

int CLoopbackMidiPortSystem::GetOpenCount(const std::string& name) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->openCount.find(name);
    return found == m_state->openCount.end() ? 0 : found->second;
}

int CLoopbackMidiPortSystem::GetOpenNow(const std::string& name) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->openNow.find(name);
    return found == m_state->openNow.end() ? 0 : found->second;
}

int CLoopbackMidiPortSystem::Feed(const std::string& name, const Message& message) {
    // Copied under the lock and called after it is released; the calls follow the order of
    // opening, as the map is sorted by rising id.
    std::vector<MidiInCallback> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        // A removed input keeps its entry in openInputs, so without this check its callbacks would
        // still be reached.
        if (!SState::listed(m_state->inputs, name)) return 0;
        for (const auto& [id, input] : m_state->openInputs)
            if (input.name == name) callbacks.push_back(input.callback);
    }
    // Outside the lock, so that a callback may send or close ports.
    for (const MidiInCallback& callback : callbacks) callback(message.data(), message.size());
    return int(callbacks.size());
}

std::vector<std::string> CLoopbackMidiPortSystem::GetOutputPortNames() {
    std::vector<std::string> names;
    // GetOutputPorts takes the lock itself, so none may be held here; it returns a copy, whose
    // names can be moved out.
    for (SMidiPortInfo& port : GetOutputPorts()) names.push_back(std::move(port.name));
    return names;
}

std::vector<SMidiPortInfo> CLoopbackMidiPortSystem::GetOutputPorts() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->failListing) throw CMidiPortError("MIDI output ports cannot be listed");
    return m_state->outputs;
}

std::vector<SMidiPortInfo> CLoopbackMidiPortSystem::GetInputPorts() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->failListing) throw CMidiPortError("MIDI input ports cannot be listed");
    return m_state->inputs;
}

std::unique_ptr<CMidiOutPort> CLoopbackMidiPortSystem::OpenOutput(const std::string& name) {
    std::lock_guard lock(m_state->mutex);
    if (!SState::listed(m_state->outputs, name)) throw CMidiPortError("no such port");
    // Checked after the listing, so an unlisted name says "no such port" even with a failure set,
    // and before the counts, so a refused open is not counted.
    if (auto failure = m_state->failures.find(name); failure != m_state->failures.end())
        throw CMidiPortError(failure->second.reason, failure->second.busy);
    ++m_state->openCount[name];
    ++m_state->openNow[name];
    return std::make_unique<CLoopbackOutPort>(m_state, name);
}

std::unique_ptr<CMidiInPort> CLoopbackMidiPortSystem::OpenInput(const std::string& name, MidiInCallback callback) {
    std::lock_guard lock(m_state->mutex);
    if (!SState::listed(m_state->inputs, name)) throw CMidiPortError("no such port");
    if (auto failure = m_state->failures.find(name); failure != m_state->failures.end())
        throw CMidiPortError(failure->second.reason, failure->second.busy);
    ++m_state->openCount[name];
    ++m_state->openNow[name];
    // Ids are not reused, so a closing port erases its own entry and no later one.
    const int id = m_state->nextInput++;
    // The callback is kept in the shared state, where Feed finds it; the port object holds just
    // the id to remove it by.
    m_state->openInputs[id] = {name, std::move(callback)};
    return std::make_unique<CLoopbackInPort>(m_state, name, id);
}

}  // namespace KE
