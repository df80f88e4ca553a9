/*
 * Keeps chord styles in an INI file: one section lists the names, and each style has a section of
 * its own for its five flags. Loading and saving both go through Persist, which checks the name,
 * lists it and then moves the flags in the wanted direction. ReadMostRecent looks up the last
 * chosen name and loads it that way, while ListChordStyles can first have the built-in styles
 * saved so that a new file has names to show.
 */
#include "scrivel/chords/ChordStyle.h"

#include "platform/core/IniFile.h"
#include "platform/core/PrivateProfile.h"
#include "scrivel/foundation/IniFileEnumSection.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

namespace {
constexpr const char* kListSection = "ChordStyleV2";
constexpr const char* kListPrefix = "ChordStyle";
// The style's name is appended, so Jazz keeps its flags in section ChordStyleV2_Jazz.
constexpr const char* kStyleSectionPrefix = "ChordStyleV2_";
constexpr const char* kOptionsSection = "HarmonyAnalysisOptions";
constexpr const char* kMostRecentKey = "MostRecentChordStyle";
constexpr const char* kDefaultName = "Default";
// The most recent name is read into a buffer of 60 characters.
constexpr size_t kMostRecentBuffer = 60;
// List entries are read into a buffer of 255: a longer name would read
// back as another name and be listed again on every load.
constexpr size_t kMaxNameLength = 254;

CIniFileEnumSection StyleList(const std::string& iniPath) {
    return CIniFileEnumSection(iniPath, kListSection, kListPrefix);
}
}  // namespace

// The numbers follow the constructor's order: Jazz (1, 1, 0, 1, 0) sets the 9_11_13ths, Major7ths
// and Sus4 flags and clears 6ths and Aug.
const std::array<ChordStyle, 6> BuiltInChordStyles = {{
    {"Easy", 0, 0, 0, 0, 0},
    {"Rock", 0, 0, 1, 1, 0},
    {"Jazz", 1, 1, 0, 1, 0},
    {"Country", 0, 0, 1, 1, 0},
    {"Classical", 0, 0, 0, 0, 1},
    {"Latino", 0, 1, 1, 1, 0},
}};

// The default constructor runs this, so a newly made style loaded from a section with missing keys
// ends up with these values for them.
void ChordStyle::SetDefaults() {
    m_n9_11_13ths = 0;
    m_nMajor7ths = 1;
    m_n6ths = 0;
    m_nSus4 = 1;
    m_nAug = 1;
}

// Names are not compared: Rock and Country hold the same flags and count as equal here.
bool ChordStyle::FlagsEqual(const ChordStyle& other) const {
    return m_n9_11_13ths == other.m_n9_11_13ths && m_nMajor7ths == other.m_nMajor7ths && m_n6ths == other.m_n6ths &&
           m_nSus4 == other.m_nSus4 && m_nAug == other.m_nAug;
}

// The explicit length 5 in the first check keeps the NUL in the searched set; a view built from
// the literal alone would end before it.
bool ChordStyle::IsValidName(std::string_view name, std::string* message) {
    // "]" ends a section header, "=" splits a list entry, a line break or a
    // NUL would cut the name in the file.
    if (name.find_first_of(std::string_view("]=\r\n\0", 5)) != std::string_view::npos) {
        if (message)
            *message = "The chord style name \"" + std::string(name.substr(0, name.find('\0'))) +
                       "\" cannot be stored: it must not contain \"]\", \"=\", a line break or a NUL character.";
        return false;
    }
    // Blanks at the ends, enclosing quotes and characters outside the file's
    // code page would read back as another name, listed anew on every load.
    CIniFile probe;
    // The round trip uses a local CIniFile, so the style file is not touched by the check.
    probe.WriteString("Probe", "Name", name);
    if (probe.GetString("Probe", "Name", "") != name) {
        if (message)
            *message = "The chord style name \"" + std::string(name) +
                       "\" cannot be stored: it would not read back as written (blanks at its ends, enclosing "
                       "quotes or characters the file cannot hold).";
        return false;
    }
    if (name.size() > kMaxNameLength) {
        if (message)
            *message = "The chord style name is too long: at most " + std::to_string(kMaxNameLength) +
                       " characters can be stored.";
        return false;
    }
    return true;
}

// The name is checked before any member or file entry changes, so a refused name leaves the style
// as it was.
bool ChordStyle::Persist(std::string_view name, bool save, const std::string& iniPath, std::string* message) {
    if (!IsValidName(name, message)) return false;
    // The string is built before the assignment, so name may be a view of m_strName itself.
    m_strName = std::string(name);
    if (m_strName != kDefaultName) StyleList(iniPath).Add(m_strName, true);
    const std::string section = kStyleSectionPrefix + m_strName;
    struct Flag {
        const char* key;
        int* value;
    };
    // One table serves both directions, so a flag is saved and loaded under the same key.
    const Flag flags[] = {{"9_11_13ths", &m_n9_11_13ths},
                          {"Major7ths", &m_nMajor7ths},
                          {"6ths", &m_n6ths},
                          {"Sus4", &m_nSus4},
                          {"Aug", &m_nAug}};
    for (const Flag& flag : flags) {
        if (save)
            WritePrivateProfileInt(section.c_str(), flag.key, *flag.value, iniPath);
        else
            *flag.value = GetPrivateProfileInt(section, flag.key, *flag.value, iniPath);
    }
    return true;
}

// Because the section survives, loading a removed name later brings back its old flags and lists
// it again.
void ChordStyle::Remove(std::string_view name, const std::string& iniPath) { StyleList(iniPath).Remove(name); }

void ChordStyle::ReadMostRecent(const std::string& iniPath) {
    const std::string name = GetPrivateProfileString(kOptionsSection, kMostRecentKey, kDefaultName, iniPath,
                                                     kMostRecentBuffer);
    // The result is ignored: if the stored name is refused, this object keeps its present name and
    // flags.
    Persist(name, false, iniPath);
}

void ChordStyle::WriteMostRecent(const std::string& iniPath) const {
    // m_strName is public and may have been set without Persist, so it is checked again; a refused
    // name leaves the stored choice alone.
    if (!IsValidName(m_strName, nullptr)) return;
    WritePrivateProfileString(kOptionsSection, kMostRecentKey, m_strName.c_str(), iniPath);
}

void SeedBuiltInChordStyles(const std::string& iniPath) {
    // One listed name is enough to stop the seeding, so a removed built-in style comes back only
    // once the list is empty.
    if (StyleList(iniPath).GetCount() > 0) return;
    for (const ChordStyle& builtIn : BuiltInChordStyles) {
        // Persist changes the object it is called on, and the built-in array is const, so a copy
        // is saved.
        ChordStyle style = builtIn;
        style.Persist(builtIn.m_strName, true, iniPath);
    }
}

void ListChordStyles(const std::string& iniPath, std::vector<std::string>& names, bool seed) {
    if (seed) SeedBuiltInChordStyles(iniPath);
    const CIniFileEnumSection list = StyleList(iniPath);
    const int count = list.GetCount();
    std::string item;
    // The empty placeholder keeps later names in step with their list index. Names already in the
    // vector stay in front.
    for (int i = 0; i < count; ++i) names.push_back(list.ReadItem(i, item) ? item : std::string());
}

}  // namespace KE
