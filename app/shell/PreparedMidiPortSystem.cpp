/*
 * Puts a port system behind a worker thread, so that its first listing and opening need not run on
 * the caller's thread. Prepare starts the worker, which gathers its results in locals and
 * publishes them together under m_lock. The listing and opening calls join the worker before they
 * touch m_ports, so they never use it while the worker does. Listings come from the stored results
 * until EndStart clears m_starting, and go straight to m_ports afterwards.
 */
#include "app/shell/PreparedMidiPortSystem.h"

#include <algorithm>

namespace CX {

CPreparedMidiPortSystem::CPreparedMidiPortSystem(std::unique_ptr<KE::CMidiPortSystem> ports)
    : m_ports(std::move(ports)) {}

CPreparedMidiPortSystem::~CPreparedMidiPortSystem() {
    // The worker uses this object and m_ports, and a std::thread destroyed while joinable ends the
    // program, so the join comes first.
    Wait();
    m_opened.clear();
}

void CPreparedMidiPortSystem::Prepare(std::function<bool(const std::string&)> wantOutput, std::function<void()> done) {
    // A second call while the worker has not been joined is ignored, its callbacks included.
    if (m_worker.joinable()) return;
    // Written without the lock because the thread that reads it does not exist yet.
    m_done = std::move(done);
    m_worker = std::thread([this, want = std::move(wantOutput)] { work(want); });
}

bool CPreparedMidiPortSystem::IsPrepared() const {
    std::lock_guard guard(m_lock);
    return m_prepared;
}

void CPreparedMidiPortSystem::Wait() {
    // The worker must not come here: `done` runs on it, so a `done` that waited would join its own
    // thread.
    if (m_worker.joinable()) m_worker.join();
}

void CPreparedMidiPortSystem::work(const std::function<bool(const std::string&)>& wantOutput) {
    std::vector<KE::SMidiPortInfo> outputs, inputs;
    std::string outputError, inputError;
    std::vector<std::unique_ptr<KE::CMidiOutPort>> opened;
    try {
        outputs = m_ports->GetOutputPorts();
    } catch (const KE::CMidiPortError& e) {
        outputError = e.what();
    }
    try {
        inputs = m_ports->GetInputPorts();
    } catch (const KE::CMidiPortError& e) {
        inputError = e.what();
    }
    // A port that fails here is tried again when the set-up opens it, and
    // the set-up reports it then.
    for (const KE::SMidiPortInfo& port : outputs) {
        // An empty wantOutput opens nothing ahead; the ports are still listed.
        if (!wantOutput || !wantOutput(port.name)) continue;
        try {
            if (auto out = m_ports->OpenOutput(port.name)) opened.push_back(std::move(out));
        } catch (const KE::CMidiPortError&) {
        }
    }
    std::function<void()> done;
    {
        std::lock_guard guard(m_lock);
        m_outputs = std::move(outputs);
        m_inputs = std::move(inputs);
        m_outputError = std::move(outputError);
        m_inputError = std::move(inputError);
        m_opened = std::move(opened);
        m_prepared = true;
        // Taken out under the lock but called after it, so that `done` may call IsPrepared, which
        // takes the same lock.
        done = std::move(m_done);
    }
    if (done) done();
}

void CPreparedMidiPortSystem::EndStart() {
    Wait();
    // Declared outside the locked block, so the leftover ports are closed after the lock is
    // released.
    std::vector<std::unique_ptr<KE::CMidiOutPort>> unused;
    {
        std::lock_guard guard(m_lock);
        m_starting = false;
        unused = std::move(m_opened);
    }
}

std::vector<std::string> CPreparedMidiPortSystem::GetOutputPortNames() {
    std::vector<std::string> names;
    for (const KE::SMidiPortInfo& port : GetOutputPorts()) names.push_back(port.name);
    return names;
}

std::vector<KE::SMidiPortInfo> CPreparedMidiPortSystem::GetOutputPorts() {
    Wait();
    {
        std::lock_guard guard(m_lock);
        // Before Prepare has run m_prepared is false, and the question goes to the port system
        // directly.
        if (m_starting && m_prepared) {
            // The worker's failure is thrown again here, to the caller that asked for the list.
            if (!m_outputError.empty()) throw KE::CMidiPortError(m_outputError);
            return m_outputs;
        }
    }
    return m_ports->GetOutputPorts();
}

std::vector<KE::SMidiPortInfo> CPreparedMidiPortSystem::GetInputPorts() {
    Wait();
    {
        std::lock_guard guard(m_lock);
        if (m_starting && m_prepared) {
            if (!m_inputError.empty()) throw KE::CMidiPortError(m_inputError);
            return m_inputs;
        }
    }
    return m_ports->GetInputPorts();
}

std::unique_ptr<KE::CMidiOutPort> CPreparedMidiPortSystem::OpenOutput(const std::string& name) {
    Wait();
    {
        std::lock_guard guard(m_lock);
        auto found = std::find_if(m_opened.begin(), m_opened.end(), [&](const std::unique_ptr<KE::CMidiOutPort>& port) {
            return port->GetName() == name;
        });
        if (found != m_opened.end()) {
            std::unique_ptr<KE::CMidiOutPort> port = std::move(*found);
            // Each port opened ahead is handed out once; a second request for the same name
            // reaches the port system.
            m_opened.erase(found);
            return port;
        }
    }
    return m_ports->OpenOutput(name);
}

std::unique_ptr<KE::CMidiInPort> CPreparedMidiPortSystem::OpenInput(const std::string& name,
                                                                    KE::MidiInCallback callback) {
    Wait();
    return m_ports->OpenInput(name, std::move(callback));
}

std::vector<KE::SMidiPortChange> CPreparedMidiPortSystem::TakePortChanges() {
    {
        std::lock_guard guard(m_lock);
        // Answers without waiting for the worker, so a caller that polls is not held up during the
        // start.
        if (m_starting) return {};
    }
    return m_ports->TakePortChanges();
}

}  // namespace CX
