/*
 * Compares the old name set with the new one; a name in ended that neither set holds yields
 * nothing, and one that only now holds yields back once.
 */
#include "platform/midi/KnownMidiPorts.h"

namespace KE {

std::vector<SMidiPortChange> CKnownMidiPorts::Update(std::set<std::string> now, const std::set<std::string>& ended) {
    std::vector<SMidiPortChange> changes;
    for (const std::string& name : m_names)
        if (!now.count(name) || ended.count(name)) changes.push_back({EMidiPortChange::gone, name});
    for (const std::string& name : now)
        if (!m_names.count(name) || ended.count(name)) changes.push_back({EMidiPortChange::back, name});
    m_names = std::move(now);
    return changes;
}

}  // namespace KE
