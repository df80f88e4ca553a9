// Reads arbitrary bytes as the program's settings file (an INI-format
// QSettings store). Reading gives values or defaults, never a crash; a value
// written reads back, and the file stays readable.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    if (store.WriteProfileInt("Fuzz", "Value", 12345) && store.GetProfileInt("Fuzz", "Value", 0) != 12345) std::abort();
    return 0;
}
