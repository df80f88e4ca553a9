#pragma once
// The names a list's parts hold, for naming new parts so that no two share
// a name: a name taken becomes the name with a number added, then counted up
// ("Piano", "Piano 1", "Piano 2"); an empty name becomes "Keyboard". Naming
// many parts one after another (a file of a thousand tracks of one name)
// walks each run of numbers once: a taken name remembers the first free one
// found after it, which stays right as long as names are only taken.
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace KE {

class CListStaffArrangement;

class CPartNames {
public:
    explicit CPartNames(const CListStaffArrangement& list);

    // The first name of the run from `name` that no part holds.
    std::string Unique(const std::string& name);
    // A part holds the name from now on.
    void Take(const std::string& name) { m_taken.insert(name); }

private:
    std::unordered_set<std::string> m_taken;
    std::unordered_map<std::string, std::string> m_firstFreeAfter;
};

}  // namespace KE
