// The computer's own MIDI ports (here those of a JACK server of the test's
// own, with a synthesizer client on it) are listed and opened once the main
// window is up, on a worker, and the start's configuration is chosen when
// they are there. A key pressed before that (the one that plays a song, say)
// waits for them, so what it starts is heard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../JackTestServer.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"

namespace CX {
namespace {

// Cancels any dialog the start brings up (a choice of configuration).
class CDialogCanceller : public QObject {
public:
    CDialogCanceller() { qApp->installEventFilter(this); }
    ~CDialogCanceller() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            QPointer<QDialog> target(dialog);
            QTimer::singleShot(0, qApp, [target] {
                if (target) target->reject();
            });
        }
        return false;
    }
};

// Notes whether the default output was open when a key reached the window.
class CKeyWitness : public QObject {
public:
    std::function<bool()> portOpen;
    int keys = 0;
    bool openAtKey = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && keys++ == 0) openAtKey = portOpen();
        return false;
    }
};

KE::CMidiOutPort* DefaultOutput() {
    KE::CMidiPortManager* manager = KE::CMidiPortManager::GetMidiPortManager();
    KE::CMidiDeviceConfig* config = manager ? manager->GetConfigManager().GetCurrentConfig() : nullptr;
    KE::CMidiDevice* device = config ? config->GetDefaultOutputDevice() : nullptr;
    return device ? config->GetOutputPortOfDevice(*device) : nullptr;
}

class MidiPortsAfterShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        QSettings().clear();
        // A data folder of the test's own: no set-up of an earlier test.
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        server.Start();
        if (!server.Skip().empty()) GTEST_SKIP() << server.Skip();
        synth = std::make_unique<KE::test::CJackTestClient>();
        ASSERT_TRUE(synth->IsOpen());
        program = std::make_unique<CProgram>();
        program->App().SetInstanceSocket(dir.filePath(QStringLiteral("socket")));
    }
    void TearDown() override {
        program.reset();
        synth.reset();
        server.Stop();
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    QTemporaryDir dir;
    KE::test::CJackTestServer server;
    std::unique_ptr<KE::test::CJackTestClient> synth;
    std::unique_ptr<CProgram> program;
    CDialogCanceller canceller;

private:
    QByteArray m_oldData;
};

TEST_F(MidiPortsAfterShowTest, TheWindowComesFirstAndThePortsFollowByThemselves) {
    ASSERT_TRUE(program->Start({}));
    QWidget* window = program->App().GetMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(program->App().IsMidiStartPending()) << "the ports were chosen before the window showed";
    QTRY_VERIFY_WITH_TIMEOUT(!program->App().IsMidiStartPending(), 30000);
    KE::CMidiOutPort* out = DefaultOutput();
    ASSERT_NE(out, nullptr) << "no output was opened for the synthesizer";
    EXPECT_NE(out->GetName().find("ketest"), std::string::npos) << out->GetName();
}

TEST_F(MidiPortsAfterShowTest, AKeyRightAfterStartWaitsForThePorts) {
    ASSERT_TRUE(program->Start({}));
    QWidget* window = program->App().GetMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(program->App().IsMidiStartPending());
    CKeyWitness witness;
    witness.portOpen = [] { return DefaultOutput() != nullptr; };
    window->installEventFilter(&witness);
    QTest::keyClick(window, Qt::Key_Space);
    window->removeEventFilter(&witness);
    EXPECT_EQ(witness.keys, 1);
    EXPECT_TRUE(witness.openAtKey) << "the key came before the ports";
    EXPECT_FALSE(program->App().IsMidiStartPending());
}

}  // namespace
}  // namespace CX
