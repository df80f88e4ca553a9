/*
 * Holds an INI file as a list of lines and parses single lines on demand. SetText splits the bytes
 * and marks the index stale; the next look-up has buildIndex find the headers, and keysOf maps a
 * section's keys when one is first asked for. Names are folded before they are compared, so the
 * private look-ups expect folded ones. An edit changes the lines first, then either shifts the
 * index to match or invalidates it. Const look-ups fill these caches too, so threads sharing an
 * object need a lock.
 */
#include "platform/core/IniFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "platform/core/AtomicFile.h"
#include "platform/core/TextCodec.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Case folding of Windows-1252 letters, accented ones included.
char foldChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return char(c + 32);
    // Accented capitals sit 32 below their small forms, as the plain ones do: 0xC9 (É) gives 0xE9
    // (é). 0xD7 is the multiplication sign and stays.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return char(c + 16);  // Š Œ Ž
    if (c == 0x9F) return char(0xFF);                              // Ÿ
    return ch;
}

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = foldChar(c);
    return out;
}

// A name as the caller gives it: UTF-8 to the file's code page, blanks trimmed, folded.
std::string foldedName(std::string_view utf8) { return fold(trim(TextCodec::Utf8ToWindows1252(utf8))); }

// Line breaks would let a name or value start a line of its own.
std::string fileText(std::string_view utf8) {
    std::string s = TextCodec::Utf8ToWindows1252(utf8);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Other covers lines such as a lone word or "=x": no look-up finds them, but they stay in the
// file.
enum class Kind { Blank, Comment, Header, Key, Other };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed
};

// Returns views into the line's text, so a result lasts only until the lines change. A header's
// name runs to the last "]", or to the end of the line without one: "[a]b] c" gives "a]b". A key
// ends at the first "=", so "k = a=b" has the value "a=b".
Parsed parse(std::string_view line) {
    Parsed p;
    std::string_view t = trim(line);
    if (t.empty()) {
        p.kind = Kind::Blank;
    } else if (t.front() == ';') {
        p.kind = Kind::Comment;
    } else if (t.front() == '[') {
        std::string_view rest = t.substr(1);
        size_t close = rest.rfind(']');
        p.kind = Kind::Header;
        p.name = trim(close == std::string_view::npos ? rest : rest.substr(0, close));
    } else if (size_t eq = t.find('='); eq != std::string_view::npos && !trim(t.substr(0, eq)).empty()) {
        p.kind = Kind::Key;
        p.name = trim(t.substr(0, eq));
        p.value = trim(t.substr(eq + 1));
    }
    return p;
}

std::string_view unquote(std::string_view v) {
    // The length test keeps a lone quote as it is. Blanks inside the quotes stay, since trimming
    // came before.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Leading number as the Windows profile functions read it: optional sign,
// 0x / 0o / 0b prefixes, digits up to the first other character, 32-bit wrap.
int parseInt(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    // Example: "-0x1Fz" sets negative, takes base 16, reads 1 and F as 31, stops at z and gives
    // -31.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        char p = char(s[i + 1] | 0x20);
        if (p == 'x')
            base = 16;
        else if (p == 'o')
            base = 8;
        else if (p == 'b')
            base = 2;
        if (base != 10) i += 2;
    }
    // Unsigned, so that overflow wraps in a defined way: "4294967297" gives 1.
    std::uint32_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = unsigned((c | 0x20) - 'a' + 10);
        else
            break;
        // A digit too large for the base ends the number: "12a" gives 12 and "0b102" gives 2.
        if (d >= base) break;
        v = v * base + d;
    }
    return int(negative ? 0u - v : v);
}

}  // namespace

