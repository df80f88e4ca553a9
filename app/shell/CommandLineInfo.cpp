/*
 * Sorts command-line words into flags and a file name, and keeps the result for the getters.
 */
#include "app/shell/CommandLineInfo.h"

namespace CX {

bool COndrelCommandLineInfo::IsFlagWord(const QString& word) {
    // A lone hyphen or slash is too short to be a flag, so it counts as a file name.
    if (word.size() < 2) return false;
    if (word.startsWith('-')) return true;
    // "/TRACE" is a flag; "/home/x.mid" or "/x.mid" is a file.
    return word.startsWith('/') && word.indexOf('/', 1) < 0 && !word.contains('.');
}

void COndrelCommandLineInfo::Parse(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const bool flag = IsFlagWord(word);
        // Strips one leading mark, or two hyphens, so -trace, --trace and /trace all arrive as
        // "trace".
        ParseParam(flag ? word.mid(word.startsWith("--") ? 2 : 1) : word, flag, i + 1 == arguments.size());
    }
}

void COndrelCommandLineInfo::ParseParam(const QString& word, bool isFlag, bool isLast) {
    (void)isLast;
    if (!isFlag) {
        // Only the first plain word is kept; later ones are dropped.
        if (m_file.isEmpty()) {
            m_file = word;
            m_command = EShellCommand::FileOpen;
        }
        return;
    }
    if (word.compare("trace", Qt::CaseInsensitive) == 0) m_trace = true;
    if (word.compare("reporterrors", Qt::CaseInsensitive) == 0) m_reportErrors = true;
}

}  // namespace CX
