#pragma once
// The commands of the MIDI Device Configuration window: its menu bar and
// the port and device menus. Each acts on the viewed configuration and
// the row selected in the diagram through the set-up model; what belongs
// to the rest of the program (ports, songs, the play-along sound, file
// choosers, the device dialogs) comes in as services.
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/CommandId.h"

class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CWindowsMidiPort;
}  // namespace KE

namespace CX {

class CMidiDeviceConfigView;

class CMidiDeviceConfigCommands {
public:
    enum ECommand {
        kSelect = CommandId::DeviceWindowSelectConfig,
        kAutoSelect = CommandId::DeviceWindowAutoSelect,
        kInitialize = CommandId::DeviceWindowInitialize,
        kNew = CommandId::DeviceWindowNewConfig,
        kCloneTo = CommandId::DeviceWindowCloneConfig,
        kRename = CommandId::DeviceWindowRenameConfig,
        kDelete = CommandId::DeviceWindowDeleteConfig,
        kReport = CommandId::DeviceWindowReport,
        kBackUp = CommandId::DeviceWindowBackUp,
        kRestore = CommandId::DeviceWindowRestore,
        kExit = CommandId::DeviceWindowExit,
        kSelectPorts = CommandId::DeviceWindowSelectPorts,
        kPortProperties = CommandId::DeviceWindowPortProperties,
        kConnectToDevice = CommandId::DeviceWindowConnectToDevice,
        kNewDevice = CommandId::DeviceWindowAddDevice,
        kImport = CommandId::DeviceWindowImport,
        kCloneDevice = CommandId::DeviceWindowCloneDevice,
        kExport = CommandId::DeviceWindowExport,
        kRemoveDevice = CommandId::DeviceWindowRemoveDevice,
        kDeviceProperties = CommandId::DeviceWindowDeviceProperties,
        kCalibrateDelay = CommandId::CalibrateDeviceDelay,
        kSetDefault = CommandId::DeviceWindowSetDefault,
        kConnectToPort = CommandId::DeviceWindowConnectToPort,
        kDisconnect = CommandId::DeviceWindowDisconnect,
        kMoveUp = CommandId::DeviceWindowMoveUp,
        kMoveDown = CommandId::DeviceWindowMoveDown,
        kTest = CommandId::DeviceWindowTest,
        kZoomIn = CommandId::DeviceWindowZoomIn,
        kZoomOut = CommandId::DeviceWindowZoomOut,
        kScaleToFit = CommandId::DeviceWindowScaleToFit,
    };
    static constexpr const char* kInitializeQuestion =
        "This command completely re-initializes the current MIDI device configuration by detecting Windows MIDI "
        "ports on your system.  This command replaces any custom changes you may have made to the current "
        "configuration.  Do you wish to continue?";
    static constexpr const char* kDeleteQuestion =
        "Are you sure that you want to delete the currently viewed MIDI device configuration?";
    static constexpr const char* kReportCopied =
        "The MIDI Device Configuration Report has been copied to the clipboard. You can view it by opening a new text "
        "file in your favorite text editor (such as NotePad) and using the Paste command in the Edit menu of the text "
        "editor.";
    static constexpr const char* kRestoreFailed = "Cannot restore MIDI device configurations";
    static constexpr const char* kReplaceQuestion = "Do you wish to replace file %1";
    static constexpr const char* kInternalDevice =
        "Internal MIDI devices can be renamed but not deleted. Delete the corresponding internal MIDI port if you "
        "wish to remove this internal device from the MIDI device configuration.";
    static constexpr const char* kDefaultDevice =
        "This is currently the default output device.  Before removing this device, please first select another "
        "device and apply to it the Set As Default Playback Device command in the the Device menu.";
    static constexpr const char* kUsedElsewhere =
        "This device is used in at least one other configuration. Do you wish to delete this device (and its bank, "
        "patch, and drum note names) in this configuration as well as in all other configurations?";
    static constexpr const char* kDeleteDevice =
        "Are you sure you wish to delete this device, and all of its bank, patch, and drum note names?";
    static constexpr const char* kCloneWhich = "Select an external device to clone.";
    static constexpr const char* kAssignQuestion =
        "Do you wish to assign the new default MIDI output device (%1)\nto all of the staves of the currently viewed "
        "song?\n";
    static constexpr const char* kTestWhich = "Select a device to test playback.";
    static constexpr const char* kTestNoPort =
        "The selected device cannot be tested for playback because it is not connected to a port.";

