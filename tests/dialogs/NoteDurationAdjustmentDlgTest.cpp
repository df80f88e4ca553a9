/*
 * Checks the dialog that edits playback offsets per written duration, one field for each row. The
 * fixture gives row n the offset -n, so a wrong row shows up as a wrong number. Saving, clearing,
 * restoring and importing are called directly on the dialog, and the results are read from the
 * table it was given. Defaults travel through settings kept in a temporary directory.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>

#include "app/dialogs/NoteDurationAdjustmentDlg.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/song/Song.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/CleanUpDialogsSong.h"

namespace CX {
namespace {

// Members are initialised in the order they are declared: the settings need the directory's path
// and the folders, so both must stand above them. Destruction runs the other way, so the directory
// goes after the settings.
struct NoteDurationAdjustmentDlgTest : ::testing::Test {
    NoteDurationAdjustmentDlgTest() {
        for (int row = 0; row < CNoteDurationAdjustmentDlg::kRowCount; ++row)
            table.SetOffset(CNoteDurationAdjustmentDlg::RowDuration(row), -row);
    }
    // The import chooser is static and outlives the dialog. Resetting it keeps a lambda that
    // refers to a test's local variable from being called by a later test.
    ~NoteDurationAdjustmentDlgTest() override { CNoteDurationAdjustmentDlg::SetImportChooser(nullptr); }

    QTemporaryDir dir;
    CAppFolders folders;
    CAppSettings settings{folders, CSettingsStore::AtFile((dir.path() + "/profile.ini").toStdString()),
                          CSettingsStore::AtFile((dir.path() + "/maker.ini").toStdString())};
    KE::CNoteDurationAdjustmentTable table;
};

TEST(NoteDurationAdjustmentDlgRead, FieldTextAsAdjustment) {
    const struct {
        const char* text;
        // A leading number is read and the rest ignored, so "-20x" gives -20, and text without a
        // number gives 0. The last case shows that six characters are read: "1234567" becomes
        // 123456.
        int value;
    } cases[] = {{"-20x", -20}, {"", 0}, {"  7", 7}, {"+5", 5}, {"abc", 0}, {"-", 0}, {"1234567", 123456}};
    for (const auto& c : cases)
        EXPECT_EQ(CNoteDurationAdjustmentDlg::ReadAdjustment(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(NoteDurationAdjustmentDlgTest, RowsShowTheTableByWrittenDuration) {
    CNoteDurationAdjustmentDlg dialog(table, &settings);
    // Rows are not evenly spaced: 30 and 40 are neighbours, row 8 is 480 and row 12 is 1920.
    EXPECT_EQ(CNoteDurationAdjustmentDlg::RowDuration(0), 30);
    EXPECT_EQ(CNoteDurationAdjustmentDlg::RowDuration(1), 40);
    EXPECT_EQ(CNoteDurationAdjustmentDlg::RowDuration(8), 480);
    EXPECT_EQ(CNoteDurationAdjustmentDlg::RowDuration(12), 1920);
    for (int row = 0; row < CNoteDurationAdjustmentDlg::kRowCount; ++row)
        EXPECT_EQ(dialog.Field(row)->text(), QString::number(-row));
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(QCoreApplication::applicationDirPath() + "/note-duration-adjustment.png"));
}

// Save stores the fields (read as numbers) and ends the dialog; "Save and Apply" also sets the flag.
TEST_F(NoteDurationAdjustmentDlgTest, SaveStoresFieldsAndApplySetsTheFlag) {
    // The second pass opens on the table the first one saved, and the same edits must give the
    // same result.
    for (bool apply : {false, true}) {
        CNoteDurationAdjustmentDlg dialog(table, &settings);
        dialog.Field(8)->setText(QStringLiteral("-20x"));
        dialog.Field(12)->setText(QString());
        dialog.OnSave(apply);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ApplyFlag(), apply);
        EXPECT_EQ(table.GetOffset(480), -20);
        EXPECT_EQ(table.GetOffset(1920), 0);
        // Untouched rows are written back as they were shown: row 0 holds 0 and row 2, duration
        // 60, holds -2.
        EXPECT_EQ(table.GetOffset(30), 0);
        EXPECT_EQ(table.GetOffset(60), -2);
    }
}

// Clear empties the edited table at once; Cancel afterwards does not bring it back.
TEST_F(NoteDurationAdjustmentDlgTest, ClearEmptiesTheEditedTable) {
    CNoteDurationAdjustmentDlg dialog(table, &settings);
    dialog.OnClear();
    // Rejecting after the clear shows that the emptied table does not depend on the dialog being
    // accepted.
    dialog.reject();
    for (int row = 0; row < CNoteDurationAdjustmentDlg::kRowCount; ++row) {
        EXPECT_EQ(dialog.Field(row)->text(), QStringLiteral("0"));
        EXPECT_EQ(table.GetClassOffset(row), 0);
    }
}

// The fields become the program's default; Restore Default brings the default back into the table.
TEST_F(NoteDurationAdjustmentDlgTest, DefaultsRoundTripThroughTheSettings) {
    {
        CNoteDurationAdjustmentDlg dialog(table, &settings);
        dialog.Field(4)->setText(QStringLiteral("-9"));
        dialog.OnSaveAsDefault();
        // Rejected on purpose, so the default must have been stored by the button and not by
        // closing the dialog.
        dialog.reject();
    }
    EXPECT_EQ(table.GetOffset(120), -4);  // Save As Default leaves the edited table alone
    KE::CNoteDurationAdjustmentTable stored;
    settings.GetDurationAdjustments(stored);
    EXPECT_EQ(stored.GetOffset(120), -9);
    // Row 8 was not edited, so the stored default takes over its shown value of -8.
    EXPECT_EQ(stored.GetOffset(480), -8);

    // Sets a value unlike both the old -4 and the stored -9, so the restore has something to
    // replace.
    table.SetOffset(120, -1);
    CNoteDurationAdjustmentDlg dialog(table, &settings);
    dialog.OnRestoreDefault();
    EXPECT_EQ(table.GetOffset(120), -9);
    EXPECT_EQ(dialog.Field(4)->text(), QStringLiteral("-9"));
}

// Import takes a song file's table; a file that cannot be read is reported and changes nothing.
TEST_F(NoteDurationAdjustmentDlgTest, ImportTakesASongFilesTable) {
    auto song = cleanupsong::MakeSong();
    ASSERT_TRUE(song && song->GetNoteDurationTable());
    // Offsets from -10 downwards cannot be mistaken for the fixture's 0, -1, -2 and so on. Class 8
    // gets -18.
    for (int c = 0; c < KE::CNoteDurationAdjustmentTable::kClassCount; ++c)
        song->GetNoteDurationTable()->SetOffset(KE::CNoteDurationAdjustmentTable::ClassBound(c), -10 - c);
    const QString path = dir.path() + "/song.ond";
    ASSERT_TRUE(song->SaveToFile(path.toStdString()).ok);
    QFile bad(dir.path() + "/bad.ond");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a song");
    bad.close();

    CScriptedPrompt prompt;
    CNoteDurationAdjustmentDlg dialog(table, &settings);
    QString chosen = bad.fileName();
    // The lambda holds a reference to the path, so assigning to it later redirects the next import
    // without a new chooser.
    CNoteDurationAdjustmentDlg::SetImportChooser([&chosen](QWidget*) { return chosen; });
    dialog.OnImport();
    EXPECT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(table.GetOffset(480), -8);
    EXPECT_EQ(dialog.Field(8)->text(), QStringLiteral("-8"));

    chosen = path;
    dialog.OnImport();
    // Still one prompt in total, the one for the bad file: the good import reported nothing.
    EXPECT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(table.GetOffset(480), -18);
    EXPECT_EQ(dialog.Field(8)->text(), QStringLiteral("-18"));
}

}  // namespace
}  // namespace CX
