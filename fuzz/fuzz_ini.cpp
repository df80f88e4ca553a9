// Reads arbitrary bytes as an INI file (the program's Brenlo.ini, chord
// styles). Untouched text writes back as read; after each edit, every
// look-up agrees with a fresh read of the text the edit made. The numbered
// lists of the file (a count and its items, as the chord styles are kept)
// are read as the program reads them: no count passes what the section holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>
#include <fstream>

#include "platform/core/IniFile.h"
#include "scrivel/foundation/IniFileEnumSection.h"

namespace {

void Agree(const CIniFile& edited, const std::vector<std::string>& sections, const std::vector<std::string>& keys) {
    CIniFile fresh;
    fresh.SetText(edited.GetText());
    for (const std::string& s : sections)
        for (const std::string& k : keys)
            if (edited.GetString(s, k, "\x01") != fresh.GetString(s, k, "\x01")) std::abort();
    if (edited.GetSectionNames() != fresh.GetSectionNames()) std::abort();
}

// Every "<prefix>Count" key of the first sections as a list, and the chord styles'.
void ReadLists(const std::string_view text, const CIniFile& ini) {
    static QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Brenlo.ini")).toStdString();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    std::vector<std::pair<std::string, std::string>> lists = {{"ChordStyleV2", "ChordStyle"}};
    std::vector<std::string> sections = ini.GetSectionNames();
    if (sections.size() > 4) sections.resize(4);
    for (const std::string& s : sections)
        for (const std::string& key : ini.GetKeyNames(s))
            if (key.size() > 5 && key.compare(key.size() - 5, 5, "Count") == 0 && lists.size() < 8)
                lists.emplace_back(s, key.substr(0, key.size() - 5));
    for (const auto& [section, prefix] : lists) {
        const KE::CIniFileEnumSection list(path, section, prefix);
        const int count = list.GetCount();
        if (count < 0 || size_t(count) > ini.GetKeyNames(section).size()) std::abort();
        std::string item;
        for (int i = 0; i < count; ++i) (void)list.ReadItem(i, item);
        (void)list.Find("x");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CIniFile ini;
    ini.SetText(text);
    if (ini.GetText() != text) std::abort();
    ReadLists(text, ini);

    std::vector<std::string> sections = ini.GetSectionNames();
    if (sections.size() > 8) sections.resize(8);
    sections.push_back("Fuzz");
    std::vector<std::string> keys = {"Count", "k"};
    for (const std::string& s : sections) {
        for (const std::string& key : ini.GetKeyNames(s)) {
            if (keys.size() >= 12) break;
            keys.push_back(key);
        }
        (void)ini.GetInt(s, keys.back(), 7);
    }
    (void)ini.GetKeyCount();
    (void)ini.IsBlank();

    // Edits chosen by the input's own bytes, checked one by one.
    for (size_t i = 0; i + 2 < size && i < 48; i += 3) {
        const std::string& s = sections[data[i] % sections.size()];
        const std::string& k = keys[data[i + 1] % keys.size()];
        switch (data[i + 2] % 4) {
        case 0:
            ini.WriteString(s, k, std::string_view(reinterpret_cast<const char*>(data + i), 3));
            break;
        case 1:
            ini.DeleteKey(s, k);
            break;
        case 2:
            ini.WriteString(std::string(1, char(data[i + 1])), k, "v");
            break;
        default:
            ini.DeleteSection(s);
            break;
        }
        Agree(ini, sections, keys);
    }
    return 0;
}
