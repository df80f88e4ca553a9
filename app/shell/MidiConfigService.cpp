/*
 * Keeps the port manager's current configuration, its open ports and the play-along sound in step.
 * The start, a choice by the user and a changed port scan all lead to SwitchMidiConfig, which
 * makes the configuration current, opens the ports, brings back the play-along sound and then
 * reports the switch. SetPlayAlongSound works on the current configuration, so during a switch it
 * has to come after that step. The sound remembered in m_playAlong is shared by switch, restore
 * and audition. The selection dialog, the test song and the work after a switch are callbacks, and
 * an unset one is passed over.
 */
#include "app/shell/MidiConfigService.h"
#include "app/shell/UiUtil.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <tuple>

#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace CX {

namespace {

// May answer null, so each caller below tests the result before it reaches for the configurations
// or the engine.
KE::CMidiPortManager* ports() { return KE::CMidiPortManager::GetMidiPortManager(); }

}  // namespace

CMidiConfigService::CMidiConfigService(CAppSettings* settings) : m_settings(settings) {}

KE::CMidiDeviceConfig* CMidiConfigService::GetCurrentMidiDeviceConfig() {
    KE::CMidiPortManager* manager = ports();
    return manager ? manager->GetConfigManager().GetCurrentConfig() : nullptr;
}

bool CMidiConfigService::IsSequencerRunning() {
    KE::CMidiPortManager* manager = ports();
    return manager && manager->GetEngine().IsPlaying();
}

KE::CMidiDeviceConfig* CMidiConfigService::ChooseMidiConfigAtStart() {
    KE::CMidiPortManager* manager = ports();
    if (!manager) return nullptr;
    KE::CMidiDeviceConfigManager& setup = manager->GetConfigManager();
    if (!setup.GetConfigs()) setup.InitLists(true);
    // Has to come before the choice below: the check relies on a set-up that is still empty, and
    // choosing may fill it.
    if (CQVApp* app = GetQVApp()) KeepDamagedSetup(setup, app->GetPath(kPathMidiConfig));
    // songtool's choice too: a stored configuration whose ports are gone gives
    // way to a newly detected one, so that a new synthesizer is heard.
    setup.ChooseAtStart(nullptr, [this, &setup] { return AskForMidiConfig(setup); });
    SwitchMidiConfig(setup.GetCurrentConfig(), false);
    // SwitchMidiConfig does not touch the audition player itself, so the player gets the
    // configuration here.
    if (CQVApp* app = GetQVApp(); app && app->GetAuditionPlayer())
        app->GetAuditionPlayer()->SetConfiguration(setup.GetCurrentConfig());
    TellWhenSilent(setup);
    return setup.GetCurrentConfig();
}

bool CMidiConfigService::KeepDamagedSetup(KE::CMidiDeviceConfigManager& setup, const QString& path) {
    // Only a set-up that came up empty can stand for a file that failed to load.
    if (path.isEmpty() || setup.GetConfigCount() > 0 || (setup.GetPorts() && !setup.GetPorts()->IsEmpty()))
        return false;
    if (!QFileInfo(path).isFile()) return false;
    KE::CEngineResult loaded;
    // A trial read: a file that loads merely holds an empty set-up and stays in place. On failure
    // `loaded` carries the reason on to KeepDamagedFile.
    if (KE::CMidiDeviceConfigManager::Load(path.toStdString(), &loaded)) return false;
    const KE::CEngineResult kept = KE::CMidiDeviceConfigManager::KeepDamagedFile(path.toStdString(), loaded.Text());
    QString text = QString::fromStdString(kept.message);
    if (!kept.detail.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(kept.detail);
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning);
    return true;
}

int CMidiConfigService::TellWhenSilent(KE::CMidiDeviceConfigManager& setup) {
    KE::CMidiDeviceConfig* config = setup.GetCurrentConfig();
    KE::CMidiDevice* device = config ? config->GetDefaultOutputDevice() : nullptr;
    if (device) {
        // With a default output device only its own port counts; another port that could sound
        // does not make the answer 0.
        if (config->GetOutputPortOfDevice(*device)) return 0;
        CPromptService::Current().Ask(
            QString::fromLatin1(kNoPlaybackPortText).arg(QString::fromStdString(device->GetName())), EPromptButtons::Ok,
            EPromptIcon::Warning);
        return 1;
    }
    // Without a default output device, one detected port with an output is enough to count as
    // sound.
    if (setup.GetPorts())
        for (const KE::CWindowsMidiPort* port : *setup.GetPorts())
            if (port->IsDetected() && port->HasOutput()) return 0;
    // Not worth a message box at every start of a computer without sound;
    // the status bar says it once the main window is up.
    QTimer::singleShot(0, qApp, [] {
        if (CQVApp* app = GetQVApp(); app && app->GetMainFrame())
            app->GetMainFrame()->SetStatusText(QString::fromLatin1(KE::kNoMidiPortText));
    });
    return 2;
}

