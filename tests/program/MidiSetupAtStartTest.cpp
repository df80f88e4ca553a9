// The MIDI set-up as the program meets it at start, over loopback ports and a
// data folder of the test's own: a synthesizer that changed between two
// starts is played to (or, where the user keeps the old configuration, the
// user is told it is silent), a damaged set-up file is kept and reported,
// and an instrument definition file is imported in the device window and in
// the quick setup.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "ProgramFixture.h"
#include "app/devicewindow/DeviceWindowOpener.h"
#include "app/devicewindow/MidiDeviceConfigCommands.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceDescriptionDlg.h"
#include "app/devicewindow/QuickImportDeviceDlg.h"
#include "app/devicewindow/QuickMidiDeviceSetupDlg.h"
#include "app/shell/CommandId.h"
#include "app/shell/MidiConfigService.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace CX {
namespace {

const char kFirst[] = "First Synth";
const char kSecond[] = "Second Synth";

// Answers the windows the program brings up, one handler per window class
// in turn; a window no handler takes is cancelled.
class CAnswers : public QObject {
public:
    using Handler = std::function<bool(QWidget*)>;  // true: taken
    explicit CAnswers(QWidget* main) : m_main(main) { qApp->installEventFilter(this); }
    ~CAnswers() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    void Add(Handler handler) { m_handlers.push_back(std::move(handler)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* widget = ShownWindow(watched, event, m_main);
        // The device window is modeless and stays.
        if (!widget || dynamic_cast<CMidiDeviceConfigFrameWnd*>(widget) ||
            dynamic_cast<CQuickMidiDeviceSetupDlg*>(widget))
            return false;
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, qApp, [this, target] {
            if (!target) return;
            for (const Handler& handler : m_handlers)
                if (handler(target)) return;
            CancelWindow(target);
        });
        return false;
    }

private:
    QWidget* m_main;
    std::vector<Handler> m_handlers;
};

class MidiSetupAtStartTest : public ProgramFixture {
public:
    void SetUp() override {
        m_oldData = qgetenv("XDG_DATA_HOME");
        UseDataFolder(QStringLiteral("data"));
        ProgramFixture::SetUp();
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    // The program's data folder lies under the test's own.
    void UseDataFolder(const QString& name) { qputenv("XDG_DATA_HOME", dir.filePath(name).toUtf8()); }
    static QString SetupFolder() {
        return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Ondrel/Cantrix");
    }
    static QString SetupPath() { return SetupFolder() + QStringLiteral("/MidiDev.cfg"); }

    // Starts the program anew, as a user starts it again.
    bool StartAgain(const QString& song) {
        watcher.reset();
        program.reset();
        Settle();
        program = std::make_unique<CProgram>();
        program->UsePortSystem(&ports);
        program->App().SetInstanceSocket(dir.filePath(QStringLiteral("socket%1").arg(++m_starts)));
        return StartOn(song);
    }

    static KE::CMidiDeviceConfigManager& MidiSetup() {
        return KE::CMidiPortManager::GetMidiPortManager()->GetConfigManager();
    }

    // The idle turn has written the set-up file, and it reads back.
    bool WaitForSavedSetup() {
        return WaitFor([] {
            return !MidiSetup().IsModified() &&
                   KE::CMidiDeviceConfigManager::Load(SetupPath().toStdString()) != nullptr;
        });
    }

    int NotesSentTo(const char* port) {
        int notes = 0;
        for (const auto& m : ports.GetSent(port))
            if (m.size() >= 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) ++notes;
        return notes;
    }

    bool Said(const QString& part) const {
        for (const auto& shown : prompt.Prompts())
            if (shown.text.contains(part)) return true;
        return false;
    }
    QString AllSaid() const {
        QStringList texts;
        for (const auto& shown : prompt.Prompts()) texts << shown.text;
        return texts.join(QStringLiteral(" | "));
    }

    QByteArray m_oldData;
    int m_starts = 0;
};

TEST_F(MidiSetupAtStartTest, AnotherSynthesizerAtTheNextStartIsPlayedToOrTheSilenceIsTold) {
    struct Row {
        const char* folder;
        bool autoSelect;  // the user's "Auto Select Config At Start Up"
        const char* config;
        const char* heard;  // the port that sounds; null: none, and the user is told
    };
    const Row rows[] = {
        {"auto", true, "Newly Detected Configuration", kSecond},
        {"kept", false, "Default Configuration", nullptr},
    };
    const QString song = SmallSong();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        UseDataFolder(QString::fromLatin1(row.folder));
        ports.Remove(kSecond);
        ports.AddOutput(kFirst, KE::EMidiPortKind::softwareSynth);
        ASSERT_TRUE(StartAgain(song));
        ASSERT_EQ(CMidiConfigService::GetCurrentMidiDeviceConfig()->GetName(), "Default Configuration");
        MidiSetup().SetAutoSelect(row.autoSelect);
        ASSERT_TRUE(WaitForSavedSetup());

        // Another synthesizer today; the first one is gone.
        ports.Remove(kFirst);
        ports.AddOutput(kSecond, KE::EMidiPortKind::softwareSynth);
        const size_t prompts = prompt.Prompts().size();
        ASSERT_TRUE(StartAgain(song));
        KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->GetName(), row.config);
        bool told = false;
        for (size_t i = prompts; i < prompt.Prompts().size(); ++i)
            told = told || (prompt.Prompts()[i].text.contains(QString::fromLatin1(kFirst)) &&
                            prompt.Prompts()[i].text.contains(QStringLiteral("without sound")));
        EXPECT_EQ(told, row.heard == nullptr) << AllSaid().toStdString();

