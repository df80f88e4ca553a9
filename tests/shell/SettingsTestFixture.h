#pragma once
// Settings in files of a temporary folder: one for the program's profile,
// one for the maker's store, and the data folders beside them.
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "tests/appsupport/ScriptedPrompt.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace CX {

struct SettingsFiles {
    QTemporaryDir tmp;
    CAppFolders::SRoots roots() const {
        return {tmp.path() + "/data/Ondrel", tmp.path() + "/docs/Cantrix", tmp.path() + "/share/cantrix"};
    }
    QString profilePath() const { return tmp.path() + "/Cantrix.conf"; }
    QString makerPath() const { return tmp.path() + "/Ondrel.conf"; }
    CSettingsStore profile() const { return CSettingsStore::AtFile(profilePath().toStdString()); }
    CSettingsStore maker() const { return CSettingsStore::AtFile(makerPath().toStdString()); }
    // Every key in the profile, "section/key".
    QStringList profileKeys() const { return QSettings(profilePath(), QSettings::IniFormat).allKeys(); }
    QVariant profileValue(const QString& key) const {
        return QSettings(profilePath(), QSettings::IniFormat).value(key);
    }
};

// A run of the program over the same files: its own folders and settings.
struct SettingsRun {
    explicit SettingsRun(const SettingsFiles& files)
        : folders(files.roots()), settings(folders, files.profile(), files.maker()) {}
    CAppFolders folders;
    CAppSettings settings;
};

}  // namespace CX
