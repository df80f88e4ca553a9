// The MIDI set-up windows as the program opens them, over loopback ports:
// Space in them starts and stops the main window's song, a change of the
// set-up reaches the windows that show it, a keyboard plugged in after the
// start is heard, and the quick setup opens whenever the sequencer stands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <vector>

#include "ProgramFixture.h"
#include "app/devicewindow/DeviceWindowOpener.h"
#include "app/devicewindow/MidiDeviceConfigCommands.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/QuickMidiDeviceSetupDlg.h"
#include "app/shell/CommandId.h"
#include "app/view/CantrixView.h"
#include "app/view/StaffCommands.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace {

const char kSynth[] = "Loopback Synth";
const char kSecond[] = "Second Module";

class DeviceWindowKeysTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        ports.AddOutput(kSynth, KE::EMidiPortKind::softwareSynth);
        ports.AddOutput(kSecond);
    }

    bool Start() {
        if (!StartOn(SmallSong())) return false;
        SettleLayout();
        // The set-up windows stay open: they are modeless.
        watcher.reset();
        return true;
    }

    KE::CRecPlayEngine& Engine() { return KE::CMidiPortManager::GetMidiPortManager()->GetEngine(); }

    int NotesSent() {
        int notes = 0;
        for (const auto& m : ports.GetSent(kSynth))
            if (m.size() >= 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) ++notes;
        return notes;
    }

    CMidiDeviceConfigView* DeviceWindow() {
        program->Frame()->OnCmdMsg(CommandId::SettingsMidiDeviceConfiguration);
        Settle();
        CMidiDeviceConfigFrameWnd* window = OpenDeviceWindow();
        return window ? window->View() : nullptr;
    }

    static CQuickMidiDeviceSetupDlg* OpenQuickSetup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CQuickMidiDeviceSetupDlg*>(w); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }

    CQuickMidiDeviceSetupDlg* QuickSetup() {
        program->Frame()->OnCmdMsg(CommandId::SettingsMidiQuickSetup);
        Settle();
        return OpenQuickSetup();
    }

    static QPushButton* Button(QWidget* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }

    static int ItemOf(QComboBox* combo, const QString& text) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) == text) return i;
        return -1;
    }
};

