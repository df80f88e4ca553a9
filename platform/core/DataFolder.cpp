/*
 * Builds the folder path under the user's data location, makes the folder if needed and narrows
 * its permissions to the owner on each call.
 */
#include "platform/core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/core/SettingsStore.h"

std::string CDataFolder::GetPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return {};
    const QString path = base + "/" + CSettingsStore::kOrganization + "/" +
                         QString::fromStdString(CSettingsStore::ApplicationName());
    if (!QDir().mkpath(path)) return {};
    // The MIDI set-up and the program's other files are the user's alone.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path.toStdString();
}

// Falls back to the bare name when there is no folder, so a plain name is then relative to the
// current directory.
std::string CDataFolder::GetFilePath(const std::string& name) {
    const std::string folder = GetPath();
    return folder.empty() ? name : folder + "/" + name;
}
