/*
 * Connects the device windows to the running program: InstallDeviceWindow() registers two commands
 * and the question for a configuration, and the other functions build the windows these open. The
 * larger windows get a structure of lambdas through which they reach the app, the current
 * configuration and the file dialogs. Both commands do nothing while the sequencer runs, and both
 * rescan the ports before they build a window. A shared pointer to the open device window lets the
 * other dialogs refresh it when it is there. The lambdas hold the app by reference, so it has to
 * outlive them.
 */
#include "app/devicewindow/DeviceWindowOpener.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include "app/devicewindow/DeviceDelayDlg.h"
#include "app/devicewindow/DevicePropertiesDlg.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/MidiDeviceDescriptionDlg.h"
#include "app/devicewindow/NewManufacturerDlg.h"
#include "app/devicewindow/PortForImportedDeviceDlg.h"
#include "app/devicewindow/QuickImportDeviceDlg.h"
#include "app/devicewindow/QuickMidiDeviceSetupDlg.h"
#include "app/devicewindow/RenameMIDIDevice.h"
#include "app/devicewindow/SelectMidiConfigDlg.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellView.h"
#include "platform/core/MessageReceiver.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The one device window, or null. The QPointer clears itself when the window is destroyed, so
// callers ask again each time instead of keeping the pointer.
QPointer<CMidiDeviceConfigFrameWnd>& openWindow() {
    static QPointer<CMidiDeviceConfigFrameWnd> window;
    return window;
}

// Empty until SetConfigChangedBroadcast() fills it, so it is tested before it is called.
std::function<void(KE::CMidiDeviceConfig*)>& configBroadcast() {
    static std::function<void(KE::CMidiDeviceConfig*)> broadcast;
    return broadcast;
}

// The port a live input note came through: the program numbers the inputs
// of the configuration from 1, in the order it opens them.
KE::CWindowsMidiPort* inputPortOf(WPARAM key) {
    // Goes from the handle number to the input's name and from the name to the port. Key 0, no
    // port manager, no app or an empty name gives null.
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    if (!ports || key == 0) return nullptr;
    // Handles number the inputs that opened, which need not be all the configured ones.
    const CCantrixApp* app = GetCantrixApp();
    const std::string name = app ? app->GetInputName(key) : std::string();
    return name.empty() ? nullptr : ports->GetConfigManager().FindPort(name);
}

// Ports plugged in or taken away since the last look join the set-up, and
// the windows that show it follow.
void rescan(CQVApp& app) {
    // The notice goes out only when the scan reports a change.
    if (app.GetMidiConfig().RescanMidiPorts())
        app.NotifyMidiConfigChanged(CMidiConfigService::GetCurrentMidiDeviceConfig());
}

// Every staff of the active song plays on the device.
void assignDeviceToActiveSong(CQVApp& app, KE::CMidiDevice* device) {
    KE::CSong* song = app.GetMainFrame() ? app.GetMainFrame()->GetActiveSong() : nullptr;
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    // Without an active song, a device and a current configuration nothing changes.
    if (!song || !device || !config) return;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song->GetFirstTrack(pos, 1); track; track = song->GetNextTrack(pos))
        track->SetOutputDeviceName(nullptr, device->GetName());
    // Staves hold the device's name. Resolving comes after the loop, so that it works on the new
    // names.
    song->ResolveTrackOutputDevices(*config, false);
}

