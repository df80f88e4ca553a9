#pragma once
// A private-profile (INI) file with the look-up rules of the Windows profile
// functions: sections and keys match without regard to case (and to blanks
// around them), the first matching section and key win, values lose the
// blanks around them and one pair of enclosing quotes, and a missing section
// or key gives the caller's default. Lines starting with ';' are comments.
//
// The file text is Windows-1252; names and values are UTF-8 here. Writing
// changes only the lines it must: comments, blank lines, lines it does not
// understand and their line ends stay as they were.
//
// For many changes to one file, load it once, change it and save it once;
// the Windows-style functions in PrivateProfile.h rewrite the file per call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CIniFile {
public:
    CIniFile() = default;

    // A missing file loads as an empty one. False, with the reason, when the
    // file exists but cannot be read (or is larger than kMaxFileSize).
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes the whole file atomically (CAtomicFile).
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // The file's bytes, as read and as they would be written.
    void SetText(std::string_view windows1252);
    std::string GetText() const;

    // Look-ups. GetString trims trailing blanks from the default, as Windows does.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    // The value's leading number (decimal, or hexadecimal after "0x"), sign
    // allowed, 32-bit wrap-around; an empty or missing value gives the default.
    int GetInt(std::string_view section, std::string_view key, int def) const;

    bool HasSection(std::string_view section) const;
    std::vector<std::string> GetSectionNames() const;
    std::vector<std::string> GetKeyNames(std::string_view section) const;
    // Keys a look-up can find (those of the first section of each name).
    size_t GetKeyCount() const;
    // Nothing but blank lines and comments.
    bool IsBlank() const;

    // Sets the first matching key (keeping the spelling of its name), or adds
    // the key at the end of the first matching section (before the blank lines
    // and comments that lead into the next section), or adds the section at
    // the end of the file. Line breaks in names and values become blanks, so a
    // value can never start a line of its own.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key line. False when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with its lines; comments and blank
    // lines just before the next section header stay with that header.
    bool DeleteSection(std::string_view section);

    static constexpr size_t kMaxFileSize = 64u << 20;

private:
    enum class Eol : char { None, Lf, CrLf };
    struct Line {
        std::string text;  // Windows-1252, without the line end
        Eol eol = Eol::None;
    };
    // Where each section starts: its header line, then the lines up to the next header.
    struct SectionRange {
        size_t header;
        size_t end;
    };

    // The first section of that folded name, by its place in m_sections.
    std::optional<size_t> findSection(std::string_view folded) const;
    size_t bodyEnd(const SectionRange& range) const;
    std::optional<size_t> findKey(size_t section, std::string_view foldedKey) const;
    const std::unordered_map<std::string, size_t>& keysOf(size_t section) const;
    std::string foldedHeader(size_t section) const;
    // Keeps the index in step with one line inserted (delta 1) or removed
    // (delta -1) at `line` inside section `section`, so that a write to a
    // long file does not parse it all again.
    void shiftLines(size_t section, size_t line, int delta);
    void invalidate() { m_indexValid = false; }
    void buildIndex() const;
    Eol newLineEnd() const;

    std::vector<Line> m_lines;
    // Every header, in file order. The name index holds only a hash per first
    // section of each name, so that a file of many small sections costs
    // little more than its lines.
    mutable std::vector<SectionRange> m_sections;
    mutable std::unordered_multimap<size_t, size_t> m_index;  // hash of folded name -> section
    // Folded key -> its line's offset from the header, made for a section on
    // its first look-up, so that reading a long file key by key stays linear.
    mutable std::unordered_map<size_t, std::unordered_map<std::string, size_t>> m_keys;
    mutable bool m_indexValid = false;
};
