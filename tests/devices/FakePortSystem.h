/*
 * Opening a port returns an object that appends straight to this system's log for that name, so
 * tests can read the messages even after the port is closed.
 */
#pragma once
// A port system for the device tests: only the named output ports exist,
// and each records the messages sent to it.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiPortSystem.h"

namespace KE::test {

using Message = std::vector<int>;

class FakePortSystem : public CMidiPortSystem {
public:
    explicit FakePortSystem(std::vector<std::string> names) : m_names(std::move(names)) {}
    std::vector<std::string> GetOutputPortNames() override { return m_names; }
    std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) override {
        if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) throw CMidiPortError("no such port");
        if (busy == name) throw CMidiPortError("the port is busy");
        // Reached only when both checks pass, so a refused open is not counted.
        ++opened[name];
        return std::make_unique<Port>(name, sent[name]);
    }
    std::map<std::string, std::vector<Message>> sent;
    std::map<std::string, int> opened;
    std::string busy;

private:
    class Port : public CMidiOutPort {
    public:
        Port(std::string name, std::vector<Message>& log) : m_name(std::move(name)), m_log(log) {}
        const std::string& GetName() const override { return m_name; }
        // Widens each byte to an int: 0x90, 60, 100 is logged as {144, 60, 100}.
        void Send(const unsigned char* bytes, std::size_t count) override { m_log.emplace_back(bytes, bytes + count); }

    private:
        std::string m_name;
        // Refers into the system's map; opening more ports doesn't move the entry, but the system
        // and entry must outlive the port.
        std::vector<Message>& m_log;
    };
    std::vector<std::string> m_names;
};

}  // namespace KE::test
