// The program's file dialog: kinds, per-type folders, the extra controls and
// the names a save refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/shell/CustomFileDialog.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// Tests the file dialog by the way its openers use it: they set the static NextFileDialogKind, and
// sometimes NextFileDialogFolder, and the next dialog built takes both and clears them. The kind
// then decides the controls, the title, the file type and the names that are refused or
// questioned. Settings come from a SettingsRun over files in a temporary folder, so a second run
// over the same files shows what was really stored. A scripted prompt answers the questions and
// records their text, and runWith stands in for the user.
const QStringList kSongFilters{"Song files (*.ond)", "MIDI files (*.mid *.kar)"};
const QStringList kXmlFilters{"MusicXML files (*.xml)"};

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both values are static and outlive a dialog, so one left over from an earlier test would
        // steer the first dialog of this one.
        CCustomFileDialog::NextFileDialogKind = 0;
        CCustomFileDialog::NextFileDialogFolder.clear();
        m_folder = m_files.tmp.path() + "/work";
        QDir().mkpath(m_folder);
    }
    // A test's handler may capture its local variables by reference, so it must not stay set once
    // that test is over.
    void TearDown() override { CCustomFileDialog::SetTranscriptionOptionsHandler({}); }

    // Runs the dialog as its opener would, typing `name` and pressing the accept button.
    int runWith(CCustomFileDialog& dialog, const QString& name) {
        // The timer fires only once DoModal runs its event loop, so the name is typed into a
        // running dialog. `name` is copied into the lambda, while `dialog` outlives the call.
        QTimer::singleShot(0, &dialog, [&dialog, name] {
            dialog.selectFile(name);
            dialog.accept();
            if (dialog.isVisible()) dialog.reject();  // a refused name must not hang the test
        });
        // A refused name leaves the dialog open and the lambda then rejects it, so Rejected is how
        // a refusal shows up in the tests.
        return dialog.DoModal();
    }

    // Has to stay above m_run, which is built from it and must be destroyed before it.
    SettingsFiles m_files;
    SettingsRun m_run{m_files};
    CScriptedPrompt m_prompt;
    QString m_folder;
};

TEST_F(FileDialogTest, SavingASongUnderAnExportNameIsRefused) {
    const QString exportMessage =
        "Please use the Export command in the File menu to export a MIDI, Karaoke, or MusicXml file.";
    // The mixed case in x.KAR shows that the refusal ignores the case of the extension.
    for (const char* name : {"x.mid", "x.KAR", "x.xml", "x.musicxml"}) {
        SCOPED_TRACE(name);
        CCustomFileDialog::NextFileDialogKind = kDialogSave;
        CCustomFileDialog dialog(m_run.settings, "Save As", "ond", kSongFilters);
        dialog.setDirectory(m_folder);
        EXPECT_EQ(runWith(dialog, m_folder + "/" + name), QDialog::Rejected);
        ASSERT_FALSE(m_prompt.Prompts().empty());
        EXPECT_EQ(m_prompt.Prompts().back().text, exportMessage);
        EXPECT_FALSE(QFile::exists(m_folder + "/" + name));
    }
    // Four names give one message each. The count is still 4 after song.ond below, so a proper
    // name raises no prompt.
    EXPECT_EQ(m_prompt.Prompts().size(), 4u);

    CCustomFileDialog::NextFileDialogKind = kDialogSave;
    CCustomFileDialog dialog(m_run.settings, "Save As", "ond", kSongFilters);
    EXPECT_EQ(runWith(dialog, m_folder + "/song.ond"), QDialog::Accepted);
    EXPECT_EQ(m_prompt.Prompts().size(), 4u);
    EXPECT_EQ(dialog.selectedFiles().value(0), m_folder + "/song.ond");
}

