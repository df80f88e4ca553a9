// The settings store in place of the registry, on a file of its own.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/core/SettingsChangeSet.h"
#include "platform/core/SettingsStore.h"

namespace {

// Writes typed values through one store and reads them back through others on the same file, and
// through a plain stream where the text on disk matters. Without a change set each write is in the
// file when it returns. While a CSettingsChangeSet is open, writes are held back, yet stores on
// the file already read them, and Commit on the outermost set puts them in the file together. Each
// test that touches a file works in its own temporary folder.
TEST(SettingsStore, KeepsTypedValuesUnderSectionAndKeyNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Cantrix.conf").toStdString();
    CSettingsStore store = CSettingsStore::AtFile(path);

    EXPECT_EQ(store.GetProfileInt("SetupOptions", "AdditionalPickupBeats", 1), 1);
    EXPECT_EQ(store.GetProfileString("Songs", "LastSong", "none"), "none");
    // Starts with one byte to show that a failed read empties the vector instead of leaving the
    // old content.
    std::vector<BYTE> bytes{9};
    EXPECT_FALSE(store.GetProfileBinary("PitchColors", "ScreenRGB", bytes));
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(store.WriteProfileInt("SetupOptions", "AdditionalPickupBeats", 3));
    EXPECT_TRUE(store.WriteProfileInt("SetupOptions", "Negative", -7));
    EXPECT_TRUE(store.WriteProfileString("Songs", "LastSong", "/home/me/Caf\xC3\xA9 \xE6\x97\xA5.ond"));
    // A zero byte, an equals sign, a line break and bytes above 0x7F would each upset a plain
    // key=value line, so the blob must come back byte for byte.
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

    // A null value removes the key, and the store opened earlier sees that without being opened
    // again. The other keys of the section stay.
    EXPECT_TRUE(store.WriteProfileString("Songs", "Word", nullptr));
    EXPECT_EQ(other.GetProfileString("Songs", "Word", "gone"), "gone");
    EXPECT_EQ(other.GetProfileString("Songs", "LastSong", "gone"), "/home/me/Caf\xC3\xA9 \xE6\x97\xA5.ond");
    // A null key removes the whole section. Other sections are untouched, as the 3 read below
    // shows.
    EXPECT_TRUE(store.WriteProfileString("Songs", nullptr, nullptr));
    EXPECT_EQ(other.GetProfileString("Songs", "LastSong", "gone"), "gone");
    EXPECT_EQ(other.GetProfileInt("SetupOptions", "AdditionalPickupBeats", 1), 3);
}

TEST(SettingsStore, ProgramNameIsSettable) {
    EXPECT_STREQ(CSettingsStore::kOrganization, "Ondrel");
    EXPECT_EQ(CSettingsStore::ApplicationName(), "Cantrix");
    // The name is static and so shared by the whole process; it is put back below for the tests
    // that follow.
    CSettingsStore::SetApplicationName("CantrixTest");
    EXPECT_EQ(CSettingsStore::ApplicationName(), "CantrixTest");
    CSettingsStore::SetApplicationName("Cantrix");
}

// Opens the file anew on each call, so the text is what is on disk at that moment. A file that
// cannot be opened gives an empty string.
std::string SettingsFileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsStore, ChangeSetWritesOnceAtItsEndAndIsReadMeanwhile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Cantrix.conf").toStdString();
    CSettingsStore store = CSettingsStore::AtFile(path);
    // Written before any set is open, so these two values are in the file and in the text kept as
    // before.
    ASSERT_TRUE(store.WriteProfileString("Songs", "Old", "kept"));
    ASSERT_TRUE(store.WriteProfileString("Fonts", "Title", "Serif"));
    const std::string before = SettingsFileText(path);
    EXPECT_FALSE(CSettingsChangeSet::IsOpen());
    {
        CSettingsChangeSet outer;
        {
            CSettingsChangeSet inner;
            EXPECT_TRUE(CSettingsChangeSet::IsOpen());
            EXPECT_TRUE(store.WriteProfileInt("Setup", "Count", 4));
            // The same key twice in one set: the later value wins, so 5 is read and committed, not
            // 4.
            EXPECT_TRUE(store.WriteProfileInt("Setup", "Count", 5));
            // Order matters here: the section is cleared first and then gets Lyrics. Title must
            // stay gone while Lyrics survives, so a removal covers only what was there before it.
            EXPECT_TRUE(store.WriteProfileString("Fonts", nullptr, nullptr));
            EXPECT_TRUE(store.WriteProfileString("Fonts", "Lyrics", "Sans"));
            const unsigned char blob[] = {0, 0xFF, '\n'};
            EXPECT_TRUE(store.WriteProfileBinary("Bars", "State", blob, sizeof blob));
            EXPECT_TRUE(store.WriteProfileString("Songs", "Old", nullptr));
        }
        // The inner set's end writes nothing while the outer one is open.
        EXPECT_EQ(SettingsFileText(path), before);
        // Every store on the file reads the kept values, removals included.
        CSettingsStore other = CSettingsStore::AtFile(path);
        EXPECT_EQ(other.GetProfileInt("Setup", "Count", 0), 5);
        EXPECT_EQ(other.GetProfileString("Fonts", "Title", "none"), "none");
        EXPECT_EQ(other.GetProfileString("Fonts", "Lyrics"), "Sans");
        EXPECT_EQ(other.GetProfileString("Songs", "Old", "gone"), "gone");
        std::vector<BYTE> bytes;
        EXPECT_TRUE(other.GetProfileBinary("Bars", "State", bytes));
        EXPECT_EQ(bytes, (std::vector<BYTE>{0, 0xFF, '\n'}));
        // Commit closes the set before its scope ends. The destructor that runs later must not
        // undo or repeat anything, which the values read after the block confirm.
        EXPECT_TRUE(outer.Commit());
        EXPECT_FALSE(CSettingsChangeSet::IsOpen());
        EXPECT_NE(SettingsFileText(path), before);
        // Once committed, writes go straight to the file again.
        EXPECT_TRUE(store.WriteProfileInt("Setup", "After", 1));
        EXPECT_NE(SettingsFileText(path).find("After=1"), std::string::npos);
    }
    // No set is open any more, so these values come from the file.
    CSettingsStore fresh = CSettingsStore::AtFile(path);
    EXPECT_EQ(fresh.GetProfileInt("Setup", "Count", 0), 5);
    EXPECT_EQ(fresh.GetProfileString("Fonts", "Title", "none"), "none");
    EXPECT_EQ(fresh.GetProfileString("Fonts", "Lyrics"), "Sans");
    EXPECT_EQ(fresh.GetProfileString("Songs", "Old", "gone"), "gone");
    EXPECT_EQ(fresh.GetProfileInt("Setup", "After", 0), 1);
}

TEST(SettingsStore, ChangeSetRefusesWhatTheStoreRefuses) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Cantrix.conf").toStdString();
    // A FIFO in place of the settings file is something the store refuses to write.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CSettingsStore store = CSettingsStore::AtFile(path);
    CSettingsChangeSet changes;
    // The refusal comes at the write itself, not at the commit, so callers can rely on the result
    // inside a set too.
    EXPECT_FALSE(store.WriteProfileInt("Setup", "Count", 4));
    // The refused 4 was not kept, so the default 7 comes back and the commit has nothing to fail
    // on.
    EXPECT_EQ(store.GetProfileInt("Setup", "Count", 7), 7);
    EXPECT_TRUE(changes.Commit());
}

}  // namespace