    // What the rest of the program does for the window; unset ones do nothing.
    struct SServices {
        std::function<bool()> isSequencerRunning;
        // The program's listeners of the set-up (the viewed configuration, or null).
        std::function<void(KE::CMidiDeviceConfig*)> notifyObservers;
        // Opens the configuration's ports, sends the play-along sound, binds the ports.
        std::function<void(KE::CMidiDeviceConfig*)> activateConfig;
        // Binds the open outputs again after the set-up changed.
        std::function<void(KE::CMidiDeviceConfig*)> attachPorts;
        // Re-opens the configuration's ports with inputs.
        std::function<void(KE::CMidiDeviceConfig*)> rebindPorts;
        // Open songs look up their staves' devices again.
        std::function<void()> resolveOpenSongs;
        std::function<void(KE::CMidiDevice* device, int bank, int channel, int program, bool drum)> setPlayAlong;
        // The viewed song takes the device for every staff; false when no song is open.
        std::function<bool()> hasActiveSong;
        std::function<void(KE::CMidiDevice*)> assignDeviceToSong;
        // Plays the device test; false when refused (the service tells why).
        std::function<bool(KE::CMidiDevice*)> startTest;
        std::function<void()> stopTest;
        std::function<bool()> isTestPlaying;
        // File choosers: a path, or empty when cancelled.
        std::function<QString(const QString& title, const QString& suggested)> saveFile;
        std::function<QString(const QString& title, const QString& folder, const QString& filter)> openFile;
        QString dataFolder;
        // The other windows of the set-up.
        std::function<void(KE::CMidiDevice*)> deviceProperties;     // modeless
        std::function<bool(KE::CMidiDevice*)> newDeviceProperties;  // modal: false on Cancel
        std::function<void(KE::CMidiDevice*)> calibrateDelay;
        std::function<void(const QString& path, bool instrumentDefinition, bool import)> deviceDescription;
        // The clipboard's text (a test reads it back).
        std::function<void(const QString&)> setClipboardText;
        // The program file's path, whose ".mdd" twin is the description file offered.
        QString programPath;
    };

    CMidiDeviceConfigCommands(CMidiDeviceConfigView& view, SServices services, QWidget* window);
    // What the program installed; a test replaces a file chooser here.
    SServices& Services() { return m_services; }

    // Builds the window's menu bar.
    void FillMenuBar(QMenuBar& bar);
    // The port (1797) or device (1798) menu at a global point.
    void PopUp(int menu, const QPoint& global);
    QMenu* BuildPopup(int menu, QWidget* parent);

    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    // Runs the command when it is enabled; false for an unknown one.
    bool OnCommand(int id);
    // The window's Exit.
    std::function<void()> onExit;

    // The report's text: every line, the last too, ends with "\r\n".
    static QString ReportText(KE::CMidiDeviceConfigManager& manager);

private:
    KE::CMidiDeviceConfigManager& manager() const;
    KE::CMidiDeviceConfig* viewed() const;
    bool running() const;
    void observers();
    void reinitialize();
    void newConfig();
    void cloneConfig();
    void renameConfig();
    void deleteConfig();
    void report();
    void backUp();
    void restore();
    void selectPorts();
    void portProperties();
    void connect();
    void newDevice();
    void cloneDevice();
    void removeDevice();
    void setDefault();
    void disconnect();
    void move(bool up);
    void test();
    void description(bool import);
    void selectConnectionOf(KE::CMidiDevice* device);
    void fillMenu(QMenu& menu, const std::vector<int>& ids);

    CMidiDeviceConfigView& m_view;
    SServices m_services;
    QWidget* m_window;
};

}  // namespace CX
