/*
 * Exercises a recent-items combo box whose list is kept in an ini file. Each test passes its
 * combos through Configure, which supplies the store, the section and the entry format that adding
 * and saving depend on. The temporary directory lasts for one test, so a second combo configured
 * in the same test reads what the first one saved.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/dialogs/MruComboBox.h"

namespace CX {
namespace mrucomboboxtest {

class MruComboBoxTest : public ::testing::Test {
protected:
    // The fatal assertion needs a void function, and a failure in it leaves this helper but not
    // the test that called it.
    void Configure(CMRUComboBox& combo) {
        combo.SetStore(CSettingsStore::AtFile((m_dir.path() + "/settings.ini").toStdString()));
        combo.SetSection("PlayListFolderMRU");
        ASSERT_TRUE(combo.SetEntryFormat("File #%d"));
    }
    QTemporaryDir m_dir;
};

TEST_F(MruComboBoxTest, LoweringTheMaximumKeepsTheNewestInOrder) {
    CMRUComboBox combo;
    Configure(combo);
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(combo.AddItem(QString("/f%1").arg(i)));
    EXPECT_EQ(combo.SetMaxEntries(3), 10);
    // Cutting ten entries to three drops the oldest. A maximum of 0 is then refused with -1 and 3
    // stays in force.
    EXPECT_EQ(combo.Entries(), (QStringList{"/f10", "/f9", "/f8"}));
    EXPECT_EQ(combo.SetMaxEntries(0), -1);
    EXPECT_EQ(combo.MaxEntries(), 3);
}

TEST_F(MruComboBoxTest, FormatWithoutNumberIsRefused) {
    CMRUComboBox combo;
    Configure(combo);
    EXPECT_FALSE(combo.SetEntryFormat("File #"));
    EXPECT_EQ(combo.EntryFormat(), "File #%d");
    CMRUComboBox blank;
    EXPECT_FALSE(blank.IsConfigValid());
    EXPECT_FALSE(blank.AddItem("/x"));
    EXPECT_FALSE(blank.SaveList());
}

TEST_F(MruComboBoxTest, RepeatedEntryMovesToTopAndListSurvivesReload) {
    {
        CMRUComboBox combo;
        Configure(combo);
        combo.SetRefillAfterAdd(true);
        combo.AddItem("/a");
        combo.AddItem("/b");
        combo.AddItem("/a");
        EXPECT_EQ(combo.Entries(), (QStringList{"/a", "/b"}));
        ASSERT_EQ(combo.count(), 2);
        EXPECT_EQ(combo.itemText(0), "/a");
    }  // saved on destruction
    CMRUComboBox again;
    Configure(again);
    ASSERT_TRUE(again.LoadList());
    again.RefillCombo();
    EXPECT_EQ(again.Entries(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(again.count(), 2);
    again.RemoveAll();
    EXPECT_TRUE(again.Entries().isEmpty());
}

}  // namespace mrucomboboxtest
}  // namespace CX
