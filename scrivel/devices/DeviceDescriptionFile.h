#pragma once
// CDeviceDescriptionFile: a MIDI Device Description file (".mdd") held in
// memory while the description library reads or changes it key by key, as
// the private-profile functions would, and written back whole through an
// atomic replace. Reading looks keys up in an index built once per change,
// so that a long list reads in linear time, and counts the entries it makes
// so that a file whose sections refer to each other many times over cannot
// make the library grow without bound.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/IniFile.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {

class CDeviceDescriptionFile {
public:
    // Larger files are refused: no description library comes near it.
    static constexpr size_t kMaxFileSize = 4u << 20;
    // The most description nodes one reading makes beyond two per key of
    // the file: what banks shared among devices may add.
    static constexpr size_t kExtraReadEntries = 200000;

    // A file name without folder means the program's data folder.
    static std::string ResolvePath(const std::string& nameOrPath);
    // False, with a message, when the name cannot stand in a section header
    // (a "]" or a line break would end it), would end a numbered list (a
    // leading "?"), or is longer than the reader takes (maxChars characters;
    // 0: no limit).
    static bool CheckName(std::string_view name, size_t maxChars, std::string* error);

    // atoi: the leading decimal number after blanks, sign allowed, 0 without one.
    static int ToInt(std::string_view text);
    // A "number,name" value: the number from the text before the first comma
    // (the whole text without a comma) and the name after it.
    static void SplitNumberedValue(std::string_view value, int& number, std::string& name);

    // An empty file with no path yet.
    CDeviceDescriptionFile() = default;

    // A missing file opens empty. A file that cannot be read, is too large or
    // is plainly not a description file fails with a message.
    CEngineResult Open(const std::string& nameOrPath);
    // The text as it would be read from disk; false with the reason when it
    // is not a description file.
    bool SetText(std::string_view bytes, std::string* error = nullptr);
    std::string GetText() const { return m_ini.GetText(); }
    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& nameOrPath) { m_path = ResolvePath(nameOrPath); }
    // Writes the whole file in place of the old one, or nothing.
    CEngineResult Save() const;

    // ---- the profile functions ----
    // The value, cut to maxChars characters (0: whole), or the default.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          size_t maxChars = 0) const;
    // The value's leading decimal number, or the default when the key is missing or empty.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int value);
    void DeleteSection(std::string_view section);

    // ---- reading's bound ----
    // Allows two nodes per key of the file and kExtraReadEntries more.
    void ResetEntryBudget();
    // Counts one node made; false once the bound is reached.
    bool TakeEntry();

private:
    std::string m_path;
    CIniFile m_ini;
    size_t m_entriesLeft = 0;
};

}  // namespace KE
