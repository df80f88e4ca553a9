#pragma once
// The play order of a song as a list of segments: measures first..last, then
// the instruction that closed the segment (null for a song without one).
#include <cstddef>
#include <string>
#include <vector>

namespace KE {

class CBranchInstruction;

struct SPlayOrderEntry {
    int first = 0;
    int last = 0;
    // The instruction's count, or the visit number at which it fired.
    int number = 0;
    std::string label;
    CBranchInstruction* instruction = nullptr;
};

class CPlayOrderList {
public:
    void Clear() { m_entries.clear(); }
    void Append(int first, int last, int number, const std::string& label, CBranchInstruction* instruction) {
        m_entries.push_back(SPlayOrderEntry{first, last, number, label, instruction});
    }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const SPlayOrderEntry& GetAt(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    const std::vector<SPlayOrderEntry>& GetEntries() const { return m_entries; }
    // Same length and equal first, last and number in every entry.
    bool HasSameOrder(const CPlayOrderList& other) const;

private:
    std::vector<SPlayOrderEntry> m_entries;
};

}  // namespace KE
