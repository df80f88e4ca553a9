/*
 * Turns the menu commands for MIDI configurations, ports and devices into dialogs and changes to
 * the set-up held by the manager. Menus are built from lists of ids, and their command items call
 * OnCommand, which checks IsEnabled and passes the work to a private method. Those methods take
 * the configuration and the selection from the view, change the model, refresh the view and inform
 * the rest of the program through the callbacks in m_services, which may be unset. Methods that
 * delete or replace objects the view may point at clear its selection first.
 */
#include "app/devicewindow/MidiDeviceConfigCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <memory>

#include "app/devicewindow/CloneDeviceDlg.h"
#include "app/devicewindow/ConnectDeviceToPortDlg.h"
#include "app/devicewindow/MidiDeviceConfigDlg.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/PortPropertiesDlg.h"
#include "app/devicewindow/RenameConfigDlg.h"
#include "app/devicewindow/SelectPortDlg.h"
#include "app/shell/HelpService.h"
#include "app/shell/PromptService.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/devices/DeviceDescriptionLibrary.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

using C = CMidiDeviceConfigCommands;

// This table is also the register of known commands: OnCommand refuses an id that is not in it,
// and fillMenu looks texts up with at(), which throws for a missing one. A new command therefore
// needs an entry here. The part after a tab is only displayed in the shortcut column; it does not
// create the shortcut.
const std::map<int, const char*>& MenuTexts() {
    static const std::map<int, const char*> texts = {
        {C::kSelect, "S&elect.."},
        {C::kAutoSelect, "&Auto-select configuration on start-up"},
        {C::kInitialize, "&Initialize"},
        {C::kNew, "&New..."},
        {C::kCloneTo, "&Clone to..."},
        {C::kRename, "&Rename..."},
        {C::kDelete, "&Delete..."},
        {C::kReport, "Send configuration report to clipboard"},
        {C::kBackUp, "Back up configurations..."},
        {C::kRestore, "Restore configurations..."},
        {C::kExit, "E&xit"},
        {C::kSelectPorts, "Select ports..."},
        {C::kPortProperties, "&Properties...\tDouble Left Click"},
        {C::kConnectToDevice, "&Connect to external device"},
        {C::kNewDevice, "&New external device..."},
        {C::kImport, "Import device description..."},
        {C::kCloneDevice, "&Clone external device..."},
        {C::kExport, "E&xport device description..."},
        {C::kRemoveDevice, "&Remove device\tDel"},
        {C::kDeviceProperties, "&Properties...\tDouble Click Mouse"},
        {C::kCalibrateDelay, "Calibrate playback delay (latency)"},
        {C::kSetDefault, "Set as &default play&back device"},
        {C::kConnectToPort, "&Connect to external port..."},
        {C::kDisconnect, "&Disconnect from external port"},
        {C::kMoveUp, "Move &up\tShift + Up Arrow"},
        {C::kMoveDown, "Move &down\tShift + Down Arrow"},
        {C::kTest, "&Test"},
        {C::kZoomIn, "Zoom &in"},
        {C::kZoomOut, "Zoom &out"},
        {C::kScaleToFit, "&Scale to fit"},
    };
    return texts;
}

// The popup menus word a few items their own way.
const std::map<int, const char*>& PopupTexts() {
    // Only texts that differ belong here; fillMenu falls back to MenuTexts for the others.
    static const std::map<int, const char*> texts = {
        {C::kPortProperties, "&Properties...\tDouble Click"},
        {C::kRemoveDevice, "R&emove from configuration...\tDel"},
        {C::kCalibrateDelay, "Tap in delay (latency) for device"},
    };
    return texts;
}

// Stands for a separator line in the id lists, so a command with the id 0 could not be put in a
// menu.
constexpr int kSeparator = 0;

// Only a plain Yes counts as consent; every other answer is treated as No.
bool Ask(QWidget* parent, const QString& text) {
    return CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question, parent) ==
           EPromptAnswer::Yes;
}

void Tell(QWidget* parent, const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Information, parent);
}

}  // namespace

// Menu items filled here capture this object, so it must live as long as the menus can be used.
CMidiDeviceConfigCommands::CMidiDeviceConfigCommands(CMidiDeviceConfigView& view, SServices services, QWidget* window)
    : m_view(view), m_services(std::move(services)), m_window(window) {}

