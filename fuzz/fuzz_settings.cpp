// Reads arbitrary bytes as the program's settings file (an INI-format
// QSettings store). Reading gives values or defaults, never a crash; a value
// written reads back, and the file stays readable. The program's own settings
// read it as the program starts: every value within what its dialog allows,
// the default fonts parsed from their stored texts.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "platform/core/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Cantrix.conf");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CSettingsStore store = CSettingsStore::AtFile(path.toStdString());
    static const char* const kSections[] = {"Settings", "Options", "Recent File List", "Zoom", "General"};
    static const char* const kKeys[] = {"Zoom", "AutoSaveMinutes", "File1", "MeasureSpacing", "Data", "x"};
    for (const char* section : kSections)
        for (const char* key : kKeys) {
            (void)store.GetProfileInt(section, key, 3);
            (void)store.GetProfileString(section, key, "d");
            std::vector<BYTE> bytes;
            (void)store.GetProfileBinary(section, key, bytes);
        }
    {
        // The same bytes as the program's and the maker's stores, read at start.
        static CX::CAppFolders folders(CX::CAppFolders::SRoots{dir.path() + QStringLiteral("/data"),
                                                               dir.path() + QStringLiteral("/docs"), dir.path()});
        CX::CAppSettings settings(folders, store, CSettingsStore::AtFile(path.toStdString()));
        settings.LoadMusicFontOptions();
        settings.LoadSettings();
        for (int i = 0; i < int(CX::ESetting::Count); ++i) {
            const CX::SSettingDef& def = CX::CAppSettings::Def(CX::ESetting(i));
            const int value = settings.Get(CX::ESetting(i));
            if (value < def.low || value > def.high) std::abort();
        }
        // The default fonts were parsed from their stored texts by LoadSettings.
        std::size_t faces = 0;
        for (int type = 0; type < CX::CAppSettings::kFontTypeCount; ++type)
            faces += settings.GetDefaultFont(type).m_face.size();
        (void)faces;
        (void)settings.GetInitialWebPage();
    }
    if (store.WriteProfileInt("Fuzz", "Value", 12345) && store.GetProfileInt("Fuzz", "Value", 0) != 12345) std::abort();
    return 0;
}