TEST_F(DeviceWindowKeysTest, SpaceInTheSetUpWindowsStartsAndStopsTheSong) {
    ASSERT_TRUE(Start());
    struct SCase {
        const char* where;
        std::function<QWidget*(DeviceWindowKeysTest&)> target;
    };
    // The quick setup's controls would take Space themselves: the button
    // would start the device test, the list would open.
    const SCase cases[] = {
        {"device window", [](DeviceWindowKeysTest& t) -> QWidget* { return t.DeviceWindow(); }},
        {"quick setup, Test Playback button",
         [](DeviceWindowKeysTest& t) -> QWidget* {
             QWidget* quick = t.QuickSetup();
             return quick ? Button(quick, QStringLiteral("Test Playback")) : nullptr;
         }},
        {"quick setup, device list",
         [](DeviceWindowKeysTest& t) -> QWidget* {
             CQuickMidiDeviceSetupDlg* quick = t.QuickSetup();
             return quick ? quick->DeviceCombo() : nullptr;
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget* target = c.target(*this);
        ASSERT_NE(target, nullptr);
        ports.ClearSent();
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_TRUE(WaitFor([&] { return ActiveView()->IsPlaying() && NotesSent() > 0; }));
        // The song of the main window plays, not the device test in a window of its own.
        EXPECT_EQ(ScoreWindows(), 1);
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_TRUE(WaitFor([&] { return !ActiveView()->IsPlaying() && !Engine().IsPlaying(); }));
        CloseLeftWindows();
    }
}

TEST_F(DeviceWindowKeysTest, AChangeOfTheSetUpReachesEveryWindowThatShowsIt) {
    ASSERT_TRUE(Start());
    CMidiDeviceConfigView* view = DeviceWindow();
    CQuickMidiDeviceSetupDlg* quick = QuickSetup();
    ASSERT_TRUE(view && quick);
    QComboBox* devices = quick->DeviceCombo();
    ASSERT_GE(ItemOf(devices, QString::fromLatin1(kSecond)), 0);

    // Another playback device chosen in the quick setup redraws the device
    // window, which tells the score views: their parts' mute states apply again.
    KE::CSong* song = ActiveView()->GetSong();
    KE::POSITION pos = nullptr;
    KE::CTrack* track = song->GetCurrentStaffArrangement()->GetFirstStaffDescription(pos, true)->GetTrack();
    track->SetMuted(nullptr, true);
    devices->setFocus();
    const int target = ItemOf(devices, QString::fromLatin1(kSecond));
    while (devices->currentIndex() != target) {
        const int before = devices->currentIndex();
        QTest::keyClick(devices, devices->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(devices->currentIndex(), before);
    }
    Settle();
    EXPECT_EQ(view->Config()->GetDefaultOutputDevice()->GetName(), kSecond);
    EXPECT_EQ(track->IsMuted(), 0);

    // A module plugged in later joins the set-up when the device window's
    // command is given again; the device window and the quick setup show it.
    const std::size_t rows = view->Nodes().size();
    ports.AddOutput("Third Module");
    DeviceWindow();
    EXPECT_GT(view->Nodes().size(), rows);
    EXPECT_GE(ItemOf(devices, QStringLiteral("Third Module")), 0);
    // The quick setup's own choice stays the default.
    EXPECT_EQ(devices->currentText(), QString::fromLatin1(kSecond));
    CloseLeftWindows();
}

// Two staves, the second without a sound of its own and never played.
QByteArray TwoStaffSong() {
    auto chunk = [](const QByteArray& events) {
        QByteArray bytes("MTrk", 4);
        const QByteArray body = events + QByteArray("\x00\xFF\x2F\x00", 4);
        for (int shift = 24; shift >= 0; shift -= 8) bytes += char((body.size() >> shift) & 0xFF);
        return bytes + body;
    };
    const QByteArray melody("\x00\xC0\x49\x00\x90\x48\x50\x83\x60\x80\x48\x40", 12);
    const QByteArray bass("\x00\x91\x30\x50\x83\x60\x81\x30\x40", 9);
    return QByteArray("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0", 14) + chunk(melody) + chunk(bass);
}

std::vector<KE::CTrack*> StavesOf(KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) tracks.push_back(t);
    return tracks;
}

TEST_F(DeviceWindowKeysTest, RestoredConfigurationsReachTheSongThatPlayed) {
    ASSERT_TRUE(Start());
    auto* score = dynamic_cast<CCantrixView*>(ActiveView());
    ASSERT_NE(score, nullptr);
    KE::CSong* song = score->GetSong();
    CMidiDeviceConfigView* view = DeviceWindow();
    ASSERT_NE(view, nullptr);
    // Played once: the staves keep the devices they played on.
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return score->IsPlaying() && NotesSent() > 0; }));
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return !score->IsPlaying() && !Engine().IsPlaying(); }));
    for (KE::CTrack* track : StavesOf(*song)) ASSERT_NE(track->GetOutputDevice(), nullptr);

    const QString backup = dir.filePath(QStringLiteral("MidiDevBackup.cfg"));
    CMidiDeviceConfigCommands& commands = *OpenDeviceWindow()->Commands();
    commands.Services().saveFile = [&](const QString&, const QString&) { return backup; };
    commands.Services().openFile = [&](const QString&, const QString&, const QString&) { return backup; };
    commands.OnCommand(CMidiDeviceConfigCommands::kBackUp);
    commands.OnCommand(CMidiDeviceConfigCommands::kRestore);
    Settle();

    // Every staff points at a device of the restored set-up, and the sound
    // switches that silence the staves' devices reach them safely.
    KE::CMidiDeviceConfigManager& setup = KE::CMidiPortManager::GetMidiPortManager()->GetConfigManager();
    for (KE::CTrack* track : StavesOf(*song)) {
        ASSERT_NE(track->GetOutputDevice(), nullptr);
        EXPECT_EQ(track->GetOutputDevice(), setup.FindDevice(track->GetOutputDeviceName()));
        score->SetStaffMenuTrack(track);
        for (int i = 0; i < 2; ++i) {
            CStaffCommands::StaffMenuMute(*score);
            CStaffCommands::StaffMenuSolo(*score);
        }
    }
    // And the song plays on the restored devices.
    ports.ClearSent();
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(WaitFor([&] { return score->IsPlaying() && NotesSent() > 0; }));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(WaitFor([&] { return !score->IsPlaying() && !Engine().IsPlaying(); }));
    CloseLeftWindows();
}