TEST_F(FileDialogTest, ExportsTakeTheirOwnExtensionsAndAskForOthers) {
    // `asks` tells whether the extension is questioned, and `answer` is the reply queued for it.
    // An export takes its sibling extension silently, such as a.kar when "mid" is expected, but
    // a.txt is questioned and saved only on Yes. The zip kind takes a.mid without a question.
    const struct {
        int kind;
        const char* ext;
        const char* name;
        bool asks;
        EPromptAnswer answer;
        int result;
    } cases[] = {
        {kDialogExportMidi, "mid", "a.kar", false, EPromptAnswer::Yes, QDialog::Accepted},
        {kDialogExportMidi, "mid", "a.mid", false, EPromptAnswer::Yes, QDialog::Accepted},
        {kDialogExportMidi, "mid", "a.txt", true, EPromptAnswer::Yes, QDialog::Accepted},
        {kDialogExportMidi, "mid", "a.txt", true, EPromptAnswer::No, QDialog::Rejected},
        {kDialogExportMusicXml, "xml", "a.musicxml", false, EPromptAnswer::Yes, QDialog::Accepted},
        {kDialogExportMusicXml, "xml", "a.mid", true, EPromptAnswer::No, QDialog::Rejected},
        {kDialogSave, "ond", "a.txt", true, EPromptAnswer::No, QDialog::Rejected},
        {kDialogSaveZip, "zip", "a.mid", false, EPromptAnswer::Yes, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        // Each case gets its own prompt, so Prompts()[0] belongs to this case and an answer that
        // was not needed cannot reach the next one.
        CScriptedPrompt prompt;
        prompt.Queue(c.answer);
        CCustomFileDialog::NextFileDialogKind = c.kind;
        CCustomFileDialog dialog(m_run.settings, "Export", c.ext, {});
        EXPECT_EQ(runWith(dialog, m_folder + "/" + c.name), c.result);
        if (!c.asks) {
            EXPECT_TRUE(prompt.Prompts().empty());
            continue;
        }
        ASSERT_FALSE(prompt.Prompts().empty());
        // For a.txt with "mid" the text names the full path and then '.mid', the extension that
        // was expected.
        EXPECT_EQ(prompt.Prompts()[0].text,
                  QString("File %1/%2 is expected to have a '.%3' file extension.\nAre you sure that you want to save "
                          "the file with this name?")
                      .arg(m_folder, c.name, c.ext));
        // Declining brings a second prompt, a plain notice, so two are recorded. After Yes the
        // dialog is simply accepted.
        if (c.answer == EPromptAnswer::No) {
            ASSERT_EQ(prompt.Prompts().size(), 2u);
            EXPECT_EQ(prompt.Prompts()[1].text, "File not saved at your request.");
        }
    }
}

TEST_F(FileDialogTest, TheMidiFilterOffersTranscriptionOptions) {
    int shown = 0;
    CCustomFileDialog::SetTranscriptionOptionsHandler([&](QWidget*) { ++shown; });
    CCustomFileDialog::NextFileDialogKind = kDialogOpen;
    CCustomFileDialog dialog(m_run.settings, "Open", "ond", kSongFilters);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // isHidden() is used because it tells whether the control itself was hidden. isVisible() would
    // be false for every control until the dialog is shown.
    EXPECT_TRUE(dialog.TranscriptionButton()->isHidden()) << "the song filter hides it";
    EXPECT_TRUE(dialog.QuantizeCheck()->isHidden());

    dialog.show();
    // This is the object name Qt gives the type list in its own dialog; a native dialog would have
    // no such child.
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setFocus();
    // A key press changes the filter as a user would. Setting the index from code would not send
    // the signal that reports a user's choice.
    QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(dialog.selectedNameFilter(), kSongFilters[1]);
    EXPECT_FALSE(dialog.TranscriptionButton()->isHidden());
    EXPECT_TRUE(dialog.QuantizeCheck()->isHidden()) << "an open dialog offers no MIDI export options";
    QTest::mouseClick(dialog.TranscriptionButton(), Qt::LeftButton);
    EXPECT_EQ(shown, 1);

    // Going back to the song filter must hide the button again, not just leave it as it was.
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_TRUE(dialog.TranscriptionButton()->isHidden());
    dialog.reject();
}

TEST_F(FileDialogTest, EachKindShowsItsOwnControls) {
    // `midiOptions` stands for three controls that appear together: the quantize check, the
    // repeats check and the note. `tip` is true only for the plain save.
    const struct {
        int kind;
        bool open, transcription, midiOptions, tip;
        int type;
        const char* label;
    } cases[] = {
        {kDialogOpen, true, false, false, false, kFileSong, "song files"},
        {kDialogSave, false, false, false, true, kFileSong, "song files"},
        {kDialogSaveZip, false, true, false, false, kFileSong, "song files"},
        {kDialogSaveTemplate, false, false, false, false, kFileTemplate, "song templates"},
        {kDialogExportMidi, false, false, true, false, kFileSong, "song files"},
        {kDialogExportMusicXml, false, false, false, false, kFileMusicXml, "MusicXML files"},
        {kDialogOpenOther, true, false, false, false, kFileSong, "song files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CCustomFileDialog::NextFileDialogKind = c.kind;
        // Apart from MIDI export, each kind gets the song filters. The zip row still shows the
        // transcription button and the MusicXML row still has its own type, so these follow the
        // kind and not the filter.
        const QStringList filters = c.kind == kDialogExportMidi ? QStringList{"MIDI files (*.mid)"} : kSongFilters;
        CCustomFileDialog dialog(m_run.settings, "Title", "ond", filters);
        // Building the dialog resets the kind to 0, so an opener has to set it again before each
        // dialog.
        EXPECT_EQ(CCustomFileDialog::NextFileDialogKind, 0) << "the kind is used once";
        EXPECT_EQ(dialog.Kind(), c.kind);
        EXPECT_EQ(dialog.acceptMode() == QFileDialog::AcceptOpen, c.open);
        EXPECT_EQ(!dialog.TranscriptionButton()->isHidden(), c.transcription);
        EXPECT_EQ(!dialog.QuantizeCheck()->isHidden(), c.midiOptions);
        EXPECT_EQ(!dialog.RepeatsCheck()->isHidden(), c.midiOptions);
        EXPECT_EQ(!dialog.MidiNote()->isHidden(), c.midiOptions);
        EXPECT_EQ(!dialog.ExportTip()->isHidden(), c.tip);
        EXPECT_EQ(dialog.FileType(), c.type);
        EXPECT_EQ(dialog.DefaultFolderCheck()->text(), QString("Set directory as default for ") + c.label);
        // The template kind replaces the title it was given.
        EXPECT_EQ(dialog.windowTitle(), c.kind == kDialogSaveTemplate ? "Save As Template" : "Title");
    }
}

TEST_F(FileDialogTest, ADefaultFolderForMusicXmlHoldsInTheNextRun) {
    {
        CCustomFileDialog::NextFileDialogKind = kDialogExportMusicXml;
        CCustomFileDialog dialog(m_run.settings, "Export MusicXML", "xml", kXmlFilters);
        EXPECT_EQ(dialog.InitialFolder(), m_files.roots().documents + "/Songs");
        EXPECT_TRUE(dialog.DefaultFolderCheck()->isChecked()) << "the Songs folder is the default";
        dialog.setDirectory(m_folder);
        // QFileDialog sends this signal when the user enters a folder, not when setDirectory is
        // called, so the test sends it for the check box to compare again.
        emit dialog.directoryEntered(m_folder);
        EXPECT_FALSE(dialog.DefaultFolderCheck()->isChecked());
        dialog.show();
        dialog.DefaultFolderCheck()->click();
        EXPECT_TRUE(dialog.DefaultFolderCheck()->isChecked());
        // The dialog is rejected, yet the next run finds the new folder: the default is stored
        // when the box is clicked, not when the dialog is accepted.
        dialog.reject();
    }
    // A new run over the same files sees only what the first one has written out, as m_run is
    // still alive here.
    SettingsRun next(m_files);
    CCustomFileDialog::NextFileDialogKind = kDialogExportMusicXml;
    CCustomFileDialog dialog(next.settings, "Export MusicXML", "xml", kXmlFilters);
    EXPECT_EQ(dialog.InitialFolder(), m_folder);
    EXPECT_EQ(dialog.directory().absolutePath(), m_folder);
    EXPECT_TRUE(dialog.DefaultFolderCheck()->isChecked());
    // Songs keep their own folder.
    CCustomFileDialog::NextFileDialogKind = kDialogSave;
    CCustomFileDialog song(next.settings, "Save", "ond", kSongFilters);
    // The default was changed for MusicXML alone, so song files still start in the Songs folder.
    EXPECT_EQ(song.InitialFolder(), m_files.roots().documents + "/Songs");
}

TEST_F(FileDialogTest, TheChosenFolderAndTheOneShotFolderLeadTheNextDialogs) {
    const QString other = m_files.tmp.path() + "/other";
    QDir().mkpath(other);
    {
        CCustomFileDialog::NextFileDialogKind = kDialogSave;
        CCustomFileDialog dialog(m_run.settings, "Save", "ond", kSongFilters);
        // Accepting is what makes m_folder the last chosen folder.
        EXPECT_EQ(runWith(dialog, m_folder + "/tune.ond"), QDialog::Accepted);
    }
    CCustomFileDialog::NextFileDialogFolder = other;
    {
        CCustomFileDialog dialog(m_run.settings, "Open", "ond", kSongFilters);
        // The one-shot folder wins over the last chosen one, but only for this dialog.
        EXPECT_EQ(dialog.InitialFolder(), other);
        EXPECT_TRUE(CCustomFileDialog::NextFileDialogFolder.isEmpty());
        EXPECT_FALSE(dialog.DefaultFolderCheck()->isChecked()) << "the check compares with the stored default";
    }
    CCustomFileDialog dialog(m_run.settings, "Open", "ond", kSongFilters);
    // The dialog before was never accepted, so its folder was not remembered and the one from the
    // save leads again. It serves an open dialog too.
    EXPECT_EQ(dialog.InitialFolder(), m_folder);
}

TEST_F(FileDialogTest, ReplacingAFileAsksFirst) {
    QFile existing(m_folder + "/old.ond");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Only one answer is queued, for the first dialog.
    m_prompt.Queue(EPromptAnswer::No);
    CCustomFileDialog::NextFileDialogKind = kDialogSave;
    CCustomFileDialog dialog(m_run.settings, "Save", "ond", kSongFilters);
    EXPECT_EQ(runWith(dialog, existing.fileName()), QDialog::Rejected);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_TRUE(m_prompt.Prompts()[0].text.endsWith("already exists.\nDo you want to replace it?"));

    CCustomFileDialog::NextFileDialogKind = kDialogSave;
    CCustomFileDialog again(m_run.settings, "Save", "ond", kSongFilters);
    // No answer is queued this time, so the prompt gives its default reply, which lets the save go
    // through.
    EXPECT_EQ(runWith(again, existing.fileName()), QDialog::Accepted);
}

TEST_F(FileDialogTest, FilterPatterns) {
    // Starts at a value outside the file types, so the first check proves that the call filled it
    // in.
    int type = -1;
    EXPECT_TRUE(CCustomFileDialog::FileTypeOfPattern("*.xml", type));
    EXPECT_EQ(type, kFileMusicXml);
    EXPECT_TRUE(CCustomFileDialog::FileTypeOfPattern("*.mid", type));
    EXPECT_EQ(type, kFileSong);
    EXPECT_TRUE(CCustomFileDialog::FileTypeOfPattern("*.sty", type));
    EXPECT_EQ(type, kFileStyle);
    // Patterns are matched with their case, and a string holding two patterns is not split up.
    EXPECT_FALSE(CCustomFileDialog::FileTypeOfPattern("*.MID", type));
    EXPECT_FALSE(CCustomFileDialog::FileTypeOfPattern("*.mid *.kar", type));
}

TEST_F(FileDialogTest, Screenshots) {
    // The pictures are saved beside the test program.
    const QString out = QCoreApplication::applicationDirPath();
    {
        CCustomFileDialog::NextFileDialogKind = kDialogExportMidi;
        CCustomFileDialog dialog(m_run.settings, "Export as MIDI or Karaoke File", "mid",
                                 {"MIDI files (*.mid)", "Karaoke files (*.kar)"});
        dialog.setDirectory(m_folder);
        dialog.resize(760, 520);
        dialog.show();
        // Lets the pending layout and paint events run, so that the picture shows the finished
        // dialog.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(out + "/FileDialogExportMidi.png"));
    }
    {
        CCustomFileDialog::NextFileDialogKind = kDialogSave;
        CCustomFileDialog dialog(m_run.settings, "Save As", "ond", {"Song files (*.ond)"});
        dialog.resize(760, 480);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(out + "/FileDialogSaveAs.png"));
    }
    CCustomFileDialog::NextFileDialogKind = kDialogOpen;
    CCustomFileDialog dialog(m_run.settings, "Open", "ond", kSongFilters);
    dialog.selectNameFilter(kSongFilters[1]);
    // selectNameFilter does not report a user's choice, so the signal is sent by hand to bring up
    // the controls of the MIDI filter.
    emit dialog.filterSelected(kSongFilters[1]);
    dialog.resize(760, 480);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(out + "/FileDialogOpen.png"));
}

}  // namespace
}  // namespace CX
