// The data folder is the maker's and program's folder in the XDG
// data folder, made on first use.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

#include "platform/core/DataFolder.h"

namespace {

TEST(DataFolder, LiesInTheXdgDataFolderAndIsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", dir.path().toStdString().c_str(), 1);
    const std::string folder = CDataFolder::GetPath();
    EXPECT_EQ(folder, dir.path().toStdString() + "/Ondrel/Cantrix");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(CDataFolder::GetFilePath("MidiDev.cfg"), folder + "/MidiDev.cfg");
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