TEST_F(DeviceWindowKeysTest, AJustOpenedMidiFileGivesEveryStaffTheDefaultDeviceAndItsSound) {
    ASSERT_TRUE(StartOn(WriteFile(QStringLiteral("two.mid"), TwoStaffSong())));
    SettleLayout();
    watcher.reset();
    KE::CSong* song = ActiveView()->GetSong();
    KE::CMidiDeviceConfig* config = KE::CMidiPortManager::GetMidiPortManager()->GetConfigManager().GetCurrentConfig();
    ASSERT_TRUE(song && config);
    KE::CMidiDevice* device = config->GetDefaultOutputDevice();
    ASSERT_NE(device, nullptr);
    const std::vector<KE::CTrack*> staves = StavesOf(*song);
    ASSERT_EQ(staves.size(), 2u);
    for (KE::CTrack* track : staves) {
        // What the sound-change tool asks before it places a change.
        EXPECT_EQ(track->GetOutputDeviceName(), device->GetName());
        EXPECT_EQ(config->FindDevice(track->GetOutputDeviceName()), device);
    }
    EXPECT_EQ(staves[0]->GetProgram(), 0x49) << "the file's own sound stays";
    EXPECT_EQ(staves[1]->GetBank(), device->GetFirstBankValue());
}

TEST_F(DeviceWindowKeysTest, AKeyboardPluggedInAfterTheStartIsHeardInTheQuickSetup) {
    ASSERT_TRUE(Start());
    ports.AddInput("Stage Keyboard");
    CQuickMidiDeviceSetupDlg* quick = QuickSetup();
    ASSERT_NE(quick, nullptr);
    // The program listens on the new input now.
    ASSERT_GT(ports.Feed("Stage Keyboard", {0x90, 60, 100}), 0);
    EXPECT_TRUE(WaitFor([&] { return quick->RecordingLightOn(); }));
    EXPECT_EQ(quick->RecordingName()->text(), QStringLiteral("Stage Keyboard"));
    ports.Feed("Stage Keyboard", {0x80, 60, 0});
    EXPECT_TRUE(WaitFor([&] { return !quick->RecordingLightOn(); }));
    CloseLeftWindows();
}

TEST_F(DeviceWindowKeysTest, TheQuickSetupOpensWheneverTheSequencerStands) {
    ports.AddInput("Keyboard In");
    ASSERT_TRUE(Start());
    auto* view = dynamic_cast<CCantrixView*>(ActiveView());
    ASSERT_NE(view, nullptr);
    struct SCase {
        const char* state;
        std::function<void()> enter;
        bool opens;
    };
    const SCase cases[] = {
        {"stopped", [] {}, true},
        // Step-time entry and the listening dialogs arm the input without a run.
        {"input armed",
         [this] {
             Engine().StartMidiInput(KE::CMidiPortManager::GetMidiPortManager()->GetConfigManager().GetCurrentConfig());
         },
         true},
        // The sequencer records: like every set-up command, refused until the take stops.
        {"recording",
         [this, view] {
             program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
             ASSERT_TRUE(view->IsRecording());
         },
         false},
        {"take stopped",
         [this, view] {
             program->Frame()->OnCmdMsg(CommandId::PlayRecordStart);
             Settle();
             ASSERT_FALSE(view->IsRecording());
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        c.enter();
        EXPECT_EQ(QuickSetup() != nullptr, c.opens);
        if (CQuickMidiDeviceSetupDlg* open = OpenQuickSetup()) open->reject();
        Settle();
    }
}

}  // namespace
}  // namespace CX