KE::CMidiDeviceConfig* CMidiConfigService::AskForMidiConfig(KE::CMidiDeviceConfigManager& manager) {
    // An unset callback counts as Cancel.
    KE::CMidiDeviceConfig* picked = m_ask ? m_ask(manager) : nullptr;
    // Cancel keeps what the set-up had.
    return picked ? picked : manager.GetCurrentConfig();
}

// The order matters. The configuration must be current and its ports open before the sound is
// restored, because SetPlayAlongSound asks for the current configuration and refuses a device
// without an output port. `resetFirst` closes the ports of the new configuration, not those of the
// one being left.
void CMidiConfigService::SwitchMidiConfig(KE::CMidiDeviceConfig* config, bool resetFirst) {
    KE::CMidiPortManager* manager = ports();
    if (!manager || !config) return;
    CWaitCursor wait;
    if (resetFirst) config->CloseAllPorts();
    KE::CMidiDeviceConfigManager& setup = manager->GetConfigManager();
    if (setup.GetCurrentConfig() != config) setup.SetCurrentConfig(config);
    manager->OpenPorts();
    if (m_settings) {
        m_settings->LoadPlayAlongSound(config);
        const SPlayAlongSound& stored = m_settings->GetPlayAlongSound();
        if (stored.device) {
            m_playAlong.device = stored.device;
            m_playAlong.bank = stored.bank;
            m_playAlong.channel = stored.channel;
            m_playAlong.program = stored.program;
            m_playAlong.drum = stored.drumSound != 0;
        }
    }
    // Restoring does not save, so the settings just read are not written back. It may fail, for
    // instance with no device remembered, and for that case the ports are attached below in any
    // event.
    RestorePlayAlongSound();
    manager->AttachPortsToConfig(config);
    if (m_switched) m_switched(config);
}

void CMidiConfigService::SelectMidiConfig(KE::CMidiDeviceConfig* config) {
    KE::CMidiDeviceConfig* current = GetCurrentMidiDeviceConfig();
    // Changing ports under a running sequencer is refused silently, as is choosing the current
    // configuration again.
    if (!config || config == current || IsSequencerRunning()) return;
    CWaitCursor wait;
    // The old configuration's ports are closed here because SwitchMidiConfig only knows the new
    // one.
    if (current) current->CloseAllPorts();
    SwitchMidiConfig(config, false);
    if (KE::CMidiPortManager* manager = ports()) manager->GetConfigManager().SetCurrentConfig(config);
}

bool CMidiConfigService::RescanMidiPorts() {
    KE::CMidiPortManager* manager = ports();
    if (!manager || IsSequencerRunning()) return false;
    KE::CMidiDeviceConfigManager& setup = manager->GetConfigManager();
    KE::CMidiDeviceConfig* config = setup.GetCurrentConfig();
    if (!config || !setup.GetPorts()) return false;
    // Copies names and flags by value, so that the picture taken before the scan cannot change
    // with the port objects. Order counts too: the same ports listed in another order compare as
    // different.
    const auto look = [&setup] {
        std::vector<std::tuple<std::string, bool, bool, bool>> seen;
        for (const KE::CWindowsMidiPort* port : *setup.GetPorts())
            seen.emplace_back(port->GetName(), port->IsDetected(), port->HasInput(), port->HasOutput());
        return seen;
    };
    const auto before = look();
    // Must be read before Discover, which may set the flag.
    const bool modified = setup.IsModified();
    setup.Discover(true);
    if (look() == before) {
        // Finding what was there already gives the set-up file nothing to write.
        setup.SetModifiedFlag(modified);
        return false;
    }
    // The configuration stays the same, but the full switch opens its ports, restores the sound
    // and runs the switched callback again.
    SwitchMidiConfig(config, false);
    return true;
}

