#pragma once

#include <QString>
#include <functional>

#include "app/shell/CommandTable.h"

namespace CX {

// The typed buffer: a quick command being typed ("qmet" gives 44003) or an
// edit tool's typed shortcut. Every change is shown through the show hook
// (the status bar's pane); a completed code is handed to the post hook.
class CQuickCommands {
public:
    // The codes come from the command table.
    using Row = SQuickCode;

    CQuickCommands() = default;
    CQuickCommands(std::function<void(const QString&)> show, std::function<void(int)> post)
        : m_show(std::move(show)), m_post(std::move(post)) {}

    static const Row* Table();

    // Appends the character; true when it completed a code (posted) or may
    // still grow into one. The table may be replaced for tests.
    bool Match(QChar c, const Row* table = Table());
    void Start();
    void Clear();
    bool IsTyping() const { return m_buffer.startsWith(QLatin1Char('q')); }
    // Backspace (8) removes the last character; answers the new buffer.
    QString Append(QChar c);
    void SetText(const QString& text);
    const QString& Text() const { return m_buffer; }

private:
    void Show();

    QString m_buffer;
    std::function<void(const QString&)> m_show;
    std::function<void(int)> m_post;
};

}  // namespace CX
