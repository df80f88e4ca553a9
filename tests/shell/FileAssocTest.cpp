// File associations through the desktop's own tools, in a private
// XDG_DATA_HOME: taking MIDI files over keeps the
// program that had them, giving them up hands them back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/shell/AssociateWithMidFileDlg.h"
#include "app/shell/FileAssociations.h"
#include "platform/core/SettingsStore.h"

namespace CX {
namespace {

// Hands MIDI and song files to this program and back through the real xdg-mime tool, against a
// throwaway data folder that holds two desktop entries. SetUp builds that folder and points the
// environment at it, and child processes inherit the environment. The outcome is read in three
// places: what GetDefault answers, the text of mimeapps.list, and the settings keys that keep the
// earlier program. The last test needs no fixture, because it checks the shipped desktop and MIME
// files themselves.
bool HasTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Standard error is merged into the returned text, so failure messages show what the tool
// complained about and an empty result means it printed nothing on either channel. The call blocks
// for up to 20 seconds.
QString RunTool(const QString& program, const QStringList& arguments, int* code = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (code) *code = process.exitCode();
    return QString::fromUtf8(process.readAll()).trimmed();
}

class FileAssocTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasTool("xdg-mime")) GTEST_SKIP() << "xdg-mime is not installed";
        savedData = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        // Only the two programs below exist for the desktop's tools.
        qputenv("XDG_DATA_DIRS", home.filePath("system").toUtf8());
        // Must be set before any RunTool call, since each child process takes the environment as
        // it stands when it starts.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        // The test program's own config folder is private already; the list starts empty.
        QFile::remove(MimeAppsList());
        const QString applications = home.filePath("data/applications");
        QDir().mkpath(applications);
        QFile::copy(CANTRIX_APP_DIR "/cantrix.desktop", applications + "/cantrix.desktop");
        QFile other(applications + "/other-player.desktop");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // The entry claims both types, so either can be handed to it, and its Exec is the `true`
        // command, which does nothing.
        other.write(
            "[Desktop Entry]\nType=Application\nName=Other Player\nExec=true "
            "%f\nMimeType=audio/midi;application/x-ondrel-song;\n");
        // Closing writes the buffered text out before xdg-mime looks for the entry.
        other.close();
        CSettingsStore().WriteProfileString(CFileAssociations::kSection, nullptr, nullptr);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedData);
        // The path comes from the config location, not the data location, so putting XDG_DATA_HOME
        // back first does not change which file is removed.
        QFile::remove(MimeAppsList());
        qputenv("XDG_DATA_DIRS", savedDirs);
        CSettingsStore().WriteProfileString(CFileAssociations::kSection, nullptr, nullptr);
    }
    // The user's own defaults, as the desktop stores them.
    static QString MimeAppsList() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    }
    // A missing list reads as empty text, so a check that something is absent also passes when
    // there is no file at all.
    QString UserDefaults() const {
        QFile file(MimeAppsList());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Another program opens both types to begin with.
    static void OtherProgramOpensBoth() {
        RunTool("xdg-mime", {"default", "other-player.desktop", "audio/midi"});
        RunTool("xdg-mime", {"default", "other-player.desktop", "application/x-ondrel-song"});
    }
    // Reads through a store of its own rather than through `associations`. A missing key and an
    // empty one look the same here.
    static QString Kept(const char* key) {
        return QString::fromStdString(CSettingsStore().GetProfileString(CFileAssociations::kSection, key, ""));
    }

    QTemporaryDir home;
    QByteArray savedData, savedDirs;
    CFileAssociations associations;
};

TEST_F(FileAssocTest, TakingMidiFilesKeepsTheEarlierProgramAndGivesItBack) {
    OtherProgramOpensBoth();
    ASSERT_EQ(associations.GetDefault(CFileAssociations::kMidiType), "other-player.desktop");
    EXPECT_FALSE(associations.IsMidiAssociated());

    // The first argument is for MIDI files, the second for song files.
    associations.Apply(true, false);
    EXPECT_TRUE(associations.IsMidiAssociated());
    EXPECT_EQ(Kept(CFileAssociations::kPrevMidiKey), "other-player.desktop");

    // Taken again while ours: the kept program stays the earlier one.
    associations.SavePreviousAssociation(CFileAssociations::kMidiType, CFileAssociations::kPrevMidiKey);
    EXPECT_EQ(Kept(CFileAssociations::kPrevMidiKey), "other-player.desktop");

    associations.Apply(false, false);
    EXPECT_EQ(associations.GetDefault(CFileAssociations::kMidiType), "other-player.desktop");
    // Handing the type back does not clear the kept name.
    EXPECT_EQ(Kept(CFileAssociations::kPrevMidiKey), "other-player.desktop");
}