// Opens the delay window modeless: the call returns at once and the dialog deletes itself when it
// closes. Without a current configuration nothing opens.
void openDelayDialog(CQVApp& app, KE::CMidiDevice* device, QWidget* parent) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!config) return;
    CDeviceDelayDlg::SServices s;
    s.isSequencerRunning = [] { return CMidiConfigService::IsSequencerRunning(); };
    // The test song tells the dialog when it ends; the receiver goes with the dialog.
    auto target = std::make_shared<QPointer<CDeviceDelayDlg>>();
    // The receiver has to exist before the dialog, because its window handle goes into startTest,
    // which the dialog takes in its constructor. target closes the circle: it is empty until the
    // dialog is made, and messages that arrive before that or after the dialog has gone are
    // dropped.
    auto* ended = new CMessageReceiver([target](UINT message, WPARAM, LPARAM) {
        if (!*target) return;
        if (message == CMidiConfigService::kMsgTestEnded) (*target)->OnTestEnded();
        if (message == CMidiConfigService::kMsgTestBeat) (*target)->OnBeat();
    });
    const HWND notify = ended->GetSafeHwnd();
    s.startTest = [&app, parent, notify](KE::CMidiDevice* d) {
        return app.GetMidiConfig().PlayDeviceTestSongOnPort(d, parent, notify);
    };
    s.stopTest = [&app] { app.GetMidiConfig().StopDeviceTestSong(); };
    // Plays the device's first bank, or bank 0 if the device has none.
    s.setPlayAlong = [&app](KE::CMidiDevice* d) {
        const KE::CMidiBank* bank = d->GetBanks() ? d->GetBanks()->GetFirst() : nullptr;
        app.SetPlayAlongSound(d, bank ? bank->GetValue() : 0, 0, 0, false, true);
    };
    // Looks the window up at the time of the call, since it may close while this dialog stays
    // open. The view paints in its viewport, so that is what gets the update.
    s.repaintConfigView = [] {
        if (CMidiDeviceConfigFrameWnd* window = openWindow()) window->View()->viewport()->update();
    };
    auto* dialog = new CDeviceDelayDlg(*config, device, std::move(s), parent);
    *target = dialog;
    // From here on the dialog owns the receiver and deletes it with itself.
    ended->setParent(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Collects what the device window's commands need from the program. window is captured as a plain
// pointer, mostly as the parent of dialogs, so the result must not be used once the window is
// destroyed; Open() installs it in that same window.
CMidiDeviceConfigCommands::SServices ProgramServices(CQVApp& app, QWidget* window) {
    CMidiDeviceConfigCommands::SServices s;
    s.isSequencerRunning = [] { return CMidiConfigService::IsSequencerRunning(); };
    s.notifyObservers = [&app](KE::CMidiDeviceConfig* config) { app.NotifyMidiConfigChanged(config); };
    // This and rebindPorts make the same call and differ in the flag alone.
    s.activateConfig = [&app](KE::CMidiDeviceConfig* config) { app.GetMidiConfig().SwitchMidiConfig(config, false); };
    s.rebindPorts = [&app](KE::CMidiDeviceConfig* config) { app.GetMidiConfig().SwitchMidiConfig(config, true); };
    s.attachPorts = [](KE::CMidiDeviceConfig* config) {
        if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager())
            ports->AttachPortsToConfig(config);
    };
    // The current configuration is read when the command runs, not when the services are made.
    s.resolveOpenSongs = [&app] { app.ResolveDevicesOfOpenSongs(CMidiConfigService::GetCurrentMidiDeviceConfig()); };
    s.setPlayAlong = [&app](KE::CMidiDevice* device, int bank, int channel, int program, bool drum) {
        app.SetPlayAlongSound(device, bank, channel, program, drum);
    };
    s.startTest = [&app, window](KE::CMidiDevice* device) {
        return app.GetMidiConfig().PlayDeviceTestSongOnPort(device, window);
    };
    s.stopTest = [&app] { app.GetMidiConfig().StopDeviceTestSong(); };
    s.isTestPlaying = [&app] { return app.GetMidiConfig().IsDeviceTestSongPlaying(); };
    // Returns an empty string on Cancel, as the Qt file dialogs do; the same holds for openFile.
    s.saveFile = [window](const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(window, title, suggested,
                                            QStringLiteral("MIDI Device Configuration (*.cfg)"));
    };
    s.openFile = [window](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(window, title, folder, filter);
    };
    s.calibrateDelay = [&app, window](KE::CMidiDevice* device) { openDelayDialog(app, device, window); };
    // Runs modally with the dialog on the stack, so the two callbacks may hold it by reference. If
    // window is not the device window, the dialog gets a null view.
    s.deviceDescription = [window](const QString& path, bool instruments, bool import) {
        KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
        auto* frame = dynamic_cast<CMidiDeviceConfigFrameWnd*>(window);
        if (!config) return;
        CMidiDeviceDescriptionDlg dialog(path, instruments, import, *config, frame ? frame->View() : nullptr, window);
        // An empty name stands for Cancel.
        dialog.askManufacturer = [&dialog] {
            CNewManufacturerDlg ask(&dialog);
            return ask.exec() == QDialog::Accepted ? ask.Name() : QString();
        };
        dialog.askSavePath = [&dialog](const QString& current) {
            return QFileDialog::getSaveFileName(&dialog, QString(), current,
                                                QStringLiteral("MIDI Device Description (*.mdd);;All Files (*)"));
        };
        dialog.exec();
    };
    if (CAppFolders* folders = app.GetFolders()) s.dataFolder = folders->GetDataFolder();
    s.programPath = QCoreApplication::applicationFilePath();
    // tapIn is a copy of calibrateDelay, so that member must be set before this line. Capturing s
    // by reference would leave the lambda with a local that ends with this function.
    s.deviceProperties = [window, tapIn = s.calibrateDelay](KE::CMidiDevice* device) {
        if (!device) return;
        auto* dialog = new CDevicePropertiesDlg(CMidiConfigService::GetCurrentMidiDeviceConfig(), *device, false,
                                                window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (tapIn) dialog->onTapInDelay = [tapIn](KE::CMidiDevice& tapped) { tapIn(&tapped); };
        // window is the context object, so the connection ends with it and a later OK does not
        // reach a destroyed view. accepted is sent after the dialog has stored its settings, so
        // the redraw shows them.
        QObject::connect(dialog, &QDialog::accepted, window, [window] {
            if (auto* frame = dynamic_cast<CMidiDeviceConfigFrameWnd*>(window)) frame->View()->RelayoutAndRedraw();
        });
        dialog->show();
    };
    // Modal, unlike the dialog above, because the caller waits for the answer: true for Create,
    // false for Cancel or a null device.
    s.newDeviceProperties = [window, tapIn = s.calibrateDelay](KE::CMidiDevice* device) {
        if (!device) return false;
        CDevicePropertiesDlg dialog(CMidiConfigService::GetCurrentMidiDeviceConfig(), *device, true, window);
        if (tapIn) dialog.onTapInDelay = [tapIn](KE::CMidiDevice& tapped) { tapIn(&tapped); };
        return dialog.exec() == QDialog::Accepted;
    };
    return s;
}

// The rescan comes before the test for an open window, so asking for the window again also takes
// in ports plugged in since. An open window is raised, not built a second time.
void Open(CQVApp& app) {
    if (CMidiConfigService::IsSequencerRunning()) return;
    rescan(app);
    if (CMidiDeviceConfigFrameWnd* existing = openWindow()) {
        existing->raise();
        existing->View()->setFocus();
        return;
    }
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    if (!ports) return;
    QWidget* main = app.GetMainWindow();
    CSettingsStore* store = app.GetSettings() ? &app.GetSettings()->Profile() : nullptr;
    auto* window = new CMidiDeviceConfigFrameWnd(ports->GetConfigManager(), store, main);
    // The services capture the window, so they can be made only once it exists.
    window->InstallCommands(ProgramServices(app, window));
    window->View()->isBusy = [] { return CMidiConfigService::IsSequencerRunning(); };
    window->View()->onNodeClicked = [&app, window] { app.NotifyMidiConfigChanged(window->View()->Config()); };
    // The broadcast is looked up at each change, so one set after the window opened is used too.
    window->View()->onConfigChanged = [window] {
        if (configBroadcast()) configBroadcast()(window->View()->Config());
    };
    window->View()->onPlayOrStop = [&app] { PlayOrStopActiveScore(app); };
    window->View()->inputPortOf = inputPortOf;
    // The place worked out from the main window comes first, so that RestorePlacement() can
    // replace it.
    if (main) window->setGeometry(CMidiDeviceConfigFrameWnd::InitialRect(main->geometry()));
    window->RestorePlacement();
    openWindow() = window;
    window->show();
    window->View()->setFocus();
}

// Allows one quick set-up at a time: open clears itself when the dialog is deleted, and a call
// made before that does nothing.
void OpenQuickSetup(CQVApp& app) {
    static QPointer<CQuickMidiDeviceSetupDlg> open;
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (CMidiConfigService::IsSequencerRunning() || open || !config) return;
    rescan(app);
    // Read again because the current configuration may differ after the rescan. The lambdas below
    // keep this pointer.
    config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!config) return;
    QWidget* main = app.GetMainWindow();
    CQuickMidiDeviceSetupDlg::SServices s;
    s.isSequencerRunning = [] { return CMidiConfigService::IsSequencerRunning(); };
    s.startTest = [&app, main](KE::CMidiDevice* d) { return app.GetMidiConfig().PlayDeviceTestSongOnPort(d, main); };
    s.stopTest = [&app] { app.GetMidiConfig().StopDeviceTestSong(); };
    s.isTestPlaying = [&app] { return app.GetMidiConfig().IsDeviceTestSongPlaying(); };
    // The last argument is the inverse of remember, so remember = false makes the same call as the
    // delay window does.
    s.setPlayAlong = [&app](KE::CMidiDevice* d, bool remember) {
        const KE::CMidiBank* bank = d->GetBanks() ? d->GetBanks()->GetFirst() : nullptr;
        app.SetPlayAlongSound(d, bank ? bank->GetValue() : 0, 0, 0, false, !remember);
    };
    s.resendPlayAlong = [&app] { app.GetMidiConfig().RestorePlayAlongSound(); };
    s.relayoutConfigView = [] {
        if (CMidiDeviceConfigFrameWnd* window = openWindow()) window->View()->RelayoutAndRedraw();
    };
    s.tapInDelay = [&app, main](KE::CMidiDevice* d) { openDelayDialog(app, d, main); };
    s.renameDevice = [config, main](KE::CMidiDevice* d) {
        KE::CMidiDeviceConfigManager* manager = config->GetConfigManager();
        if (!manager) return false;
        CRenameMIDIDevice dialog(*manager, *d, main);
        // After a rename the device window is laid out again, if it is open.
        dialog.onRenamed = [] {
            if (CMidiDeviceConfigFrameWnd* window = openWindow()) window->View()->RelayoutAndRedraw();
        };
        return dialog.exec() == QDialog::Accepted;
    };
    s.importSoundNames = [config, main](KE::CMidiDevice* playback) -> KE::CMidiDevice* {
        const QString path = QFileDialog::getOpenFileName(
            main, QStringLiteral("Import Sound Names from File"), QString(),
            QStringLiteral("Cakewalk (*.ins) and Ondrel (*.mdd) (*.ins *.mdd);;Cakewalk Instrument Definition "
                           "(*.ins);;MIDI Device Description (*.mdd);;All Files (*)"));
        if (path.isEmpty()) return nullptr;
        // The path decides which format is read, not the filter picked in the file dialog, which
        // may be All Files.
        const bool instruments = KE::CDeviceDescriptionLibrary::IsInstrumentDefinitionFile(path.toStdString());
        CQuickImportDeviceDlg dialog(path, instruments, *config, playback, main);
        dialog.askPort = [config, &dialog](KE::CWindowsMidiPort* initial) -> KE::CWindowsMidiPort* {
            CPortForImportedDeviceDlg ask(*config, initial, &dialog);
            return ask.exec() == QDialog::Accepted ? ask.Port() : nullptr;
        };
        // Null stands for no import, whether the user cancelled here or at the choice of the file.
        return dialog.exec() == QDialog::Accepted ? dialog.Imported() : nullptr;
    };
    s.hasActiveSong = [&app] { return app.GetMainFrame() && app.GetMainFrame()->GetActiveSong(); };
    s.assignDeviceToSong = [&app](KE::CMidiDevice* d) { assignDeviceToActiveSong(app, d); };
    s.playOrStop = [&app] { PlayOrStopActiveScore(app); };
    s.inputPortOf = inputPortOf;
    auto* dialog = new CQuickMidiDeviceSetupDlg(*config, std::move(s), main);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open = dialog;
    dialog->show();
}

}  // namespace

