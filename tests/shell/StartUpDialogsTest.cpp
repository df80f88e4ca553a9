// The small dialogs and the version reader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell/ExListBox.h"
#include "app/shell/FileVersionInfo.h"
#include "app/shell/ProgressDlg.h"
#include "app/shell/ReminderDlg.h"
#include "platform/core/SettingsStore.h"

namespace CX {
namespace {

// Covers the version reader, the reminder and progress dialogs and the list box by calling them
// directly, with no main window. The reminder tests share a fixture whose settings file sits in a
// temporary folder, so every test starts without a stored count, and they inspect or click the
// dialog inside the callback that ShowReminder receives. Two tests also save a picture of their
// dialog beside the test program through Picture.
QString Picture(const char* name) { return QCoreApplication::applicationDirPath() + "/" + name; }

TEST(StartUpVersionTest, OnlyTheProgramCarriesAVersion) {
    CFileVersionInfo info;
    // A MIDI file has no version data, so Create fails; the getters must still answer afterwards,
    // with empty strings and 0.
    EXPECT_FALSE(info.Create(QStringLiteral(KE_TEST_DATA_DIR) + "/format2.mid"));
    for (int s = 0; s < CFileVersionInfo::kStringCount; ++s)
        EXPECT_TRUE(info.GetString(CFileVersionInfo::EString(s)).isEmpty());
    EXPECT_EQ(info.GetFileVersion(1), 0);

    ASSERT_TRUE(info.CreateFromModule());
    EXPECT_FALSE(info.GetFileVersionText().isEmpty());
    EXPECT_EQ(info.GetString(CFileVersionInfo::kProductName), "Ondrel Cantrix");
    EXPECT_EQ(info.GetFileVersion(4), 0);  // no such part
    info.Reset();
    EXPECT_TRUE(info.GetFileVersionText().isEmpty());
}

TEST(StartUpVersionTest, VersionPartsComeFromTheTwoWords) {
    CFileVersionInfo info;
    ASSERT_TRUE(info.CreateFromModule());
    const auto& fixed = info.GetFixedInfo();
    // Parts count up from the least significant: words 0x00010002 and 0x00030004 give 1 for part
    // 3, 2 for part 2, 3 for part 1 and 4 for part 0.
    EXPECT_EQ(info.GetFileVersion(3), int(fixed.fileVersionMS >> 16));
    EXPECT_EQ(info.GetFileVersion(2), int(fixed.fileVersionMS & 0xFFFF));
    EXPECT_EQ(info.GetFileVersion(1), int(fixed.fileVersionLS >> 16));
    EXPECT_EQ(info.GetFileVersion(0), int(fixed.fileVersionLS & 0xFFFF));
}

TEST(StartUpVersionTest, TranslationFallsBackFromTheUserLanguage) {
    // The low word of an entry is the language id (0x0407), the high word the code page (0x04B0).
    const std::uint32_t german[] = {0x04B00407};
    // An English user: neither English nor neutral is there, so the first entry.
    EXPECT_EQ(CFileVersionInfo::ChooseTranslation(german, 1, 0x0409), 0x04B00407u);
    const std::uint32_t several[] = {0x04B00407, 0x04E40809, 0x04B00000};
    EXPECT_EQ(CFileVersionInfo::ChooseTranslation(several, 3, 0x0809), 0x04E40809u);  // exact
    // The low ten bits of a language id are its primary language: 0x0409 and 0x0809 both give
    // 0x009, so they match although the regions differ.
    EXPECT_EQ(CFileVersionInfo::ChooseTranslation(several, 3, 0x0409), 0x04E40809u);  // primary language
    EXPECT_EQ(CFileVersionInfo::ChooseTranslation(several, 3, 0x040C), 0x04B00000u);  // neutral
    std::uint32_t entry = 0;
    // The last argument permits a match on the primary language alone. 0x0807 and 0x0407 share
    // 0x007, so the result changes with the flag; 0x0409 fails even with it, because taking the
    // first entry is left to ChooseTranslation.
    EXPECT_FALSE(CFileVersionInfo::FindTranslation(german, 1, 0x0409, entry, true));
    EXPECT_TRUE(CFileVersionInfo::FindTranslation(german, 1, 0x0807, entry, true));
    EXPECT_FALSE(CFileVersionInfo::FindTranslation(german, 1, 0x0807, entry, false));
}

class StartUpReminderTest : public ::testing::Test {
protected:
    // Must stay above the store, whose initializer asks the folder for a path. Destruction runs in
    // reverse, so the store goes before its folder is deleted.
    QTemporaryDir folder;
    CSettingsStore store = CSettingsStore::AtFile(folder.filePath("settings.ini").toStdString());
};

TEST_F(StartUpReminderTest, KeptChoicesRemindFourTimesThenNever) {
    std::vector<int> counts;
    std::vector<bool> again;
    auto keep = [&](CReminderDlg& dialog) {
        counts.push_back(dialog.GetCount());
        again.push_back(dialog.GetRemindAgain());
    };
    // The first call finds nothing stored and shows the default 3. Later calls show one less than
    // the stored count, down to 0; once 0 is stored, calls five and six never reach the callback.
    for (int i = 0; i < 6; ++i)
        CReminderDlg::ShowReminder("Staff Setup", "The option moved.", "ShowOptionInStaffSetupWindow", true, 3, false,
                                   store, keep);
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(again, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(store.GetProfileInt("Reminders", "ShowOptionInStaffSetupWindow", 999), 0);
}

TEST_F(StartUpReminderTest, AStoredOneShowsCountZeroWithNoChosen) {
    store.WriteProfileInt("Reminders", "Tip", 1);
    // Without this flag the test would pass unnoticed if the dialog never appeared, since the
    // checks live in the callback.
    bool shown = false;
    CReminderDlg::ShowReminder("Tip", "Text", "Tip", true, 3, false, store, [&](CReminderDlg& dialog) {
        shown = true;
        EXPECT_EQ(dialog.CountBox()->value(), 0);
        EXPECT_TRUE(dialog.StopButton()->isChecked());
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(store.GetProfileInt("Reminders", "Tip", 999), 0);
}

TEST_F(StartUpReminderTest, MoreInfoClosesTheDialogAndIsReported) {
    const bool more = CReminderDlg::ShowReminder(
        "Reminder", "A feature changed: the staff options are now in the Staff Setup window.", "Info", true, 3, true,
        store, [](CReminderDlg& dialog) {
            dialog.show();
            dialog.grab().save(Picture("startup_reminder.png"));
            // A failed ASSERT here leaves only the lambda; the test itself goes on and then fails
            // on the returned value.
            ASSERT_NE(dialog.MoreInfoButton(), nullptr);
            QTest::mouseClick(dialog.MoreInfoButton(), Qt::LeftButton);
        });
    EXPECT_TRUE(more);
    EXPECT_EQ(store.GetProfileInt("Reminders", "Info", 999), 3);
}

TEST(StartUpProgressTest, CancelSetsTheFlagAndKeepsTheDialog) {
    CProgressDlg dialog("Progress", "Preparing the parts...");
    dialog.SetProgress(60);
    dialog.show();
    dialog.grab().save(Picture("startup_progress.png"));
    EXPECT_EQ(dialog.value(), 60);
    // Takes the first push button found, so another one added ahead of Cancel would get the click
    // instead.
    auto* cancel = dialog.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(dialog.value(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(StartUpListBoxTest, ItemsShowTheirTextCutTo80Characters) {
    CExListBox list;
    list.resize(120, 100);
    list.addItem(QString(100, 'x'));
    list.addItem("short");
    list.show();
    const QPoint first = list.visualItemRect(list.item(0)).center();
    const QPoint second = list.visualItemRect(list.item(1)).center();
    EXPECT_EQ(list.ItemFromPoint(first), 0);
    EXPECT_EQ(list.TipAt(first), QString(80, 'x'));
    EXPECT_EQ(list.TipAt(second), "short");
    // Inside the 100 pixel high list but below its two rows, so no item is hit.
    EXPECT_EQ(list.ItemFromPoint(QPoint(5, 95)), -1);
    EXPECT_TRUE(list.TipAt(QPoint(5, 95)).isEmpty());
}

}  // namespace
}  // namespace CX