// Settles device and bank first, then checks the port, and only then remembers or sends anything,
// so a refused call leaves the earlier sound in place. A null device means the configuration's
// default output device.
bool CMidiConfigService::SetPlayAlongSound(KE::CMidiDevice* device, int bank, int channel, int program, bool drum,
                                           bool doNotRemember) {
    KE::CMidiDeviceConfig* config = GetCurrentMidiDeviceConfig();
    if (!config) return false;
    if (!device) device = config->GetDefaultOutputDevice();
    if (!device) return false;
    KE::CMidiBank* found = device->GetBanks() ? device->FindBank(bank) : nullptr;
    if (!found) {
        // An unknown bank gives way to the device's first one, and `bank` is changed along with it
        // so that the remembered, saved and sent values agree.
        found = device->GetBanks() ? device->GetFirstBank() : nullptr;
        if (!found) return false;
        bank = found->GetValue();
    }
    if (!config->GetOutputPortOfDevice(*device)) return false;
    // The channel is remembered as given, not as sent: kNoChannel (16) is kept as 16 while the
    // device is addressed on channel 0.
    if (!doNotRemember) {
        m_playAlong = SPlayAlong{device, bank, channel, program, drum};
        if (m_settings) m_settings->SavePlayAlongSound(device->GetName(), found->GetName(), channel, program, drum);
    }
    // "None" still plays along, on the first channel.
    const int sent = channel >= 0 && channel < 16 ? channel : 0;
    config->SetPlayAlong(device, sent, bank, program, drum);
    device->SendBankAndProgram(bank, program, sent);
    if (KE::CMidiPortManager* manager = ports()) {
        manager->AttachPortsToConfig(config);
        // What the user plays sounds on the new play-along sound at once.
        manager->GetEngine().SetThruDestination(config->GetOutputPortOfDevice(*device), sent);
    }
    return true;
}

bool CMidiConfigService::RestorePlayAlongSound() {
    if (!m_playAlong.device) return false;
    return SetPlayAlongSound(m_playAlong.device, m_playAlong.bank, m_playAlong.channel, m_playAlong.program,
                             m_playAlong.drum, true);
}

bool CMidiConfigService::AuditionNotes(const std::vector<int>& notes) {
    CQVApp* app = GetQVApp();
    KE::CMidiDeviceConfig* config = GetCurrentMidiDeviceConfig();
    if (!app || !app->GetAuditionPlayer() || !config) return false;
    // Before any sound is remembered, the default device plays with bank, channel and program 0.
    KE::CMidiDevice* device = m_playAlong.device ? m_playAlong.device : config->GetDefaultOutputDevice();
    if (!device) return false;
    std::vector<KE::CNoteAuditionPlayer::SNote> played;
    for (int note : notes) played.push_back({note, 64});
    // The same fallback as in SetPlayAlongSound, needed again because m_playAlong may hold 16.
    const int channel = m_playAlong.channel >= 0 && m_playAlong.channel < 16 ? m_playAlong.channel : 0;
    return app->GetAuditionPlayer()->PlayNotes(played, 50, 750, device, config->GetOutputPortOfDevice(*device), channel,
                                               m_playAlong.bank, m_playAlong.program);
}

bool CMidiConfigService::PlayDeviceTestSongOnPort(KE::CMidiDevice* device, QWidget* window, HWND notify) {
    KE::CMidiDeviceConfig* config = GetCurrentMidiDeviceConfig();
    if (!config || !device || !config->GetConnections()) return false;
    KE::CMidiDeviceConnection* connection = config->GetConnections()->FindOutputConnectionOfDevice(device);
    if (!connection) return false;
    const auto& channels = connection->GetChannelFlags();
    const auto first = std::find(channels.begin(), channels.end(), true);
    // Checked ahead of the callback, so the user hears about missing channels even when no player
    // is set.
    if (first == channels.end()) {
        CPromptService::Current().Ask(QString::fromLatin1(kNoChannelsText), EPromptButtons::Ok, EPromptIcon::Warning,
                                      window);
        return false;
    }
    if (!m_testSong) return false;
    STestSong song;
    song.device = device;
    song.window = window;
    song.notify = notify;
    // The position of the first enabled flag is the zero-based channel: flags off, off, on give 2.
    // Bank, meter and tempo keep the defaults of STestSong.
    song.channel = int(first - channels.begin());
    return m_testSong(song);
}

void CMidiConfigService::StopDeviceTestSong() {
    if (m_stopTestSong) m_stopTestSong();
}

// Without a callback the answer is false.
bool CMidiConfigService::IsDeviceTestSongPlaying() const { return m_testSongPlaying && m_testSongPlaying(); }

}  // namespace CX
