// The settings file behind a link: a link to a regular file updates the
// file, anything else (here a FIFO made for the test) is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/SettingsStore.h"

namespace {

// Puts links, FIFOs and folders where a settings file is expected, opens a store on them, then
// reads and writes values and looks at what is left on disk. The path goes to the store either
// directly through AtFile or by way of XDG_CONFIG_HOME and a program name. The helpers look at the
// disk without the store, so a value the store merely remembers cannot pass for a written one.
std::string readAll(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat describes the entry itself and does not follow links, so a link to a FIFO gives false here
// and true in isLink. A missing path gives false in both.
bool isFifo(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool isLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Every entry of the folder: a write leaves no temporary file behind.
QStringList entries(const QString& folder) {
    // QDir::System is what makes FIFOs and broken links show up in the list. Sorting by name lets
    // the caller compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SettingsFileLink, ALinkToARegularFileUpdatesItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("real.conf");
    {
        std::ofstream out(target.toStdString());
        out << "[Songs]\nKept=1\n";
    }
    const QString link = dir.filePath("Cantrix.conf");
    // The relative target is resolved against the link's own folder, not the working directory of
    // the test.
    ASSERT_EQ(::symlink("real.conf", QFile::encodeName(link).constData()), 0);

    CSettingsStore store = CSettingsStore::AtFile(link.toStdString());
    EXPECT_EQ(store.GetProfileInt("Songs", "Kept", 0), 1);
    EXPECT_TRUE(store.WriteProfileInt("Songs", "Written", 7));
    EXPECT_TRUE(isLink(link));
    // Read while the store is still alive: the value must be in the file when the write returns,
    // not when the store is destroyed.
    const std::string text = readAll(target);
    EXPECT_NE(text.find("Written=7"), std::string::npos) << text;
    EXPECT_NE(text.find("Kept=1"), std::string::npos) << text;
    QStringList left = entries(dir.path());
    // Lock files may stay beside the link or its target. They are taken out of the list, so any
    // other extra name fails the comparison.
    left.removeAll(QStringLiteral("Cantrix.conf.lock"));
    left.removeAll(QStringLiteral("real.conf.lock"));
    EXPECT_EQ(left, QStringList({"Cantrix.conf", "real.conf"}));
}

// Neither read (a FIFO would block the reader) nor replaced by a regular file.
TEST(SettingsFileLink, AnythingButARegularFileIsNeitherReadNorReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("node");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("linked.conf");
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.conf"));

    // The three cases are a link to a FIFO, the FIFO itself and a folder.
    for (const QString& path : {link, fifo, dir.filePath("folder.conf")}) {
        SCOPED_TRACE(path.toStdString());
        CSettingsStore store = CSettingsStore::AtFile(path.toStdString());
        // Reads fall back to the caller's default, here 5, without reporting an error. Only the
        // writes below tell that the path is refused, by returning false.
        EXPECT_EQ(store.GetProfileInt("Songs", "Value", 5), 5);
        EXPECT_EQ(store.GetProfileString("Songs", "Text", "none"), "none");
        EXPECT_FALSE(store.WriteProfileInt("Songs", "Value", 7));
        EXPECT_FALSE(store.WriteProfileString("Songs", "Text", "x"));
        const BYTE byte = 1;
        EXPECT_FALSE(store.WriteProfileBinary("Songs", "Blob", &byte, 1));
    }
    // Checked after all the writes: a file renamed over one of these paths would have changed its
    // type.
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_TRUE(isLink(link));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.conf")).isDir());
}

// The user's own store, found through the configuration folder, as at start.
TEST(SettingsFileLink, TheUsersStoreLinkedToAFifoIsLeftAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set is kept separately for the restore at the end.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // Set before the store is built, as the store finds its path from it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    const QString maker = QString::fromLatin1(CSettingsStore::kOrganization);
    ASSERT_TRUE(QDir(dir.path()).mkpath("config/" + maker));
    const QString fifo = dir.filePath("node");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("config/" + maker + "/LinkTest.conf");
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(link).constData()), 0);

    CSettingsStore store("LinkTest");
    EXPECT_EQ(QString::fromStdString(store.FilePath()), link);
    EXPECT_EQ(store.GetProfileInt("SetupOptions", "ZoomPercentage", 100), 100);
    EXPECT_FALSE(store.WriteProfileInt("SetupOptions", "ZoomPercentage", 120));
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_TRUE(isLink(link));

    // A FIFO as the maker's store, read as the fallback of every program's:
    // the program's own file is still read and written.
    const QString makerFile = dir.filePath("config/" + maker + ".conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(makerFile).constData(), 0600), 0);
    CSettingsStore other("OtherTest");
    EXPECT_TRUE(other.WriteProfileInt("SetupOptions", "ZoomPercentage", 120));
    // The 120 comes from the program's own file; the default passed here is 100, so a failed read
    // would show.
    EXPECT_EQ(other.GetProfileInt("SetupOptions", "ZoomPercentage", 100), 120);
    EXPECT_TRUE(isFifo(makerFile));

    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
