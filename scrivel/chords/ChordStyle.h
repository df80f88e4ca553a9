#pragma once
// ChordStyle: a named set of five flags that decides which chord types
// chord recognition may choose. Styles live in the program's INI file:
// a sorted list of names, one section of flags per style, and the name
// chosen last.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace KE {

class ChordStyle {
public:
    ChordStyle() { SetDefaults(); }
    ChordStyle(std::string_view name, int ninths, int major7ths, int sixths, int sus4, int aug)
        : m_strName(name),
          m_n9_11_13ths(ninths),
          m_nMajor7ths(major7ths),
          m_n6ths(sixths),
          m_nSus4(sus4),
          m_nAug(aug) {}

    // The flags to their defaults; the name stays.
    void SetDefaults();

    // Takes the name and, unless it is "Default", lists it; then saves the
    // flags into the style's section or loads them from it (a missing key
    // keeps the current value). False, with the message and nothing
    // written, for a name the INI file cannot hold.
    bool Persist(std::string_view name, bool save, const std::string& iniPath, std::string* message = nullptr);
    // Takes the name off the list; the style's section stays in the file.
    static void Remove(std::string_view name, const std::string& iniPath);
    // Loads the style chosen last ("Default" when none).
    void ReadMostRecent(const std::string& iniPath);
    void WriteMostRecent(const std::string& iniPath) const;

    // Names that would break the INI file (a "]", "=", a line break or a
    // NUL) are refused with a message.
    static bool IsValidName(std::string_view name, std::string* message);

    bool FlagsEqual(const ChordStyle& other) const;

    std::string m_strName;
    int m_n9_11_13ths = 0;
    int m_nMajor7ths = 1;
    int m_n6ths = 0;
    int m_nSus4 = 1;
    int m_nAug = 1;
};

// The six styles written on first use, in this order.
extern const std::array<ChordStyle, 6> BuiltInChordStyles;

// Saves the built-in styles when the file lists none.
void SeedBuiltInChordStyles(const std::string& iniPath);
// Appends the listed names in index order (a missing entry adds an empty
// name); with `seed`, seeds the built-in styles first. "Default" is never
// listed.
void ListChordStyles(const std::string& iniPath, std::vector<std::string>& names, bool seed);

}  // namespace KE
