#pragma once
// Moves device descriptions between the set-up and a description file
// (".mdd", or an instrument definition file read as one): imports a
// described device onto a port or a described bank into a device, and
// exports a device under a manufacturer or a bank under a described device.
#include <QString>

#include <functional>
#include <memory>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/DeviceDescriptionLibrary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace KE {
class CMidiDeviceConfig;
}

namespace CX {

class CMidiDeviceConfigView;
class CPatchesCtl;

class CMidiDeviceDescriptionDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 203;
    static constexpr const char* kReadFailed = "Cannot read the MIDI Device Description (.mdd) file";
    static constexpr const char* kInsReadFailed = "Cannot read the instrument definition (.ins) file";
    static constexpr const char* kNameTaken =
        "Cannot import device, because another one already exists with the same name.";
    static constexpr const char* kImportWhat =
        "Import a device on the right to a port on the left, or a bank on the right to a device on the left.";
    static constexpr const char* kExportToWhichManufacturer =
        "In the right panel, select manufacturer to which your device description will be added. If the "
        "manufacturer is not listed, then select 'New Manufacturer'.";
    static constexpr const char* kExportBankToWhichDevice =
        "In the left panel, select the device (and not a bank listed under a device)to which a new bank of patches "
        "will be imported.";
    static constexpr const char* kExportWhat = "In the left panel, select the device or bank that you wish to export.";

    // What a tree item stands for.
    enum EKind { kRoot, kPort, kDevice, kBank, kManufacturer, kNewManufacturer, kDeviceDescription, kBankDescription };

    // The view (may be null) shows what an import adds.
    CMidiDeviceDescriptionDlg(const QString& path, bool instrumentDefinition, bool import,
                              KE::CMidiDeviceConfig& config, CMidiDeviceConfigView* view, QWidget* parent = nullptr);
    ~CMidiDeviceDescriptionDlg() override;

    // The manufacturer named for an export to "New Manufacturer" (tests answer it); empty: cancelled.
    std::function<QString()> askManufacturer;
    // Where "Save As..." writes; empty: cancelled.
    std::function<QString(const QString& current)> askSavePath;

    // What a file that cannot be read is reported as, with the reason.
    static QString ReadFailedText(bool instrumentDefinition, const KE::CEngineResult& result);

    void OnAction();
    void OnRemove();
    void OnSaveAs();

    QTreeWidget* ConfigTree() const { return m_left; }
    QTreeWidget* FileTree() const { return m_right; }
    QPushButton* ActionButton() const { return m_action; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* SaveAsButton() const { return m_saveAs; }
    CPatchesCtl* Patches() const { return m_patches; }
    const KE::CDeviceDescriptionLibrary& Library() const { return m_library; }
    QString Path() const;
    bool IsRead() const { return m_read; }
    // The first item of a kind whose text is the name (tests select with it).
    QTreeWidgetItem* FindItem(QTreeWidget* tree, EKind kind, const QString& name) const;

private:
    void fillLeft(const void* select);
    void fillRight(const void* select);
    void selectionChanged();
    void tell(const QString& text);
    static EKind KindOf(const QTreeWidgetItem* item);
    template <class T>
    static T* ObjectOf(const QTreeWidgetItem* item);
    bool saveFile();

    bool m_import;
    bool m_instrumentDefinition;
    bool m_read = false;
    KE::CMidiDeviceConfig& m_config;
    CMidiDeviceConfigView* m_view;
    KE::CDeviceDescriptionFile m_file;
    KE::CDeviceDescriptionLibrary m_library;
    QLineEdit* m_pathEdit = nullptr;
    QTreeWidget* m_left = nullptr;
    QTreeWidget* m_right = nullptr;
    CPatchesCtl* m_patches = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_saveAs = nullptr;
    QLabel* m_hint = nullptr;
};

}  // namespace CX
