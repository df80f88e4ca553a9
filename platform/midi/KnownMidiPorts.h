#pragma once
// CKnownMidiPorts: the names of the ports a system listed when last looked
// at, and what a new listing changed: each port gone, then each port back.
// The port systems that must list to learn of a change share it.
#include <set>
#include <string>
#include <vector>

#include "platform/midi/MidiPortChange.h"

namespace KE {

class CKnownMidiPorts {
public:
    explicit CKnownMidiPorts(std::set<std::string> names = {}) : m_names(std::move(names)) {}
    // The ports known before and missing now are gone, those new now are
    // back, each in name order; now is known from then on. A port known to
    // have ended in between is gone and, when listed now, back: a program
    // restarted between two looks offers a new port under the old name.
    std::vector<SMidiPortChange> Update(std::set<std::string> now, const std::set<std::string>& ended = {});
    const std::set<std::string>& GetNames() const { return m_names; }

private:
    std::set<std::string> m_names;
};

}  // namespace KE
