/*
 * Keeps a numbered list of texts in an INI section and goes to the file for each call, with no
 * cached copy. Lookups take their range from the counting method, which checks the stated count
 * against the keys that are really there. Adding and removing shift neighbouring items so that the
 * numbers stay consecutive, and write the new count last.
 */
#include "scrivel/foundation/IniFileEnumSection.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/PrivateProfile.h"
#include "scrivel/foundation/Engine.h"

namespace KE {

namespace {
// Default passed to the profile read: getting it back means the key is missing, so this text
// cannot serve as an item.
constexpr const char* kAbsent = "?";
constexpr size_t kItemBuffer = 255;
}  // namespace

CIniFileEnumSection::CIniFileEnumSection(std::string iniFilePath, std::string section, std::string keyPrefix)
    : m_path(std::move(iniFilePath)), m_section(std::move(section)), m_prefix(std::move(keyPrefix)) {
    TraceText("CIniFileEnumSection ctor lpszIniFilePath=%s\n");
}

std::string CIniFileEnumSection::ItemKey(int index) const { return m_prefix + std::to_string(index); }

int CIniFileEnumSection::GetCount() const {
    const int stated = GetPrivateProfileInt(m_section, m_prefix + "Count", 0, m_path);
    if (stated <= 0) return 0;
    // The count is only what the file holds: a list of n items takes at least
    // n lines of the section, so an item numbered past the section's lines is
    // not part of it, and a walk over the items is bounded by the file.
    const std::vector<std::string> keys = GetPrivateProfileKeyNames(m_section, m_path);
    // A stated count of 1000 in a section of 4 keys gives a bound of 4.
    const long long bound = std::min<long long>(stated, static_cast<long long>(keys.size()));
    int held = 0;
    for (const std::string& key : keys) {
        // At most 10 digits may follow the prefix, which keeps the conversion below from
        // overflowing.
        if (key.size() <= m_prefix.size() || key.size() > m_prefix.size() + 10) continue;
        if (!std::equal(m_prefix.begin(), m_prefix.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        const std::string digits = key.substr(m_prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const long long index = std::stoll(digits);
        // The length check rejects leading zeros: "01" is longer than the key built for 1. The
        // result is the highest index plus one, so items 0 and 2 give 3 and the gap stays inside
        // the range.
        if (index < bound && ItemKey(int(index)).size() == key.size()) held = std::max(held, int(index) + 1);
    }
    return held;
}

bool CIniFileEnumSection::ReadItem(int index, std::string& text) const {
    text = GetPrivateProfileString(m_section, ItemKey(index), kAbsent, m_path, kItemBuffer);
    return text != kAbsent;
}

int CIniFileEnumSection::Find(std::string_view text) const {
    const int count = GetCount();
    std::string item;
    for (int i = 0; i < count; ++i)
        if (ReadItem(i, item) && item == text) return i;
    return -1;
}

int CIniFileEnumSection::Add(std::string_view text, bool sorted) {
    const int found = Find(text);
    if (found >= 0) return found;
    const int count = GetCount() < 0 ? 0 : GetCount();
    int position = count;
    if (sorted) {
        position = 0;
        std::string item;
        // Going from the end down leaves each target slot free before it is written. Adding b to
        // a, c, d moves d to 3 and c to 2, then a stops the walk and b goes to 1.
        for (int i = count - 1; i >= 0; --i) {
            // A damaged section (an item missing inside the count) stops the
            // walk: the text goes after the gap, so no item is overwritten.
            if (!ReadItem(i, item)) {
                position = i + 1;
                break;
            }
            if (item < text) {
                position = i + 1;
                break;
            }
            DeleteItem(i);
            WriteItem(i + 1, item);
        }
    }
    WriteItem(position, text);
    WriteCount(count + 1);
    return position;
}

bool CIniFileEnumSection::Remove(std::string_view text) {
    const int index = Find(text);
    if (index < 0) return false;
    const int count = GetCount();
    std::string item;
    // Items after the removed one move down by one. For the last item nothing moves, and the lower
    // count alone takes it off the list.
    for (int i = index + 1; i < count; ++i) {
        if (!ReadItem(i, item)) break;
        WriteItem(i - 1, item);
        DeleteItem(i);
    }
    WriteCount(count - 1);
    return true;
}

void CIniFileEnumSection::WriteCount(int n) {
    const std::string value = std::to_string(n);
    WritePrivateProfileString(m_section.c_str(), (m_prefix + "Count").c_str(), value.c_str(), m_path);
}

void CIniFileEnumSection::WriteItem(int index, std::string_view text) {
    const std::string value(text);
    WritePrivateProfileString(m_section.c_str(), ItemKey(index).c_str(), value.c_str(), m_path);
}

void CIniFileEnumSection::DeleteItem(int index) {
    WritePrivateProfileString(m_section.c_str(), ItemKey(index).c_str(), nullptr, m_path);
}

}  // namespace KE
