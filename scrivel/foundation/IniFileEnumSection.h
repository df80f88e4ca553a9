#pragma once
// CIniFileEnumSection: a numbered list of texts in one section of a
// private-profile (INI) file: prefix + "Count" holds the number of items and
// prefix + index (from 0) each item.
#include <string>
#include <string_view>

namespace KE {

class CIniFileEnumSection {
public:
    CIniFileEnumSection(std::string iniFilePath, std::string section, std::string keyPrefix);

    int GetCount() const;
    // False when the item is absent.
    bool ReadItem(int index, std::string& text) const;
    // The first index whose item equals the text exactly; -1 when none.
    int Find(std::string_view text) const;
    // The index of the text, added when absent (in byte order when sorted).
    int Add(std::string_view text, bool sorted);
    bool Remove(std::string_view text);

    void WriteCount(int n);
    void WriteItem(int index, std::string_view text);
    void DeleteItem(int index);

private:
    std::string ItemKey(int index) const;

    std::string m_path;
    std::string m_section;
    std::string m_prefix;
};

}  // namespace KE