KE::CMidiDeviceConfigManager& CMidiDeviceConfigCommands::manager() const { return m_view.Manager(); }
KE::CMidiDeviceConfig* CMidiDeviceConfigCommands::viewed() const { return m_view.Config(); }
// With no callback set the sequencer counts as stopped, and the commands stay available.
bool CMidiDeviceConfigCommands::running() const {
    return m_services.isSequencerRunning && m_services.isSequencerRunning();
}

// The viewed configuration is read at the moment of the call, so this belongs after the change it
// reports. deleteConfig does not use it and passes null instead.
void CMidiDeviceConfigCommands::observers() {
    if (m_services.notifyObservers) m_services.notifyObservers(viewed());
}

// ---- menus

void CMidiDeviceConfigCommands::fillMenu(QMenu& menu, const std::vector<int>& ids) {
    for (int id : ids) {
        if (id == kSeparator) {
            menu.addSeparator();
            continue;
        }
        const auto popup = PopupTexts().find(id);
        // The object name tells a popup from a menu of the bar, so it has to be set before the
        // menu is filled, as BuildPopup does.
        const bool ownText = menu.objectName().startsWith(QStringLiteral("Popup")) && popup != PopupTexts().end();
        QAction* action = menu.addAction(QString::fromLatin1(ownText ? popup->second : MenuTexts().at(id)));
        // The id stored here is what the aboutToShow handler reads back to find the item's state.
        action->setData(id);
        action->setCheckable(id == kAutoSelect || id == kSetDefault);
        QObject::connect(action, &QAction::triggered, &menu, [this, id] { OnCommand(id); });
    }
    // Items follow the state each time the menu opens.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, &menu] {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            const int id = action->data().toInt();
            action->setEnabled(IsEnabled(id));
            // Qt flips a checkable item by itself when it is clicked. Setting the tick from the
            // model at each opening keeps it right when the command was refused or the state
            // changed elsewhere.
            action->setChecked(IsChecked(id));
        }
    });
}

void CMidiDeviceConfigCommands::FillMenuBar(QMenuBar& bar) {
    auto add = [&](const char* title, const std::vector<int>& ids) {
        QMenu* menu = bar.addMenu(QString::fromLatin1(title));
        fillMenu(*menu, ids);
        return menu;
    };
    add("&Config", {kSelect, kAutoSelect, kSeparator, kInitialize, kNew, kCloneTo, kRename, kDelete, kSeparator,
                    kReport, kBackUp, kRestore, kSeparator, kExit});
    add("&Port", {kSelectPorts, kPortProperties, kConnectToDevice});
    add("&Device",
        {kNewDevice, kImport, kCloneDevice, kExport, kSeparator, kRemoveDevice, kDeviceProperties, kCalibrateDelay,
         kSetDefault, kConnectToPort, kDisconnect, kSeparator, kMoveUp, kMoveDown, kSeparator, kTest});
    add("&View", {kZoomIn, kZoomOut, kScaleToFit});
    // The help menu does not go through fillMenu: its item has no command id, calls the help
    // service directly and stays enabled while the sequencer runs.
    QMenu* help = bar.addMenu(QStringLiteral("&Help"));
    QObject::connect(help->addAction(QStringLiteral("&Help Topics\tF1")), &QAction::triggered, help,
                     [] { CHelpService::ShowHelp(4930); });
}

QMenu* CMidiDeviceConfigCommands::BuildPopup(int menu, QWidget* parent) {
    auto* popup = new QMenu(parent);
    popup->setObjectName(QStringLiteral("Popup%1").arg(menu));
    if (menu == CMidiDeviceConfigView::kPortMenu)
        fillMenu(*popup, {kPortProperties, kConnectToDevice});
    else
        fillMenu(*popup, {kNewDevice, kImport, kCloneDevice, kExport, kRemoveDevice, kDeviceProperties, kSetDefault,
                          kCalibrateDelay, kConnectToPort, kDisconnect, kMoveUp, kMoveDown});
    return popup;
}

// exec blocks until the menu closes, and the chosen command runs inside it, dialogs included. The
// popup is deleted only afterwards, so its actions outlive the command they started.
void CMidiDeviceConfigCommands::PopUp(int menu, const QPoint& global) {
    std::unique_ptr<QMenu> popup(BuildPopup(menu, m_window));
    popup->exec(global);
}

// ---- states