// Replaces the earlier broadcast; an empty function switches it off.
void SetConfigChangedBroadcast(std::function<void(KE::CMidiDeviceConfig*)> broadcast) {
    configBroadcast() = std::move(broadcast);
}

// Does nothing if the main window is missing or is no CMainFrame, or if no score view is active.
void PlayOrStopActiveScore(CQVApp& app) {
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    // The score's own play command, as Space in the score gives it.
    if (CShellView* view = frame ? frame->GetActiveScoreView() : nullptr)
        view->OnCommand(CommandId::TransportPlayOrStop);
}

void OpenDeviceDelay(CQVApp& app, KE::CMidiDevice* device, QWidget* parent) { openDelayDialog(app, device, parent); }

// Returns the window if there is one and null otherwise; it does not open it.
CMidiDeviceConfigFrameWnd* OpenDeviceWindow() { return openWindow(); }

// Nothing opens here: the handlers wait for their commands, and the last one runs when the program
// needs a configuration chosen.
void InstallDeviceWindow(CQVApp& app) {
    app.SetCommandHandler(CommandId::SettingsMidiDeviceConfiguration, [&app] { Open(app); });
    app.SetCommandHandler(CommandId::SettingsMidiQuickSetup, [&app] { OpenQuickSetup(app); });
    app.GetMidiConfig().SetAskProc([&app](KE::CMidiDeviceConfigManager& manager) {
        // The result of exec() is not looked at; Chosen() alone carries the answer, after Cancel
        // as well.
        CSelectMidiConfigDlg dialog(manager, app.GetMainWindow());
        dialog.exec();
        return dialog.Chosen();
    });
}

}  // namespace CX