// SetText runs only once all bytes are read, so a failed Load leaves the lines held before as they
// were.
bool CIniFile::Load(const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        SetText({});
        return true;
    }
    auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileSize) {
        if (error) *error = "Cannot read \"" + path + "\": " + (ec ? ec.message() : "the file is too large");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    bytes.resize(size_t(size));
    if (!in || !in.read(bytes.data(), std::streamsize(bytes.size()))) {
        if (error) *error = "Cannot read \"" + path + "\"";
        return false;
    }
    SetText(bytes);
    return true;
}

bool CIniFile::Save(const std::string& path, std::string* error) const {
    return CAtomicFile::Write(path, GetText(), error);
}

// Cuts at "\n" and records each line's own end, so GetText can rebuild the same bytes even from
// mixed ends. "a\r\nb" gives "a" with CrLf and "b" with None; a final "\n" adds no empty line
// after it.
void CIniFile::SetText(std::string_view text) {
    m_lines.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            m_lines.push_back({std::string(text.substr(pos)), Eol::None});
            break;
        }
        bool crlf = nl > pos && text[nl - 1] == '\r';
        size_t end = crlf ? nl - 1 : nl;
        m_lines.push_back({std::string(text.substr(pos, end - pos)), crlf ? Eol::CrLf : Eol::Lf});
        pos = nl + 1;
    }
    invalidate();
}

std::string CIniFile::GetText() const {
    std::string out;
    for (const Line& l : m_lines) {
        out += l.text;
        if (l.eol == Eol::CrLf) out += '\r';
        if (l.eol != Eol::None) out += '\n';
    }
    return out;
}

// The first line that has an end decides for added lines; a file without line ends gets CrLf.
CIniFile::Eol CIniFile::newLineEnd() const {
    for (const Line& l : m_lines)
        if (l.eol != Eol::None) return l.eol;
    return Eol::CrLf;
}

std::string CIniFile::foldedHeader(size_t section) const {
    return fold(parse(m_lines[m_sections[section].header].text).name);
}

// One pass over the lines: each header closes the range of the section before it, and the last
// range runs to the end of the file. For "[a]", "x=1", "[b]", "y=2" the ranges are 0 to 2 and 2 to
// 4, ends excluded. Lines above the first header belong to no section.
void CIniFile::buildIndex() const {
    if (m_indexValid) return;
    m_index.clear();
    m_sections.clear();
    m_keys.clear();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Parsed p = parse(m_lines[i].text);
        if (p.kind != Kind::Header) continue;
        if (!m_sections.empty()) m_sections.back().end = i;
        m_sections.push_back({i, m_lines.size()});
        const std::string folded = fold(p.name);
        const size_t hash = std::hash<std::string_view>()(folded);
        auto [first, last] = m_index.equal_range(hash);
        bool seen = false;
        // Different names can share a hash, so the names themselves are compared. A repeated name
        // gets a range but no index entry, which makes the first section win.
        for (auto it = first; it != last && !seen; ++it) seen = foldedHeader(it->second) == folded;
        if (!seen) m_index.emplace(hash, m_sections.size() - 1);
    }
    m_indexValid = true;
}

std::optional<size_t> CIniFile::findSection(std::string_view folded) const {
    buildIndex();
    auto [first, last] = m_index.equal_range(std::hash<std::string_view>()(folded));
    for (auto it = first; it != last; ++it)
        if (foldedHeader(it->second) == folded) return it->second;
    return std::nullopt;
}

// With "[a]", "x=1", "", "; note", "[b]" the range of a is 0 to 4 and the result is 2. The last
// section leads into no header, so it keeps its trailing blanks and comments.
size_t CIniFile::bodyEnd(const SectionRange& range) const {
    size_t end = range.end;
    if (end == m_lines.size()) return end;
    // Blank lines and comments just before the next header introduce that section.
    while (end > range.header + 1) {
        Kind k = parse(m_lines[end - 1].text).kind;
        if (k != Kind::Blank && k != Kind::Comment) break;
        --end;
    }
    return end;
}