bool CMidiDeviceConfigCommands::IsEnabled(int id) const {
    KE::CMidiDeviceConfig* config = viewed();
    KE::CMidiDevice* device = m_view.GetSelectedDevice();
    switch (id) {
    case kExit:
        return true;
    case kZoomIn:
        return m_view.CanZoomIn();
    case kZoomOut:
        return m_view.CanZoomOut();
    case kScaleToFit:
        return true;
    default:
        break;
    }
    // Everything below this point is blocked while the sequencer runs; leaving and zooming,
    // answered above, do not touch the set-up.
    if (running()) return false;
    switch (id) {
    case kCloneTo:
    case kRename:
    case kDelete:
    case kSelectPorts:
    case kInitialize:
        return config != nullptr;
    case kPortProperties:
        return m_view.GetSelectedPort() != nullptr;
    case kRemoveDevice:
    case kDeviceProperties:
    case kCalibrateDelay:
    case kMoveUp:
    case kMoveDown:
        return device != nullptr;
    case kSetDefault:
        // A default playback device must be able to play, so having an output port in this
        // configuration is required, not just being selected.
        return device && config && config->GetOutputPortOfDevice(*device);
    case kConnectToPort:
        // One free direction is enough. A device with input and output whose input already has a
        // port can still be connected for its output; once both have ports the command is off.
        return device && config &&
               ((device->HasInput() && !config->FindInputPortOfDevice(device)) ||
                (device->HasOutput() && !config->FindOutputPortOfDevice(device)));
    case kDisconnect:
        return device && device->IsExternal();
    default:
        // Known commands without a condition of their own land here and are enabled even with
        // nothing selected. That is why cloneDevice and test tell the user to select something
        // first.
        return MenuTexts().count(id) != 0;
    }
}

bool CMidiDeviceConfigCommands::IsChecked(int id) const {
    if (id == kAutoSelect) return manager().GetAutoSelect();
    if (id == kSetDefault) {
        KE::CMidiDeviceConfig* config = viewed();
        KE::CMidiDevice* device = m_view.GetSelectedDevice();
        // With no device selected this is false, so a missing default and a missing selection do
        // not match as two nulls.
        return device && config && config->GetStoredDefaultOutputDevice() == device;
    }
    return false;
}

// Returns whether the id is one of these commands, not whether anything was done: a disabled
// command or a cancelled dialog still gives true, and an unknown id gives false.
bool CMidiDeviceConfigCommands::OnCommand(int id) {
    if (!MenuTexts().count(id)) return false;
    if (!IsEnabled(id)) return true;
    switch (id) {
    case kSelect: {
        KE::CMidiDeviceConfig* current = manager().GetCurrentConfig();
        CMidiDeviceConfigDlg dialog(std::string(), manager(), current, m_window);
        if (dialog.exec() != QDialog::Accepted) return true;
        if (KE::CMidiDeviceConfig* chosen = dialog.Chosen(); chosen && chosen != current) {
            // The old configuration's ports are closed while it is still current; only then does
            // the chosen one take over and get activated. Choosing the current one again skips all
            // of this and leaves its ports alone.
            if (current) current->CloseAllPorts();
            manager().SetCurrentConfig(chosen);
            if (m_services.activateConfig) m_services.activateConfig(chosen);
        }
        // The refresh and the notice follow every accepted dialog, even if the same configuration
        // was chosen.
        m_view.SelectNode(nullptr);
        m_view.RelayoutAndRedraw();
        observers();
        return true;
    }
    case kAutoSelect:
        manager().SetAutoSelect(!manager().GetAutoSelect());
        return true;
    case kInitialize:
        if (Ask(m_window, QString::fromLatin1(kInitializeQuestion))) reinitialize();
        return true;
    case kNew:
        newConfig();
        return true;
    case kCloneTo:
        cloneConfig();
        return true;
    case kRename:
        renameConfig();
        return true;
    case kDelete:
        deleteConfig();
        return true;
    case kReport:
        report();
        return true;
    case kBackUp:
        backUp();
        return true;
    case kRestore:
        restore();
        return true;
    case kExit:
        if (onExit) onExit();
        return true;
    case kSelectPorts:
        selectPorts();
        return true;
    case kPortProperties:
        portProperties();
        return true;
    case kConnectToDevice:
    case kConnectToPort:
        connect();
        return true;
    case kNewDevice:
        newDevice();
        return true;
    case kImport:
    case kExport:
        // One method serves both directions; the flag tells import from export.
        description(id == kImport);
        return true;
    case kCloneDevice:
        cloneDevice();
        return true;
    case kRemoveDevice:
        removeDevice();
        return true;
    case kDeviceProperties:
        if (m_services.deviceProperties) m_services.deviceProperties(m_view.GetSelectedDevice());
        observers();
        return true;
    case kCalibrateDelay:
        if (m_services.calibrateDelay) m_services.calibrateDelay(m_view.GetSelectedDevice());
        return true;
    case kSetDefault:
        setDefault();
        return true;
    case kDisconnect:
        disconnect();
        return true;
    case kMoveUp:
    case kMoveDown:
        move(id == kMoveUp);
        return true;
    case kTest:
        test();
        return true;
    case kZoomIn:
        m_view.ZoomIn();
        return true;
    case kZoomOut:
        m_view.ZoomOut();
        return true;
    case kScaleToFit:
        m_view.ScaleToFit();
        return true;
    default:
        return false;
    }
}

