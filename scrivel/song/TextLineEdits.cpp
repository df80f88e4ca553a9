#include "scrivel/song/TextLineEdits.h"

namespace KE {

CTextLineEdits::CTextLineEdits(std::string_view text) { split(text); }

void CTextLineEdits::split(std::string_view text) {
    m_lines.clear();
    m_lines.push_back({});
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            m_lines.back().text += c;
            continue;
        }
        // One break of two characters, as the cell reads it.
        const char other = c == '\r' ? '\n' : '\r';
        m_lines.back().brk = c;
        if (i + 1 < text.size() && text[i + 1] == other) m_lines.back().brk += text[++i];
        m_lines.push_back({});
    }
}

void CTextLineEdits::Set(int line, std::string_view text) {
    const size_t n = line < 0 ? 0 : size_t(line);
    if (n < m_lines.size()) {
        m_lines[n].text = std::string(text);
    } else {
        m_lines.back().brk = "\n";
        while (m_lines.size() < n) m_lines.push_back({{}, "\n"});
        m_lines.push_back({std::string(text), {}});
    }
    // A text with breaks of its own makes lines of them, as it would in the
    // cell; so does an emptied line between a '\r' and a '\n', which then
    // read as one break.
    const bool joins = text.empty() && n > 0 && n < m_lines.size() && !m_lines[n].brk.empty() &&
                       m_lines[n - 1].brk.size() == 1 && m_lines[n].brk.size() == 1 &&
                       m_lines[n - 1].brk != m_lines[n].brk;
    if (joins || text.find_first_of("\r\n") != std::string_view::npos) split(Text());
}

std::string CTextLineEdits::Text() const {
    std::string out;
    for (const SLine& l : m_lines) {
        out += l.text;
        out += l.brk;
    }
    return out;
}

}  // namespace KE
