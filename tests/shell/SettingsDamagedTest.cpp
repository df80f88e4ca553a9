// A settings file with damaged bytes is copied aside before the store
// rewrites it with what it could read; a sound file is left alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/shell/AppSettings.h"

namespace CX {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SettingsDamaged, ADamagedFileIsKeptAsideOnceForEachDamage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Cantrix.conf");
    const struct {
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"[Songs]\nEnableAutoSave=1\n\n; note\n[SetupOptions]\nZoomPercentage=150\nlong=a\\\n  b\n", false},
        {"[Songs]\r\nEnableAutoSave=1\r\n", false},
        {QByteArray("[Songs]\nEnableAutoSave=1\n\xff\xfe\x01garbage\n[SetupOptions]\nZoomPercentage=150\n"), true},
        {"[Songs]\nno equals sign here\n", true},
        {QByteArray("[Songs]\nA=1\0\n", 13), true},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        const QString message = CAppSettings::KeepDamagedStore(path);
        const QString kept = dir.filePath("Cantrix.damaged.conf");
        EXPECT_EQ(!message.isEmpty(), c.damaged) << c.bytes.toStdString();
        if (c.damaged) {
            EXPECT_TRUE(message.contains("Cantrix.damaged.conf")) << message.toStdString();
            EXPECT_EQ(ReadAll(kept), c.bytes);
            ASSERT_TRUE(QFile::remove(kept));
        }
        EXPECT_EQ(ReadAll(path), c.bytes);  // the store reads it next, as it stands
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Cantrix.conf"});
    }
    // An earlier kept copy is never replaced.
    WriteAll(path, "damaged\n");
    WriteAll(dir.filePath("Cantrix.damaged.conf"), "older");
    EXPECT_TRUE(CAppSettings::KeepDamagedStore(path).contains("Cantrix.damaged.2.conf"));
    EXPECT_EQ(ReadAll(dir.filePath("Cantrix.damaged.conf")), "older");
    EXPECT_EQ(ReadAll(dir.filePath("Cantrix.damaged.2.conf")), "damaged\n");
    // Missing, a folder: nothing to keep.
    EXPECT_TRUE(CAppSettings::KeepDamagedStore(dir.filePath("missing.conf")).isEmpty());
    EXPECT_TRUE(CAppSettings::KeepDamagedStore(dir.path()).isEmpty());
}

}  // namespace
}  // namespace CX