TEST_F(FileAssocTest, GivingUpWithNothingKeptLeavesNoDefaultOfOurs) {
    OtherProgramOpensBoth();
    // MIDI is passed as false although it was not ours, so the other program must keep it; the
    // last check of this test confirms that.
    associations.Apply(false, true);
    EXPECT_TRUE(associations.IsSongAssociated());
    EXPECT_TRUE(UserDefaults().contains("application/x-ondrel-song=cantrix.desktop"));
    // Song files are taken without keeping the earlier program; given up,
    // the user's list no longer names this program for them.
    associations.Apply(false, false);
    EXPECT_TRUE(Kept(CFileAssociations::kPrevSongKey).isEmpty());
    EXPECT_FALSE(UserDefaults().contains("cantrix.desktop")) << UserDefaults().toStdString();
    // This line must still be there, which also proves that the list was read and not just
    // missing.
    EXPECT_TRUE(UserDefaults().contains("audio/midi=other-player.desktop")) << UserDefaults().toStdString();
}

TEST_F(FileAssocTest, TheDialogsMidiAndKaraokeBoxesGoTogether) {
    OtherProgramOpensBoth();
    CAssociateWithMidFileDlg dialog(associations);
    EXPECT_FALSE(dialog.MidiBox()->isChecked());
    EXPECT_FALSE(dialog.SongBox()->isChecked());
    // Only the karaoke box is touched; the MIDI box has to follow by itself.
    dialog.KarBox()->setChecked(true);
    EXPECT_TRUE(dialog.MidiBox()->isChecked());
    // The dialog is not shown, so it needs a proper size before its picture is taken.
    dialog.adjustSize();
    dialog.grab().save(QStringLiteral(CANTRIX_BUILD_DIR "/file_associations.png"));
    // Accepting applies the boxes: MIDI is on and songs are still off, as in Apply(true, false).
    dialog.accept();
    EXPECT_TRUE(associations.IsMidiAssociated());
    EXPECT_FALSE(associations.IsSongAssociated());
    EXPECT_EQ(Kept(CFileAssociations::kPrevMidiKey), "other-player.desktop");
}

TEST(FileAssocFilesTest, TheDesktopAndMimeFilesAreValid) {
    const QString desktop = QStringLiteral(CANTRIX_APP_DIR "/cantrix.desktop");
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The newlines on both sides pin the whole line, so extra arguments would fail the check.
    EXPECT_TRUE(text.contains("\nExec=cantrix %f\n"));
    EXPECT_TRUE(text.contains("application/x-ondrel-song;"));
    EXPECT_TRUE(text.contains("audio/midi;"));
    if (HasTool("desktop-file-validate")) {
        int code = -1;
        const QString output = RunTool("desktop-file-validate", {desktop}, &code);
        EXPECT_EQ(code, 0) << output.toStdString();
        // Warnings can leave the exit code at 0, so the output has to be empty too.
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
    // Skipping only here lets the checks above run on machines without this tool.
    if (!HasTool("update-mime-database")) GTEST_SKIP() << "shared-mime-info is not installed";
    QTemporaryDir data;
    // The tool reads its sources from a `packages` folder inside the MIME folder it is given.
    const QString packages = data.filePath("mime/packages");
    QDir().mkpath(packages);
    ASSERT_TRUE(QFile::copy(CANTRIX_APP_DIR "/cantrix-mime.xml", packages + "/cantrix.xml"));
    int code = -1;
    const QString output = RunTool("update-mime-database", {data.filePath("mime")}, &code);
    ASSERT_EQ(code, 0) << output.toStdString();
    QFile globs(data.filePath("mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(globs.readAll());
    // Lines in globs2 read weight:type:pattern, so starting at the colon matches the whole type
    // whatever its weight.
    EXPECT_TRUE(table.contains(":application/x-ondrel-song:*.ond")) << table.toStdString();
    // The database is built from this one package, so the *.rmi pattern can come only from it.
    EXPECT_TRUE(table.contains(":audio/midi:*.rmi")) << table.toStdString();
}

}  // namespace
}  // namespace CX
