/*
 * Shows help by topic number: ShowHelp prefers the topic's page in the help folder and otherwise
 * opens its web address. The two lookups turn dialog and command ids into topics through small
 * tables. The folder, page viewer and address opener can be replaced for the whole process, which
 * affects later calls.
 */
#include "app/shell/HelpService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/shell/AppServices.h"
#include "app/shell/CommandId.h"
#include "app/shell/HelpWindow.h"

namespace CX {

namespace {

struct SHelpPair {
    int key;
    int topic;
};

// Dialog template → topic.
const SHelpPair kDialogTopics[] = {
    {378, 1390},  // choosing among unpacked MIDI files
    {381, 1395},  // initial web page
    {494, 1400}, {1737, 1680}, {2053, 2680},
};

// Command or resource → topic; 0 marks commands that have no page of their own.
const SHelpPair kContextTopics[] = {
    {CommandId::FileNew, 1490},
    {CommandId::FileOpen, 1390},
    {CommandId::FileSave, 1500},
    {CommandId::FilePrint, 1580},
    {CommandId::HelpUsersGuide, 1000},
    {CommandId::HelpQuickStartTutorial, 1230},
    {CommandId::HelpKeyboardShortcuts, 5320},
    {CommandId::FileExit, 0},
};

// A static inside a function is made on first use, so the setters work even while other static
// objects are still being built.
QString& FolderOverride() {
    static QString folder;
    return folder;
}
std::function<bool(const QString&)>& Viewer() {
    static std::function<bool(const QString&)> viewer;
    return viewer;
}
std::function<bool(const QString&)>& Opener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

}  // namespace

int CHelpService::FindHelpIdForCommand(int dialogId) {
    for (const SHelpPair& pair : kDialogTopics)
        if (pair.key == dialogId) return pair.topic;
    return 0;
}

// Only an id missing from the table gets the contents; a listed 0, as for FileExit, is returned as
// 0.
int CHelpService::FindHelpIdForContext(int id) {
    for (const SHelpPair& pair : kContextTopics)
        if (pair.key == id) return pair.topic;
    return kContents;
}

QString CHelpService::HelpFolder() {
    if (!FolderOverride().isEmpty()) return FolderOverride();
    // A program in /opt/x/bin gives /opt/x/share/cantrix/help.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/cantrix/help"));
}

void CHelpService::SetHelpFolder(const QString& folder) { FolderOverride() = folder; }

QString CHelpService::LocalPage(int topic) {
    const QString path = HelpFolder() + QStringLiteral("/%1.html").arg(topic);
    return QFileInfo(path).isFile() ? path : QString();
}

QString CHelpService::OnlineAddress(int topic) {
    return QString::fromLatin1(kOnlineHelpAddress) + QStringLiteral("&contextID=%1").arg(topic);
}

bool CHelpService::ShowHelp(int topic) {
    const QString page = LocalPage(topic);
    if (!page.isEmpty()) {
        // The viewer's answer is final: if it fails, the web address is not tried.
        if (Viewer()) return Viewer()(page);
        return CHelpWindow::Instance().ShowPage(page);
    }
    return CAppServices::OpenUrl(OnlineAddress(topic), Opener());
}

void CHelpService::SetPageViewer(std::function<bool(const QString&)> viewer) { Viewer() = std::move(viewer); }

void CHelpService::SetUrlOpener(std::function<bool(const QString&)> opener) { Opener() = std::move(opener); }

}  // namespace CX
