#pragma once
// Running songtool and the outside readers (Verovio through Node.js,
// xmllint, MuseScore) on exported files, as the MusicXML tests do.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

namespace musicxmltest {

struct SProgramRun {
    int status = -1;
    std::string out, err;
};

// Its exit status (-1 when it crashed or ran past five minutes) and both channels.
inline SProgramRun RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(300000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Where Node.js and the installed Verovio package are; empty and a reason when not.
struct SVerovioClient {
    QString node, script;
    std::string missing;
};

inline SVerovioClient FindVerovioClient() {
    SVerovioClient client;
    client.node = QStandardPaths::findExecutable("node");
    client.script = QDir(VEROVIO_CLIENT_DIR).filePath("read.mjs");
    if (client.node.isEmpty())
        client.missing = "Node.js (node) is not installed";
    else if (!QFile::exists(QDir(VEROVIO_CLIENT_DIR).filePath("node_modules/verovio/package.json")))
        client.missing = "the verovio package is not installed (scripts/setup.sh installs it)";
    return client;
}

}  // namespace musicxmltest