// ---- configurations

void CMidiDeviceConfigCommands::reinitialize() {
    KE::CMidiDeviceConfig* config = viewed();
    if (!config) return;
    // Copied because the configuration that owns the name is deleted before the name is used
    // again.
    const std::string name = config->GetName();
    m_view.SelectNode(nullptr);
    config->Delete();
    // Detection has to run before the configuration is built, since it is made from the detected
    // ports.
    manager().Discover(true);
    KE::CMidiDeviceConfig* fresh = manager().CreateFromDetectedPorts(name, true, true);
    if (m_services.activateConfig) m_services.activateConfig(fresh);
    m_view.ScaleToFit();
    m_view.RelayoutAndRedraw();
}

void CMidiDeviceConfigCommands::newConfig() {
    CRenameConfigDlg dialog(QStringLiteral("New Config"), manager(), true, false, m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    KE::CMidiDeviceConfig* config = KE::CMidiDeviceConfig::Create(manager().GetConfigs(), dialog.Name().toStdString(),
                                                                  false);
    // reinitialize takes its configuration from the view, so the new one is made current before
    // the call. The one created above lends only its name: it is deleted there and built again
    // from the detected ports.
    manager().SetCurrentConfig(config);
    reinitialize();
    observers();
}

void CMidiDeviceConfigCommands::cloneConfig() {
    KE::CMidiDeviceConfig* config = viewed();
    CRenameConfigDlg dialog(QStringLiteral("New Config"), manager(), false, true, m_window);
    if (!config || dialog.exec() != QDialog::Accepted) return;
    KE::CMidiDeviceConfig* copy = config->CopyAs(dialog.Name().toStdString());
    // The view may still point at a row of the original, so the selection is dropped before the
    // copy becomes current.
    m_view.SelectNode(nullptr);
    manager().SetCurrentConfig(copy);
    m_view.RelayoutAndRedraw();
}

void CMidiDeviceConfigCommands::renameConfig() {
    KE::CMidiDeviceConfig* config = viewed();
    if (!config) return;
    CRenameConfigDlg dialog(QString::fromStdString(config->GetName()), manager(), false, false, m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    config->SetName(dialog.Name().toStdString());
    m_view.RelayoutAndRedraw();
}

void CMidiDeviceConfigCommands::deleteConfig() {
    KE::CMidiDeviceConfig* config = viewed();
    if (!config || !Ask(m_window, QString::fromLatin1(kDeleteQuestion))) return;
    m_view.SelectNode(nullptr);
    config->Delete();
    // After the deletion the manager's current configuration may be another one or none, so it is
    // asked for again rather than using the old pointer, which is no longer valid.
    if (m_services.attachPorts) m_services.attachPorts(manager().GetCurrentConfig());
    m_view.RelayoutAndRedraw();
    if (m_services.notifyObservers) m_services.notifyObservers(nullptr);
}

// Collects the manager's report line by line, ending each line, including the last, with a
// carriage return and line feed.
QString CMidiDeviceConfigCommands::ReportText(KE::CMidiDeviceConfigManager& manager) {
    QString text;
    manager.Report([&text](const std::string& line) {
        text += QString::fromStdString(line);
        text += QStringLiteral("\r\n");
    });
    return text;
}

void CMidiDeviceConfigCommands::report() {
    const QString text = ReportText(manager());
    // A callback for the clipboard takes precedence; the system clipboard is used only when none
    // is set.
    if (m_services.setClipboardText)
        m_services.setClipboardText(text);
    else
        QApplication::clipboard()->setText(text);
    Tell(m_window, QString::fromLatin1(kReportCopied));
}

void CMidiDeviceConfigCommands::backUp() {
    if (!m_services.saveFile) return;
    const QString path = m_services.saveFile(QStringLiteral("Save to MIDI Configuration Backup File"),
                                             m_services.dataFolder + QStringLiteral("/MidiDevBackup.cfg"));
    // An empty path means that the user cancelled.
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path) && !Ask(m_window, QString::fromLatin1(kReplaceQuestion).arg(path))) return;
    // Written whole or not at all, and without clearing the set-up's own
    // changed flag: the program's set-up file still has to be saved.
    std::vector<std::uint8_t> bytes;
    manager().Write(bytes);
    std::string error;
    if (!CAtomicFile::Write(QFile::encodeName(path).toStdString(), bytes.data(), bytes.size(), &error))
        CPromptService::Current().Ask(
            QStringLiteral("Cannot write %1").arg(path) +
                (error.empty() ? QString() : QStringLiteral("\n\n") + QString::fromStdString(error)),
            EPromptButtons::Ok, EPromptIcon::Error, m_window);
}