        if (row.heard) {
            // The song sounds on the new synthesizer.
            ports.ClearSent();
            ActiveView()->OnCommand(CommandId::TransportPlayOrStop);
            EXPECT_TRUE(WaitFor([&] { return NotesSentTo(row.heard) > 0; }));
            ActiveView()->OnCommand(CommandId::TransportPlayOrStop);
            WaitFor([] { return !KE::CMidiPortManager::GetMidiPortManager()->GetEngine().IsPlaying(); });
            // The run's last notices reach the view before the program goes.
            Settle();
        }
        // The choice is stored: the next start begins from it.
        ASSERT_TRUE(WaitForSavedSetup());
        auto stored = KE::CMidiDeviceConfigManager::Load(SetupPath().toStdString());
        ASSERT_TRUE(stored && stored->GetCurrentConfig());
        EXPECT_EQ(stored->GetCurrentConfig()->GetName(), row.config);
    }
}

TEST_F(MidiSetupAtStartTest, ADamagedSetupFileIsKeptBesideTheNewOneAndReported) {
    ports.AddOutput(kFirst, KE::EMidiPortKind::softwareSynth);
    const QByteArray damaged("this is not a set-up file, but the user wants it back\n");
    QDir().mkpath(SetupFolder());
    {
        QFile out(SetupPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    }
    ASSERT_TRUE(StartOn(SmallSong()));
    const QString kept = SetupFolder() + QLatin1Char('/') + QLatin1String(KE::kDamagedMidiSetupFileName);
    EXPECT_TRUE(Said(QLatin1String(KE::kDamagedMidiSetupFileName))) << AllSaid().toStdString();
    // The new set-up is saved at idle, beside the kept file, never over it.
    ASSERT_TRUE(WaitForSavedSetup());
    QFile copy(kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    EXPECT_EQ(CMidiConfigService::GetCurrentMidiDeviceConfig()->GetName(), "Default Configuration");

    // The next start reads the new file and says nothing more about it.
    const size_t prompts = prompt.Prompts().size();
    ASSERT_TRUE(StartAgain(SmallSong()));
    EXPECT_EQ(prompt.Prompts().size(), prompts) << AllSaid().toStdString();
}

TEST_F(MidiSetupAtStartTest, AnInstrumentDefinitionFileIsImportedInTheDeviceWindowAndTheQuickSetup) {
    ports.AddOutput("Pocket Module");
    ASSERT_TRUE(StartOn(SmallSong()));
    watcher.reset();
    const QString file = QStringLiteral(KE_TEST_DATA_DIR "/pocketsynth.ins");
    CAnswers answers(program->App().GetMainWindow());
    // The file dialog's answer: the instrument definition file.
    int asked = 0;
    answers.Add([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (!dialog) return false;
        ++asked;
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    // The device window's import: the file's instrument beside the set-up, imported onto the port.
    QStringList described;
    answers.Add([&](QWidget* window) {
        auto* dialog = dynamic_cast<CMidiDeviceDescriptionDlg*>(window);
        if (!dialog) return false;
        EXPECT_TRUE(dialog->IsRead());
        QTreeWidgetItem* device = dialog->FindItem(dialog->FileTree(), CMidiDeviceDescriptionDlg::kDeviceDescription,
                                                   QStringLiteral("Sound Box"));
        QTreeWidgetItem* port = dialog->FindItem(dialog->ConfigTree(), CMidiDeviceDescriptionDlg::kPort,
                                                 QStringLiteral("Pocket Module"));
        for (QTreeWidgetItemIterator it(dialog->FileTree()); *it; ++it) described << (*it)->text(0);
        if (device && port) {
            dialog->FileTree()->setCurrentItem(device);
            dialog->ConfigTree()->setCurrentItem(port);
            dialog->ActionButton()->click();
        }
        dialog->accept();
        return true;
    });
    // The quick setup's import lists the same instrument.
    QStringList models;
    answers.Add([&](QWidget* window) {
        auto* dialog = dynamic_cast<CQuickImportDeviceDlg*>(window);
        if (!dialog) return false;
        EXPECT_TRUE(dialog->IsRead());
        for (int i = 0; i < dialog->List()->count(); ++i) models << dialog->List()->item(i)->text();
        dialog->reject();
        return true;
    });

    program->Frame()->OnCmdMsg(CommandId::SettingsMidiDeviceConfiguration);
    Settle();
    CMidiDeviceConfigFrameWnd* window = OpenDeviceWindow();
    ASSERT_NE(window, nullptr);
    window->Commands()->OnCommand(CMidiDeviceConfigCommands::kImport);
    Settle();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Said(QString::fromLatin1(CMidiDeviceDescriptionDlg::kReadFailed))) << AllSaid().toStdString();
    EXPECT_TRUE(described.contains(QStringLiteral("Pocketsynth"))) << described.join(u',').toStdString();
    KE::CMidiDevice* imported = MidiSetup().FindDevice("Sound Box");
    ASSERT_NE(imported, nullptr);
    // It plays the songs now, on the port it was imported onto.
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    EXPECT_EQ(config->GetDefaultOutputDevice(), imported);
    EXPECT_NE(config->GetOutputPortOfDevice(*imported), nullptr);

    program->Frame()->OnCmdMsg(CommandId::SettingsMidiQuickSetup);
    Settle();
    CQuickMidiDeviceSetupDlg* quick = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<CQuickMidiDeviceSetupDlg*>(w); dialog && dialog->isVisible()) quick = dialog;
    ASSERT_NE(quick, nullptr);
    for (QPushButton* button : quick->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Import Sound Names")) button->click();
    Settle();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(models.contains(QStringLiteral("Pocketsynth: Sound Box"))) << models.join(u',').toStdString();
    EXPECT_FALSE(Said(QStringLiteral("Cannot read"))) << AllSaid().toStdString();
    CloseLeftWindows();
}

}  // namespace
}  // namespace CX
