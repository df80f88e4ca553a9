#include "app/devicewindow/DeviceWindowOpener.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>

#include "app/devicewindow/DevicePropertiesDlg.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/SelectMidiConfigDlg.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/sequencer/MidiPortManager.h"

namespace CX {

namespace {

constexpr int kCmdDeviceWindow = 33004;

QPointer<CMidiDeviceConfigFrameWnd>& openWindow() {
    static QPointer<CMidiDeviceConfigFrameWnd> window;
    return window;
}

CMidiDeviceConfigCommands::SServices ProgramServices(CQVApp& app, QWidget* window) {
    CMidiDeviceConfigCommands::SServices s;
    s.isSequencerRunning = [] { return CMidiConfigService::IsSequencerRunning(); };
    s.notifyObservers = [&app](KE::CMidiDeviceConfig* config) { app.NotifyMidiConfigChanged(config); };
    s.activateConfig = [&app](KE::CMidiDeviceConfig* config) { app.GetMidiConfig().SwitchMidiConfig(config, false); };
    s.rebindPorts = [&app](KE::CMidiDeviceConfig* config) { app.GetMidiConfig().SwitchMidiConfig(config, true); };
    s.attachPorts = [](KE::CMidiDeviceConfig* config) {
        if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager())
            ports->AttachPortsToConfig(config);
    };
    s.setPlayAlong = [&app](KE::CMidiDevice* device, int bank, int channel, int program, bool drum) {
        app.SetPlayAlongSound(device, bank, channel, program, drum);
    };
    s.startTest = [&app, window](KE::CMidiDevice* device) {
        return app.GetMidiConfig().PlayDeviceTestSongOnPort(device, window);
    };
    s.saveFile = [window](const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(window, title, suggested,
                                            QStringLiteral("MIDI Device Configuration (*.cfg)"));
    };
    s.openFile = [window](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(window, title, folder, filter);
    };
    if (CAppFolders* folders = app.GetFolders()) s.dataFolder = folders->GetDataFolder();
    s.programPath = QCoreApplication::applicationFilePath();
    s.deviceProperties = [window, tapIn = s.calibrateDelay](KE::CMidiDevice* device) {
        if (!device) return;
        auto* dialog = new CDevicePropertiesDlg(CMidiConfigService::GetCurrentMidiDeviceConfig(), *device, false,
                                                window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (tapIn) dialog->onTapInDelay = [tapIn](KE::CMidiDevice& tapped) { tapIn(&tapped); };
        QObject::connect(dialog, &QDialog::accepted, window, [window] {
            if (auto* frame = dynamic_cast<CMidiDeviceConfigFrameWnd*>(window)) frame->View()->RelayoutAndRedraw();
        });
        dialog->show();
    };
    s.newDeviceProperties = [window, tapIn = s.calibrateDelay](KE::CMidiDevice* device) {
        if (!device) return false;
        CDevicePropertiesDlg dialog(CMidiConfigService::GetCurrentMidiDeviceConfig(), *device, true, window);
        if (tapIn) dialog.onTapInDelay = [tapIn](KE::CMidiDevice& tapped) { tapIn(&tapped); };
        return dialog.exec() == QDialog::Accepted;
    };
    return s;
}

void Open(CQVApp& app) {
    if (CMidiConfigService::IsSequencerRunning()) return;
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
    window->InstallCommands(ProgramServices(app, window));
    window->View()->isBusy = [] { return CMidiConfigService::IsSequencerRunning(); };
    window->View()->onNodeClicked = [&app, window] { app.NotifyMidiConfigChanged(window->View()->Config()); };
    if (main) window->setGeometry(CMidiDeviceConfigFrameWnd::InitialRect(main->geometry()));
    window->RestorePlacement();
    openWindow() = window;
    window->show();
    window->View()->setFocus();
}

}  // namespace

CMidiDeviceConfigFrameWnd* OpenDeviceWindow() { return openWindow(); }

void InstallDeviceWindow(CQVApp& app) {
    app.SetCommandStandIn(kCmdDeviceWindow, [&app] { Open(app); });
    app.GetMidiConfig().SetAskProc([&app](KE::CMidiDeviceConfigManager& manager) {
        CSelectMidiConfigDlg dialog(manager, app.GetMainWindow());
        dialog.exec();
        return dialog.Chosen();
    });
}

}  // namespace CX