void CMidiDeviceConfigCommands::restore() {
    if (!m_services.openFile) return;
    const QString path = m_services.openFile(QStringLiteral("Restore from MIDI Configuration Backup File"),
                                             m_services.dataFolder,
                                             QStringLiteral("MIDI Device Configuration (*.cfg)"));
    if (path.isEmpty()) return;
    // The name is kept as a copy because the configuration it comes from is replaced below; it
    // serves to find its counterpart in the backup.
    const std::string name = viewed() ? viewed()->GetName() : std::string();
    // The backup is loaded into a separate manager before anything is changed, so a file that
    // cannot be read leaves the present set-up and its open ports as they were.
    std::unique_ptr<KE::CMidiDeviceConfigManager> loaded = KE::CMidiDeviceConfigManager::Load(path.toStdString());
    if (!loaded) {
        CPromptService::Current().Ask(QString::fromLatin1(kRestoreFailed), EPromptButtons::Ok, EPromptIcon::Error,
                                      m_window);
        return;
    }
    // The rows the view points at belong to the set-up being replaced.
    m_view.SelectNode(nullptr);
    // The ports must be closed through the old configuration, before ReplaceContent takes it away.
    if (KE::CMidiDeviceConfig* current = manager().GetCurrentConfig()) current->CloseAllPorts();
    manager().ReplaceContent(std::move(loaded));
    // If "Studio" was viewed and the backup has a "Studio", that one is shown again; otherwise the
    // backup's own current configuration is used. Songs are matched to devices after activation,
    // because their former devices belonged to the replaced content.
    KE::CMidiDeviceConfig* shown = manager().FindConfig(name);
    if (!shown) shown = manager().GetCurrentConfig();
    if (shown) manager().SetCurrentConfig(shown);
    if (m_services.activateConfig) m_services.activateConfig(shown);
    if (m_services.resolveOpenSongs) m_services.resolveOpenSongs();
    m_view.RelayoutAndRedraw();
}

// ---- ports

