/*
 * Wraps an INI text as a library of device descriptions: it finds, loads, checks and saves the
 * file, and gives the readers typed and length-limited values. Open leads through SetText, which
 * accepts only blank text or text with a manufacturer list. Writes change the text in memory alone
 * until Save stores it. The readers draw on an entry budget that must be reset after the text is
 * loaded, since its size depends on the number of keys.
 */
#include "scrivel/devices/DeviceDescriptionFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/core/DataFolder.h"
#include "platform/core/InputFile.h"
#include "platform/core/TextCodec.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// The first maxChars characters of UTF-8 text.
std::string cutChars(std::string text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) do not start a character. The cut falls on the first
        // byte of the character after the last one allowed, so no character is split: "né1" cut to
        // 2 keeps the three bytes of "né".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == maxChars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Counts by the same rule as cutChars, so a name that CheckName lets through at a limit is not cut
// at that limit on reading.
size_t charCount(std::string_view text) {
    size_t chars = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return chars;
}

// Binary data or text with content but no manufacturer list.
bool looksForeign(std::string_view bytes, const CIniFile& ini) {
    if (bytes.find('\0') != std::string_view::npos) return true;
    return !ini.HasSection("Manufacturers") && !ini.IsBlank();
}

}  // namespace

std::string CDeviceDescriptionFile::ResolvePath(const std::string& nameOrPath) {
    // A bare file name belongs to the data folder; anything with a slash is taken as a path, and
    // an empty name stays empty.
    if (nameOrPath.empty() || nameOrPath.find('/') != std::string::npos) return nameOrPath;
    return CDataFolder::GetFilePath(nameOrPath);
}

bool CDeviceDescriptionFile::CheckName(std::string_view name, size_t maxChars, std::string* error) {
    const char* reason = nullptr;
    // Names become part of section headers, where "]" or a line break would end the header early.
    // A leading "?" is refused because the readers use it as the sign of a missing key. A maxChars
    // of 0 means no length limit.
    if (name.find_first_of("]\r\n") != std::string_view::npos)
        reason = "it contains \"]\" or a line break";
    else if (!name.empty() && name.front() == '?')
        reason = "it begins with \"?\"";
    else if (maxChars && charCount(name) > maxChars)
        reason = "it is too long";
    if (!reason) return true;
    if (error)
        *error = "The name \"" + std::string(name) +
                 "\" cannot be stored in a MIDI Device Description file: " + reason + ".";
    return false;
}

CEngineResult CDeviceDescriptionFile::Open(const std::string& nameOrPath) {
    m_path = ResolvePath(nameOrPath);
    // Emptied first, so after any failure the object holds an empty library and not the previous
    // file's. The path is already the new one, and a later Save goes there.
    m_ini.SetText({});
    CInputFile file;
    std::string error;
    if (!file.Open(m_path, &error)) {
        // A file that is not there yet is an empty library.
        if (access(m_path.c_str(), F_OK) != 0 && errno == ENOENT) return CEngineResult::Success();
        return CEngineResult::Failure(kFileOpenError,
                                      "The MIDI Device Description file \"" + m_path + "\" cannot be opened.", error);
    }
    // Checked before reading, so that an oversized file is never loaded into memory.
    if (file.GetSize() > kMaxFileSize)
        return CEngineResult::Failure(kDamagedFileError,
                                      "\"" + m_path + "\" is too large for a MIDI Device Description file.");
    std::vector<std::uint8_t> bytes;
    if (!file.ReadAll(bytes, &error))
        return CEngineResult::Failure(kFileOpenError,
                                      "The MIDI Device Description file \"" + m_path + "\" cannot be read.", error);
    if (!SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error))
        return CEngineResult::Failure(kDamagedFileError, "\"" + m_path + "\" is not a MIDI Device Description file.",
                                      error);
    return CEngineResult::Success();
}

bool CDeviceDescriptionFile::SetText(std::string_view bytes, std::string* error) {
    if (bytes.size() > kMaxFileSize) {
        if (error) *error = "The file is too large.";
        m_ini.SetText({});
        return false;
    }
    m_ini.SetText(bytes);
    if (looksForeign(bytes, m_ini)) {
        if (error) *error = "It holds no list of manufacturers.";
        m_ini.SetText({});
        return false;
    }
    return true;
}

CEngineResult CDeviceDescriptionFile::Save() const {
    std::string error;
    if (!m_ini.Save(m_path, &error))
        return CEngineResult::Failure(kFileWriteError,
                                      "The MIDI Device Description file \"" + m_path + "\" cannot be saved.", error);
    return CEngineResult::Success();
}

std::string CDeviceDescriptionFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                              size_t maxChars) const {
    std::string value(def);
    if (auto found = m_ini.Find(section, key)) value = std::move(*found);
    return maxChars ? cutChars(std::move(value), maxChars) : value;
}

int CDeviceDescriptionFile::GetInt(std::string_view section, std::string_view key, int def) const {
    const std::string value = GetString(section, key, "");
    // An empty value counts as missing and gives the default, but text without digits gives 0:
    // with a default of 64, "" reads as 64 and "abc" as 0.
    return value.empty() ? def : ToInt(value);
}

void CDeviceDescriptionFile::SplitNumberedValue(std::string_view value, int& number, std::string& name) {
    // Only the first comma separates, so "12,Grand, Soft" gives 12 and "Grand, Soft". Without a
    // comma the whole text is read as the number and the name is empty.
    const size_t comma = value.find(',');
    number = ToInt(value.substr(0, comma));
    name = comma == std::string_view::npos ? std::string() : std::string(value.substr(comma + 1));
}

int CDeviceDescriptionFile::ToInt(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        // Capping after each digit keeps the product far inside long long however many digits
        // follow. The result lies within -INT_MAX..INT_MAX, and reading stops at the first other
        // character: " -12x" gives -12.
        n = std::min<long long>(n * 10 + (c - '0'), INT_MAX);
    }
    return int(negative ? -n : n);
}

void CDeviceDescriptionFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    m_ini.WriteString(section, key, value);
}

void CDeviceDescriptionFile::WriteInt(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void CDeviceDescriptionFile::DeleteSection(std::string_view section) { m_ini.DeleteSection(section); }

// A shared [Bank:bank] section can be read once for each bank that names it, so the entries can
// far outnumber the keys: 1000 banks naming one list of 128 programs make 128000 programs from
// 1128 keys. The budget ties the total to the size of the text.
void CDeviceDescriptionFile::ResetEntryBudget() { m_entriesLeft = kExtraReadEntries + 2 * m_ini.GetKeyCount(); }

bool CDeviceDescriptionFile::TakeEntry() {
    if (m_entriesLeft == 0) return false;
    --m_entriesLeft;
    return true;
}

}  // namespace KE
