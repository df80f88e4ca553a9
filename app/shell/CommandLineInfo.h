#pragma once
// The program's command line: flag words (a leading hyphen, or a slash for
// a single word such as "/TRACE"; a path with folders is a file) and the
// file to open.
#include <QString>
#include <QStringList>

namespace CX {

class COndrelCommandLineInfo {
public:
    enum class EShellCommand { FileNew, FileOpen, FileNothing };

    void Parse(const QStringList& arguments);
    void ParseParam(const QString& word, bool isFlag, bool isLast);
    static bool IsFlagWord(const QString& word);

    EShellCommand GetShellCommand() const { return m_command; }
    void SetShellCommand(EShellCommand command) { m_command = command; }
    const QString& GetFileName() const { return m_file; }
    bool IsTraceOn() const { return m_trace; }
    bool IsReportErrorsOn() const { return m_reportErrors; }

private:
    EShellCommand m_command = EShellCommand::FileNew;
    QString m_file;
    bool m_trace = false;
    bool m_reportErrors = false;
};

}  // namespace CX