// try_emplace keeps the first of two equal keys, so the first one wins. Offsets count from the
// header, so a section that moves as a whole needs no change to its map.
const std::unordered_map<std::string, size_t>& CIniFile::keysOf(size_t section) const {
    buildIndex();
    auto [it, made] = m_keys.try_emplace(section);
    if (made) {
        const SectionRange& range = m_sections[section];
        for (size_t i = range.header + 1; i < range.end; ++i) {
            Parsed p = parse(m_lines[i].text);
            if (p.kind == Kind::Key) it->second.try_emplace(fold(p.name), i - range.header);
        }
    }
    return it->second;
}

std::optional<size_t> CIniFile::findKey(size_t section, std::string_view foldedKey) const {
    const auto& keys = keysOf(section);
    auto it = keys.find(std::string(foldedKey));
    if (it == keys.end()) return std::nullopt;
    return m_sections[section].header + it->second;
}

// Called after m_lines has changed, while the index still describes the lines as they were. Later
// sections move as a whole; this one only changes its end. With ranges 0 to 2 and 2 to 4, a line
// inserted at 2 in section 0 gives 0 to 3 and 3 to 5.
void CIniFile::shiftLines(size_t section, size_t line, int delta) {
    for (size_t j = section + 1; j < m_sections.size(); ++j) {
        m_sections[j].header = size_t(std::ptrdiff_t(m_sections[j].header) + delta);
        m_sections[j].end = size_t(std::ptrdiff_t(m_sections[j].end) + delta);
    }
    SectionRange& range = m_sections[section];
    range.end = size_t(std::ptrdiff_t(range.end) + delta);
    if (auto keys = m_keys.find(section); keys != m_keys.end()) {
        const size_t offset = line - range.header;
        for (auto& [name, at] : keys->second)
            if (at >= offset) at = size_t(std::ptrdiff_t(at) + delta);
    }
}

std::optional<std::string> CIniFile::Find(std::string_view section, std::string_view key) const {
    auto found = findSection(foldedName(section));
    if (!found) return std::nullopt;
    auto line = findKey(*found, foldedName(key));
    if (!line) return std::nullopt;
    return TextCodec::Windows1252ToUtf8(unquote(parse(m_lines[*line].text).value));
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    // A key with an empty value counts as found and gives "", whereas GetInt turns that into the
    // default.
    if (auto v = Find(section, key)) return *v;
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return std::string(def);
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int def) const {
    auto v = Find(section, key);
    if (!v || v->empty()) return def;
    return parseInt(*v);
}

bool CIniFile::HasSection(std::string_view section) const { return findSection(foldedName(section)).has_value(); }

std::vector<std::string> CIniFile::GetSectionNames() const {
    buildIndex();
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const SectionRange& range : m_sections) {
        const std::string_view name = parse(m_lines[range.header].text).name;
        if (seen.insert(fold(name)).second) names.push_back(TextCodec::Windows1252ToUtf8(name));
    }
    return names;
}

size_t CIniFile::GetKeyCount() const {
    buildIndex();
    size_t count = 0;
    // m_index has one entry per name, so repeated sections are left out; the set counts a repeated
    // key once.
    for (const auto& entry : m_index) {
        const SectionRange& range = m_sections[entry.second];
        std::unordered_set<std::string> keys;
        for (size_t i = range.header + 1; i < range.end; ++i) {
            Parsed p = parse(m_lines[i].text);
            if (p.kind == Kind::Key) keys.insert(fold(p.name));
        }
        count += keys.size();
    }
    return count;
}

bool CIniFile::IsBlank() const {
    for (const Line& l : m_lines) {
        Kind k = parse(l.text).kind;
        if (k != Kind::Blank && k != Kind::Comment) return false;
    }
    return true;
}