void CMidiDeviceConfigCommands::selectPorts() {
    KE::CMidiDeviceConfig* config = viewed();
    if (!config) return;
    CSelectPortDlg dialog(*config, m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog works on the configuration itself, so by now the choice is made; rebinding comes
    // before songs look up their devices again.
    if (m_services.rebindPorts) m_services.rebindPorts(config);
    m_view.ScaleToFit();
    m_view.SelectNode(nullptr);
    if (m_services.resolveOpenSongs) m_services.resolveOpenSongs();
    observers();
}

void CMidiDeviceConfigCommands::portProperties() {
    KE::CWindowsMidiPort* port = m_view.GetSelectedPort();
    KE::CMidiDeviceConfig* config = viewed();
    if (!port || !config || !config->GetConnections()) return;
    // The system tells whether a port is there, not what kind it is: the
    // port's own kind stands for what was detected.
    CPortPropertiesDlg dialog(*port, port->IsDetected(), port->IsExternal(), port->IsExternal(),
                              config->IsPortUsed(port, true, false), config->IsPortUsed(port, false, true), m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    // Only a real change of kind goes this way. The selection is cleared before SetExternal, since
    // the selected row may belong to the internal device that it deletes.
    if (dialog.External() != port->IsExternal()) {
        m_view.SelectNode(nullptr);
        // Making a port external deletes its internal device.
        port->SetExternal(dialog.External());
        if (m_services.resolveOpenSongs) m_services.resolveOpenSongs();
    }
    // Rows are looked up only now, because one found before the change of kind might not outlast
    // the deleted device. Input and output are handled separately, as a port can have a row for
    // either, and a direction without a row is skipped.
    KE::CListMidiDeviceConnection* connections = config->GetConnections();
    if (port->HasInput())
        if (KE::CMidiDeviceConnection* c = connections->FindConnectionOfPort(port, true, false))
            c->SetUseInput(dialog.UseInput());
    if (port->HasOutput())
        if (KE::CMidiDeviceConnection* c = connections->FindConnectionOfPort(port, false, true))
            c->SetUseOutput(dialog.UseOutput());
    m_view.RelayoutAndRedraw();
    observers();
}

void CMidiDeviceConfigCommands::connect() {
    KE::CMidiDeviceConfig* config = viewed();
    if (!config) return;
    // Serves the port and the device command alike: the selected node, whichever it is, goes to
    // the dialog as the starting point.
    CConnectDeviceToPortDlg dialog(*config, m_view.GetSelectedNode(), m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    m_view.SelectAndScroll(dialog.Connection());
    observers();
}

// ---- devices

void CMidiDeviceConfigCommands::selectConnectionOf(KE::CMidiDevice* device) {
    KE::CMidiDeviceConfig* config = viewed();
    KE::CListMidiDeviceConnection* connections = config ? config->GetConnections() : nullptr;
    KE::CMidiDeviceConnection* row = nullptr;
    if (connections && device)
        row = device->HasOutput() ? connections->FindOutputConnectionOfDevice(device)
                                  : connections->FindInputConnectionOfDevice(device);
    if (row)
        m_view.SelectAndScroll(row);
    else
        m_view.RelayoutAndScroll();
}

void CMidiDeviceConfigCommands::newDevice() {
    // The device is put in the manager's list before its properties are edited, so cancelling, or
    // having no properties callback, must delete it again; otherwise an unwanted "New Device"
    // would remain.
    KE::CMidiDevice* device = KE::CMidiDevice::Create(manager().GetDevices(), "New Device", false);
    device->SetHasOutput(true);
    if (m_services.newDeviceProperties && m_services.newDeviceProperties(device))
        selectConnectionOf(device);
    else
        device->Delete();
    observers();
}

void CMidiDeviceConfigCommands::cloneDevice() {
    KE::CMidiDevice* device = m_view.GetSelectedDevice();
    if (!device) {
        Tell(m_window, QString::fromLatin1(kCloneWhich));
        return;
    }
    CCloneDeviceDlg dialog(*device, m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    selectConnectionOf(dialog.NewDevice());
    observers();
    m_view.viewport()->update();
}

void CMidiDeviceConfigCommands::removeDevice() {
    KE::CMidiDevice* device = m_view.GetSelectedDevice();
    KE::CMidiDeviceConfig* config = viewed();
    if (!device || !config) return;
    // Both refusals come before the question: an internal device belongs to its port, and the
    // default playback device has to be replaced by another default before it can go.
    if (!device->IsExternal()) {
        Tell(m_window, QString::fromLatin1(kInternalDevice));
        return;
    }
    if (config->GetStoredDefaultOutputDevice() == device) {
        Tell(m_window, QString::fromLatin1(kDefaultDevice));
        return;
    }
    // The device is deleted from the whole set-up, not just from this configuration. Use in
    // another configuration does not prevent that; it only changes the question.
    const bool elsewhere = manager().IsDeviceConnectedElsewhere(device, config);
    if (!Ask(m_window, QString::fromLatin1(elsewhere ? kUsedElsewhere : kDeleteDevice))) return;
    m_view.SelectNode(nullptr);
    device->Delete();
    // No staff may keep the deleted device.
    if (m_services.resolveOpenSongs) m_services.resolveOpenSongs();
    m_view.RelayoutAndRedraw();
    observers();
}

void CMidiDeviceConfigCommands::setDefault() {
    KE::CMidiDevice* device = m_view.GetSelectedDevice();
    KE::CMidiDeviceConfig* config = viewed();
    if (!device || !config || !config->GetOutputPortOfDevice(*device)) return;
    config->SetDefaultOutputDevice(device);
    m_view.RelayoutAndRedraw();
    // Play-along follows the new default and starts at the value of its first bank, or at 0 when
    // the device has no banks.
    const KE::CMidiBank* bank = device->GetBanks() ? device->GetBanks()->GetFirst() : nullptr;
    if (m_services.setPlayAlong) m_services.setPlayAlong(device, bank ? bank->GetValue() : 0, 0, 0, false);
    // The question about the song appears only when one is active. Answering No leaves the song
    // alone, but the new default stays set.
    if (m_services.hasActiveSong && m_services.hasActiveSong() &&
        Ask(m_window, QString::fromLatin1(kAssignQuestion).arg(QString::fromStdString(device->GetName()))) &&
        m_services.assignDeviceToSong)
        m_services.assignDeviceToSong(device);
}

void CMidiDeviceConfigCommands::disconnect() {
    // The row is fetched before the selection is cleared, since it comes from that selection. A
    // row without a port has nothing to disconnect and is left alone.
    KE::CMidiDeviceConnection* row = m_view.GetSelectedConnection();
    KE::CMidiDeviceConfig* config = viewed();
    if (!row || !config || !row->GetPort()) return;
    m_view.SelectNode(nullptr);
    config->DisconnectExternalDevice(row);
    m_view.RelayoutAndRedraw();
    observers();
}

void CMidiDeviceConfigCommands::move(bool up) {
    KE::CMidiDeviceConnection* row = m_view.GetSelectedConnection();
    KE::CMidiDeviceConfig* config = viewed();
    if (!row || !config) return;
    // A connected row moves among the configuration's connections. An unconnected one has its
    // place through the manager's device list, so the device moves there instead, and the set-up
    // is marked as modified only if Move reports success.
    if (row->GetPort()) {
        config->GetConnections()->MoveConnection(row, up);
    } else if (KE::CMidiDevice* device = row->GetDevice(); device && manager().GetDevices()) {
        if (manager().GetDevices()->Move(device, up)) manager().SetModified();
    }
    // The same row is selected again at its new place, so the command can be repeated to move it
    // further.
    m_view.SelectAndScroll(row);
}

void CMidiDeviceConfigCommands::test() {
    // The command works as a switch: while a test plays it stops that test, whatever is selected,
    // and starts no new one.
    if (m_services.isTestPlaying && m_services.isTestPlaying()) {
        if (m_services.stopTest) m_services.stopTest();
        return;
    }
    KE::CMidiDeviceConnection* row = m_view.GetSelectedConnection();
    if (!row || !row->GetDevice()) {
        Tell(m_window, QString::fromLatin1(kTestWhich));
        return;
    }
    // A device can be listed without a port, and then there is nowhere to send the test.
    if (!row->GetPort()) {
        Tell(m_window, QString::fromLatin1(kTestNoPort));
        return;
    }
    if (m_services.startTest) m_services.startTest(row->GetDevice());
}

void CMidiDeviceConfigCommands::description(bool import) {
    // The description file offered lies in the user's data folder, named after
    // the program (not after the binary that runs it, such as "cantrix-program").
    const QString name = QFileInfo(m_services.programPath).completeBaseName().section(QLatin1Char('-'), 0, 0);
    const QString suggested = m_services.dataFolder + QLatin1Char('/') +
                              (name.isEmpty() ? QStringLiteral("cantrix") : name) + ".mdd";
    // Export passes this suggestion straight to the callback; import replaces it with the file the
    // user picks, and cancelling ends the command.
    QString path = suggested;
    if (import) {
        if (!m_services.openFile) return;
        path = m_services.openFile(
            QStringLiteral("Import MIDI Device Description from File"), m_services.dataFolder,
            QStringLiteral("Cakewalk (*.ins) and Ondrel (*.mdd) (*.ins *.mdd);;Cakewalk Instrument Definition "
                           "(*.ins);;MIDI Device Description (*.mdd);;All Files (*)"));
        if (path.isEmpty()) return;
    }
    // The library tells from the path which of the two formats is meant, and the callback receives
    // the answer along with the direction.
    const bool instruments = KE::CDeviceDescriptionLibrary::IsInstrumentDefinitionFile(path.toStdString());
    if (m_services.deviceDescription) m_services.deviceDescription(path, instruments, import);
    observers();
    m_view.viewport()->update();
}

}  // namespace CX
