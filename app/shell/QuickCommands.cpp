/*
 * Matches typed characters against a code table one at a time, posting a command once the buffer
 * equals its code and reporting whether typing may go on.
 */
#include "app/shell/QuickCommands.h"

namespace CX {

const CQuickCommands::Row* CQuickCommands::Table() { return CCommandTable::QuickCodes(); }

bool CQuickCommands::Match(QChar c, const Row* table) {
    m_buffer += c;
    if (table[0].command == 0) return false;
    bool continues = false;
    for (const Row* row = table; row->command != 0; ++row) {
        const QString code = QString::fromLatin1(row->code);
        if (code == m_buffer) {
            // Emptied before posting, so the handler finds no leftover text and may start a new
            // code.
            m_buffer.clear();
            Show();
            if (m_post) m_post(row->command);
            return true;
        }
        // Only longer codes count here: "qme" keeps "qmet" possible, while an equal code has
        // already returned.
        if (!continues && code.size() > m_buffer.size() && code.startsWith(m_buffer)) continues = true;
    }
    if (continues) Show();
    return continues;
}

void CQuickCommands::Start() { SetText(QStringLiteral("q")); }

void CQuickCommands::Clear() { SetText({}); }

QString CQuickCommands::Append(QChar c) {
    if (c.unicode() == 8) {
        if (!m_buffer.isEmpty()) m_buffer.chop(1);
    } else {
        m_buffer += c;
    }
    Show();
    return m_buffer;
}

void CQuickCommands::SetText(const QString& text) {
    m_buffer = text;
    Show();
}

void CQuickCommands::Show() {
    if (m_show) m_show(m_buffer);
}

}  // namespace CX
