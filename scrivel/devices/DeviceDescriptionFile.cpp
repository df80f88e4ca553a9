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

// The look-up rules below are those of CIniFile, which keeps them private:
// blanks around names and values do not count, names match without regard
// to case, one pair of enclosing quotes is dropped.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char foldChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return char(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return char(c + 16);
    if (c == 0x9F) return char(0xFF);
    return ch;
}

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = foldChar(c);
    return out;
}

std::string foldedName(std::string_view utf8) { return fold(trim(TextCodec::Utf8ToWindows1252(utf8))); }

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The first maxChars characters of UTF-8 text.
std::string cutChars(std::string text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == maxChars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

size_t charCount(std::string_view text) {
    size_t chars = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return chars;
}

// Binary data or text with content but no manufacturer list.
bool looksForeign(std::string_view bytes, const CIniFile& ini) {
    if (bytes.find('\0') != std::string_view::npos) return true;
    if (ini.HasSection("Manufacturers")) return false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = trim(bytes.substr(pos, end - pos));
        if (!line.empty() && line.front() != ';') return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

std::string CDeviceDescriptionFile::ResolvePath(const std::string& nameOrPath) {
    if (nameOrPath.empty() || nameOrPath.find('/') != std::string::npos) return nameOrPath;
    return CDataFolder::GetFilePath(nameOrPath);
}

bool CDeviceDescriptionFile::CheckName(std::string_view name, size_t maxChars, std::string* error) {
    const char* reason = nullptr;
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
    m_ini.SetText({});
    m_indexValid = false;
    CInputFile file;
    std::string error;
    if (!file.Open(m_path, &error)) {
        // A file that is not there yet is an empty library.
        if (access(m_path.c_str(), F_OK) != 0 && errno == ENOENT) return CEngineResult::Success();
        return CEngineResult::Failure(kFileOpenError,
                                      "The MIDI Device Description file \"" + m_path + "\" cannot be opened.", error);
    }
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
    m_indexValid = false;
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

void CDeviceDescriptionFile::buildIndex() const {
    if (m_indexValid) return;
    m_index.clear();
    m_keyCount = 0;
    m_lastValid = false;
    const std::string text = m_ini.GetText();
    std::unordered_map<std::string, std::string>* section = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::string_view rest = line.substr(1);
            size_t close = rest.rfind(']');
            auto [it, first] = m_index.try_emplace(
                fold(trim(close == std::string_view::npos ? rest : rest.substr(0, close))));
            // Only the first section of a name is read.
            section = first ? &it->second : nullptr;
            continue;
        }
        size_t eq = line.find('=');
        if (!section || eq == std::string_view::npos || trim(line.substr(0, eq)).empty()) continue;
        ++m_keyCount;
        section->try_emplace(fold(trim(line.substr(0, eq))),
                             TextCodec::Windows1252ToUtf8(unquote(trim(line.substr(eq + 1)))));
    }
    m_indexValid = true;
}

std::string CDeviceDescriptionFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                                              size_t maxChars) const {
    buildIndex();
    // Lists are read key after key from one section: find it once.
    if (!m_lastValid || section != m_lastSection) {
        auto found = m_index.find(foldedName(section));
        m_lastKeys = found == m_index.end() ? nullptr : &found->second;
        m_lastSection = section;
        m_lastValid = true;
    }
    std::string value(def);
    if (m_lastKeys)
        if (auto k = m_lastKeys->find(foldedName(key)); k != m_lastKeys->end()) value = k->second;
    return maxChars ? cutChars(std::move(value), maxChars) : value;
}

int CDeviceDescriptionFile::GetInt(std::string_view section, std::string_view key, int def) const {
    const std::string value = GetString(section, key, "");
    return value.empty() ? def : ToInt(value);
}

void CDeviceDescriptionFile::SplitNumberedValue(std::string_view value, int& number, std::string& name) {
    const size_t comma = value.find(',');
    number = ToInt(value.substr(0, comma));
    name = comma == std::string_view::npos ? std::string() : std::string(value.substr(comma + 1));
}

int CDeviceDescriptionFile::ToInt(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = std::min<long long>(n * 10 + (c - '0'), INT_MAX);
    }
    return int(negative ? -n : n);
}

void CDeviceDescriptionFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    m_ini.WriteString(section, key, value);
    m_indexValid = false;
}

void CDeviceDescriptionFile::WriteInt(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void CDeviceDescriptionFile::DeleteSection(std::string_view section) {
    if (m_ini.DeleteSection(section)) m_indexValid = false;
}

void CDeviceDescriptionFile::ResetEntryBudget() {
    buildIndex();
    m_entriesLeft = kExtraReadEntries + 2 * m_keyCount;
}

bool CDeviceDescriptionFile::TakeEntry() {
    if (m_entriesLeft == 0) return false;
    --m_entriesLeft;
    return true;
}

}  // namespace KE
