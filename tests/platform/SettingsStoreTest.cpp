// The settings store in place of the registry, on a file of its own.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "platform/core/SettingsStore.h"

namespace {

TEST(SettingsStore, KeepsTypedValuesUnderSectionAndKeyNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Cantrix.conf").toStdString();
    CSettingsStore store = CSettingsStore::AtFile(path);

    EXPECT_EQ(store.GetProfileInt("SetupOptions", "AdditionalPickupBeats", 1), 1);
    EXPECT_EQ(store.GetProfileString("Songs", "LastSong", "none"), "none");
    std::vector<BYTE> bytes{9};
    EXPECT_FALSE(store.GetProfileBinary("PitchColors", "ScreenRGB", bytes));
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(store.WriteProfileInt("SetupOptions", "AdditionalPickupBeats", 3));
    EXPECT_TRUE(store.WriteProfileInt("SetupOptions", "Negative", -7));
    EXPECT_TRUE(store.WriteProfileString("Songs", "LastSong", "/home/me/Caf\xC3\xA9 \xE6\x97\xA5.ond"));
    const std::vector<BYTE> blob{0, 1, 0xFF, '=', '\n', 0x80};
    EXPECT_TRUE(store.WriteProfileBinary("Practice", "Window", blob.data(), blob.size()));
    EXPECT_TRUE(store.WriteProfileString("Songs", "Word", "abc"));

    // A second store on the same file sees all of it.
    CSettingsStore other = CSettingsStore::AtFile(path);
    EXPECT_EQ(other.GetProfileInt("SetupOptions", "AdditionalPickupBeats", 1), 3);
    EXPECT_EQ(other.GetProfileInt("SetupOptions", "Negative", 0), -7);
    EXPECT_EQ(other.GetProfileString("Songs", "LastSong"), "/home/me/Caf\xC3\xA9 \xE6\x97\xA5.ond");
    EXPECT_TRUE(other.GetProfileBinary("Practice", "Window", bytes));
    EXPECT_EQ(bytes, blob);
    EXPECT_EQ(other.GetProfileInt("Songs", "Word", 5), 5);  // not a number: the default

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[SetupOptions]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("AdditionalPickupBeats=3"), std::string::npos) << text.str();

    EXPECT_TRUE(store.WriteProfileString("Songs", "Word", nullptr));
    EXPECT_EQ(other.GetProfileString("Songs", "Word", "gone"), "gone");
    EXPECT_EQ(other.GetProfileString("Songs", "LastSong", "gone"), "/home/me/Caf\xC3\xA9 \xE6\x97\xA5.ond");
    EXPECT_TRUE(store.WriteProfileString("Songs", nullptr, nullptr));
    EXPECT_EQ(other.GetProfileString("Songs", "LastSong", "gone"), "gone");
    EXPECT_EQ(other.GetProfileInt("SetupOptions", "AdditionalPickupBeats", 1), 3);
}

TEST(SettingsStore, ProgramNameIsSettable) {
    EXPECT_STREQ(CSettingsStore::kOrganization, "Ondrel");
    EXPECT_EQ(CSettingsStore::ApplicationName(), "Cantrix");
    CSettingsStore::SetApplicationName("CantrixTest");
    EXPECT_EQ(CSettingsStore::ApplicationName(), "CantrixTest");
    CSettingsStore::SetApplicationName("Cantrix");
}

}  // namespace
