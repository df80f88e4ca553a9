#pragma once
// CLoopbackMidiPortSystem: MIDI ports that live in the process, for tests
// and for running without MIDI hardware. Ports appear and vanish when told,
// fail to open or to list when told, every output records what was sent to
// it, and what is fed to an input reaches the callbacks of its open ports.
// Safe to use from several threads.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/midi/MidiPortSystem.h"

namespace KE {

class CLoopbackMidiPortSystem : public CMidiPortSystem {
public:
    using Message = std::vector<unsigned char>;

    CLoopbackMidiPortSystem();
    ~CLoopbackMidiPortSystem() override;

    // ---- what the computer offers ----
    // A port appears at the end of the list (a name listed already keeps its place).
    void AddOutput(const std::string& name, EMidiPortKind kind = EMidiPortKind::external);
    void AddInput(const std::string& name, EMidiPortKind kind = EMidiPortKind::external);
    // The port vanishes from both lists; its open ports fail to send and receive nothing more.
    void Remove(const std::string& name);
    // The server ends: every port vanishes and the loss is reported.
    void LoseServer();
    // Opening the port fails with the reason (busy: held by another program);
    // an empty reason lets it open again.
    void FailOpen(const std::string& name, const std::string& reason, bool busy = false);
    // Listing fails while set.
    void FailListing(bool fail);

    // ---- what passed ----
    // Every message sent to outputs of that name, in order.
    std::vector<Message> GetSent(const std::string& name) const;
    void ClearSent();
    // How often the port was opened, and how many of its ports are open now.
    int GetOpenCount(const std::string& name) const;
    int GetOpenNow(const std::string& name) const;
    // Called with every message an output sends, on the sending thread, one
    // call at a time; null: none.
    using SentHook = std::function<void(const std::string& port, const Message& message)>;
    void SetSentHook(SentHook hook);
    // Hands the message to every open input of that name; returns how many took it.
    int Feed(const std::string& name, const Message& message);

    // ---- CMidiPortSystem ----
    std::vector<std::string> GetOutputPortNames() override;
    std::vector<SMidiPortInfo> GetOutputPorts() override;
    std::vector<SMidiPortInfo> GetInputPorts() override;
    std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) override;
    std::unique_ptr<CMidiInPort> OpenInput(const std::string& name, MidiInCallback callback) override;
    // An output that vanishes is reported gone, one that is added again after that back.
    std::vector<SMidiPortChange> TakePortChanges() override;

    // Shared with the open ports, which may outlive the system.
    struct SState;

private:
    std::shared_ptr<SState> m_state;
};

}  // namespace KE
