/*
 * Maps a path kind to a full path under one of three roots: the data folder, the documents folder
 * and the installed share folder. DefaultRoots() works the roots out from the desktop's standard
 * places, and GetPath() joins a folder and perhaps a file name to them. The first request for a
 * writable kind also looks for its folder and makes it if it is missing. The flags that remember
 * this look live in the object, so a second object would look, and perhaps ask the user, again.
 */
#include "app/shell/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"

namespace CX {

namespace {

struct SKindPlace {
    const char* folder;  // appended to the data folder ("" for none)
    const char* file;    // appended after the folder, or null
};

}  // namespace

CAppFolders::SRoots CAppFolders::DefaultRoots() {
    SRoots roots;
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    roots.data = data + QStringLiteral("/Ondrel");
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the path would start at "/Cantrix" in the root of the file
    // system, so the home folder stands in.
    if (docs.isEmpty()) docs = QDir::homePath();
    roots.documents = docs + QStringLiteral("/Cantrix");
    // Installed as <prefix>/bin/cantrix with its files in <prefix>/share/cantrix.
    roots.share = QDir::cleanPath(GetProgramFolder() + QStringLiteral("/../share/cantrix"));
    return roots;
}

QString CAppFolders::GetProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString CAppFolders::GetPath(int kind) {
    switch (kind) {
    // The three installed kinds return before the folder check below, so nothing is ever created
    // under the share folder.
    case kPathShareFolder:
        return m_roots.share;
    case kPathHelpFile:
        return m_roots.share + QStringLiteral("/Cantrix.chm");
    case kPathPlugin:
        return m_roots.share + QStringLiteral("/BBPlugin");
    default:
        break;
    }
    // This also guards m_checked, which is indexed by the kind further down.
    if (kind < 0 || kind >= kPathKindCount) return m_roots.data;

    QString folder;
    const char* file = nullptr;
    switch (kind) {
    case kPathIniFile:
        folder = m_roots.data;
        file = "Brenlo.ini";
        break;
    case kPathSongs:
        folder = m_roots.documents + QStringLiteral("/Songs");
        break;
    case kPathTemplates:
        folder = m_roots.documents + QStringLiteral("/Templates");
        break;
    case kPathMidiConfig:
        folder = m_roots.data + QStringLiteral("/Cantrix");
        file = "MidiDev.cfg";
        break;
    case kPathMidiConfigTmp:
        folder = m_roots.data + QStringLiteral("/Cantrix");
        file = "MDevCfg.tmp";
        break;
    case kPathRecover:
        folder = m_roots.data + QStringLiteral("/Cantrix/Recover");
        break;
    case kPathTrace:
        folder = m_roots.data + QStringLiteral("/Cantrix");
        file = "trace.txt";
        break;
    case kPathErrorReport:
        folder = m_roots.data + QStringLiteral("/Cantrix");
        file = "ondrel.dmp";
        break;
    case kPathStyles:
        folder = m_roots.data + QStringLiteral("/BBPlugin/Styles");
        break;
    default:
        break;
    }

    // The flag is set before the attempt, so a failure brings up the prompt once for a kind and
    // not on each call. It belongs to the kind and not to the folder: the MIDI configuration and
    // the trace file share one folder, yet each looks for it once.
    if (!m_checked[size_t(kind)]) {
        m_checked[size_t(kind)] = true;
        if (!QFileInfo(folder).isDir() && CreateFolderForCurrentUser(folder) != 0) {
            const QString text =
                QStringLiteral(
                    "(Warning: 7274) Ondrel %1 needs the following folder but was not able to automatically "
                    "create it:\n\n    %2\n\nPlease use a file manager to create this directory, and make sure\n"
                    "that it has 'write' access.\n\nDo you need help creating this directory?")
                    .arg(QStringLiteral("Cantrix"), QDir::toNativeSeparators(folder));
            if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Warning) ==
                    EPromptAnswer::Yes &&
                m_help)
                m_help(85);
            return folder;
        }
    }
    if (file) return folder + u'/' + QLatin1String(file);
    return folder;
}

}  // namespace CX
