#include "platform/core/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/core/SettingsStore.h"

std::string CDataFolder::GetPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) return {};
    const QString path = base + "/" + CSettingsStore::kOrganization + "/" +
                         QString::fromStdString(CSettingsStore::ApplicationName());
    if (!QDir().mkpath(path)) return {};
    return path.toStdString();
}

std::string CDataFolder::GetFilePath(const std::string& name) {
    const std::string folder = GetPath();
    return folder.empty() ? name : folder + "/" + name;
}
