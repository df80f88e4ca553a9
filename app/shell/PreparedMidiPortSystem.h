#pragma once
// CPreparedMidiPortSystem: the computer's MIDI ports, listed and opened on a
// worker thread while the program starts, so that a slow port system (a JACK
// server answers each new client in a few hundred milliseconds) never holds
// the main window back. Until the start's choice of configuration is made,
// every listing answers from what the worker found, and an output it opened
// ahead is handed over instead of a second one; afterwards every call goes
// to the port system itself, so a rescan sees the ports of that moment. A
// call that needs the worker's results waits for it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiPortSystem.h"

namespace CX {

class CPreparedMidiPortSystem : public KE::CMidiPortSystem {
public:
    explicit CPreparedMidiPortSystem(std::unique_ptr<KE::CMidiPortSystem> ports);
    ~CPreparedMidiPortSystem() override;

    // Starts the worker: it lists the outputs and inputs and opens the
    // outputs that `wantOutput` asks for by their system names. `done` runs
    // on the worker once it has finished.
    void Prepare(std::function<bool(const std::string&)> wantOutput, std::function<void()> done);
    bool IsPrepared() const;
    // Waits for the worker (at once when none runs).
    void Wait();
    // The start's choice is made: outputs opened ahead that nobody took are
    // closed, and the port system answers for itself from now on.
    void EndStart();

    std::vector<std::string> GetOutputPortNames() override;
    std::vector<KE::SMidiPortInfo> GetOutputPorts() override;
    std::vector<KE::SMidiPortInfo> GetInputPorts() override;
    std::unique_ptr<KE::CMidiOutPort> OpenOutput(const std::string& name) override;
    std::unique_ptr<KE::CMidiInPort> OpenInput(const std::string& name, KE::MidiInCallback callback) override;
    // None until the start's choice is made: the port system is the worker's until then.
    std::vector<KE::SMidiPortChange> TakePortChanges() override;

private:
    void work(const std::function<bool(const std::string&)>& wantOutput);

    std::unique_ptr<KE::CMidiPortSystem> m_ports;
    std::thread m_worker;
    mutable std::mutex m_lock;
    bool m_starting = true;
    bool m_prepared = false;
    std::function<void()> m_done;
    // What the worker found; each an error text instead when listing failed.
    std::vector<KE::SMidiPortInfo> m_outputs, m_inputs;
    std::string m_outputError, m_inputError;
    std::vector<std::unique_ptr<KE::CMidiOutPort>> m_opened;
};

}  // namespace CX
