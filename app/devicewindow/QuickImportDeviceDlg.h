#pragma once
// Chooses the manufacturer and model of the playback device in a
// description file and imports it, connected to the port the user picks.
#include <QDialog>

#include <functional>

#include "scrivel/devices/DeviceDescriptionLibrary.h"

class QListWidget;

namespace KE {
class CDeviceDescription;
class CMidiDevice;
class CMidiDeviceConfig;
class CWindowsMidiPort;
}  // namespace KE

namespace CX {

class CQuickImportDeviceDlg : public QDialog {
public:
    static constexpr const char* kChooseModel = "Please select a MIDI device manufacturer and model, or else Cancel.";
    static constexpr const char* kNameTaken =
        "This manufacturer device cannot be imported because there is already a device in your configuration with "
        "the same name (the model name).  To resolve this problem, use the MIDI Device Configuration command in the "
        "Setup menu, and rename the old device to something else; and then use this Quick MIDI Device Seutp again.";
    static constexpr const char* kImported =
        "Device '%1' has been successfully imported and connected to Windows MIDI port '%2'";
    static constexpr const char* kNoConnection = "Internal error: cannot find MIDI connection";
    static constexpr const char* kNotConnected = "Internal error: cannot add MIDI connection";

    CQuickImportDeviceDlg(const QString& path, bool instrumentDefinition, KE::CMidiDeviceConfig& config,
                          KE::CMidiDevice* playback, QWidget* parent = nullptr);

    // The port to connect the new device to (the program asks with its dialog); null: cancelled.
    std::function<KE::CWindowsMidiPort*(KE::CWindowsMidiPort* initial)> askPort;
    // The status bar's text.
    std::function<void(const QString&)> showStatus;

    bool IsRead() const { return m_read; }
    QListWidget* List() const { return m_list; }
    KE::CMidiDevice* Imported() const { return m_imported; }

    void accept() override;

private:
    KE::CMidiDeviceConfig& m_config;
    KE::CMidiDevice* m_playback;
    KE::CDeviceDescriptionLibrary m_library;
    KE::CMidiDevice* m_imported = nullptr;
    QListWidget* m_list = nullptr;
    bool m_read = false;
};

}  // namespace CX