std::vector<std::string> CIniFile::GetKeyNames(std::string_view section) const {
    std::vector<std::string> names;
    auto found = findSection(foldedName(section));
    if (!found) return names;
    const SectionRange range = m_sections[*found];
    std::unordered_set<std::string> seen;
    // Walks the lines instead of the map from keysOf, which has neither file order nor the names'
    // own spelling.
    for (size_t i = range.header + 1; i < range.end; ++i) {
        Parsed p = parse(m_lines[i].text);
        if (p.kind == Kind::Key && seen.insert(fold(p.name)).second)
            names.push_back(TextCodec::Windows1252ToUtf8(p.name));
    }
    return names;
}

void CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionText(trim(fileText(section)));
    const std::string keyText(trim(fileText(key)));
    const std::string valueText = fileText(value);
    const Eol eol = newLineEnd();

    if (auto found = findSection(fold(sectionText))) {
        const std::string foldedKey = fold(keyText);
        if (auto line = findKey(*found, foldedKey)) {
            std::string name(parse(m_lines[*line].text).name);
            m_lines[*line].text = name + "=" + valueText;
            return;  // no line moved: the index stays valid
        }
        const SectionRange range = m_sections[*found];
        size_t at = bodyEnd(range);
        while (at > range.header + 1 && parse(m_lines[at - 1].text).kind == Kind::Blank) --at;
        // Without an end on the line above, the new key would join it: "x=1" closing the file
        // would become "x=1y=2".
        if (m_lines[at - 1].eol == Eol::None) m_lines[at - 1].eol = eol;
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), Line{keyText + "=" + valueText, eol});
        // A key that reads as a header or a comment changes the sections: read them again.
        const Parsed added = parse(m_lines[at].text);
        // The name is compared as well as the kind: a key given as "a=b" reads back as the key
        // "a".
        if (added.kind != Kind::Key || fold(added.name) != foldedKey) {
            invalidate();
            return;
        }
        shiftLines(*found, at, 1);
        if (auto keys = m_keys.find(*found); keys != m_keys.end()) keys->second.emplace(foldedKey, at - range.header);
        return;
    }
    buildIndex();
    if (!m_lines.empty()) {
        if (m_lines.back().eol == Eol::None) m_lines.back().eol = eol;
        if (parse(m_lines.back().text).kind != Kind::Blank) {
            m_lines.push_back({"", eol});
            // The separating blank line falls to the section that was last, so its range grows by
            // one to reach the new header.
            if (!m_sections.empty()) ++m_sections.back().end;
        }
    }
    m_lines.push_back({"[" + sectionText + "]", eol});
    m_lines.push_back({keyText + "=" + valueText, eol});
    // A header that does not read back as the name (a "]" in it) is left to a full re-read.
    if (fold(parse(m_lines[m_lines.size() - 2].text).name) != fold(sectionText) ||
        parse(m_lines.back().text).kind != Kind::Key) {
        invalidate();
        return;
    }
    m_sections.push_back({m_lines.size() - 2, m_lines.size()});
    // The look-up at the top found no section of this name, so this entry cannot compete with an
    // earlier one.
    m_index.emplace(std::hash<std::string_view>()(fold(sectionText)), m_sections.size() - 1);
}

bool CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto found = findSection(foldedName(section));
    if (!found) return false;
    const std::string foldedKey = foldedName(key);
    auto line = findKey(*found, foldedKey);
    if (!line) return false;
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(*line));
    // The same key further down the section becomes the one a look-up finds.
    m_keys.erase(*found);
    // With the key map dropped, this moves only the section ranges; the next key look-up makes the
    // map again.
    shiftLines(*found, *line, -1);
    return true;
}

bool CIniFile::DeleteSection(std::string_view section) {
    const std::string folded = foldedName(section);
    bool any = false;
    // Each round removes the first section of the name, header included, so a repeated one is
    // found next and the loop ends. The index must be marked stale before that look-up, as the
    // erased lines shift those behind them.
    while (auto found = findSection(folded)) {
        const SectionRange range = m_sections[*found];
        size_t end = bodyEnd(range);
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(range.header), m_lines.begin() + std::ptrdiff_t(end));
        invalidate();
        any = true;
    }
    return any;
}
