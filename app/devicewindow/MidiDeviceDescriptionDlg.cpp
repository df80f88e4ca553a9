/*
 * Two trees face each other here, the current set-up on the left and a description file on the
 * right, and one entry at a time is copied across. The constructor builds the widgets, fills the
 * left tree, reads the file into m_library and then fills the right one. Tree items carry a kind
 * and a borrowed pointer; selectionChanged turns the two current kinds into button states and the
 * patch grid, and OnAction checks the kinds again before it casts the pointers. An import changes
 * the configuration, while an export or a removal changes the library and saves through m_file.
 * The trees are refilled after a copy, because their items point straight into those models.
 */
#include "app/devicewindow/MidiDeviceDescriptionDlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"
#include "scrivel/devices/BankDescription.h"
#include "scrivel/devices/DeviceDescription.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

// Each item keeps its EKind under the first role and its model object under the second.
constexpr int kKindRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;

// The object is stored as a bare void pointer that the tree does not own. ObjectOf must later cast
// it to the same type that was passed here. The const_cast is needed because the variant holds a
// plain void pointer.
QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, int kind, const void* object) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(text)));
    item->setData(0, kKindRole, kind);
    item->setData(0, kObjectRole, QVariant::fromValue(const_cast<void*>(object)));
    return item;
}

// Selects the item and opens its parents; without one the root is opened.
void SelectIn(QTreeWidget* tree, QTreeWidgetItem* root, const void* select) {
    // Objects are matched by address, so two entries with equal names stay distinct. A null select
    // skips the search and so cannot match the New Manufacturer item, whose stored object is also
    // null.
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && select; ++it)
        if ((*it)->data(0, kObjectRole).value<void*>() == select) {
            found = *it;
            break;
        }
    if (!found) {
        root->setExpanded(true);
        return;
    }
    // The walk starts at the parent, so the found item becomes visible but is not opened itself.
    for (QTreeWidgetItem* up = found->parent(); up; up = up->parent()) up->setExpanded(true);
    // Making the item current emits currentItemChanged, which runs selectionChanged once the
    // constructor has connected the trees.
    tree->setCurrentItem(found);
}

}  // namespace

// The order matters: selectionChanged uses the buttons and the patch grid, so these exist before
// the trees are connected and filled.
CMidiDeviceDescriptionDlg::CMidiDeviceDescriptionDlg(const QString& path, bool instrumentDefinition, bool import,
                                                     KE::CMidiDeviceConfig& config, CMidiDeviceConfigView* view,
                                                     QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_import(import),
      m_instrumentDefinition(instrumentDefinition),
      m_config(config),
      m_view(view) {
    setObjectName(QStringLiteral("MidiDeviceDescriptionDlg"));
    setWindowTitle(import ? (instrumentDefinition ? QStringLiteral("Import Cakewalk Instrument Definition")
                                                  : QStringLiteral("Import MIDI Device Description"))
                          : (instrumentDefinition ? QStringLiteral("Export Cakewalk Instrument Definition")
                                                  : QStringLiteral("Export MIDI Device Description")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Device Description File:"), this), 0, 0);
    m_pathEdit = new QLineEdit(path, this);
    m_pathEdit->setReadOnly(true);
    grid->addWidget(m_pathEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Your current MIDI device configuration:"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Devices in the device description file:"), this), 1, 2);
    m_left = new QTreeWidget(this);
    m_left->setObjectName(QStringLiteral("ConfigTree"));
    m_left->setHeaderLabel(QStringLiteral("Port (output) / Device / Bank"));
    m_right = new QTreeWidget(this);
    m_right->setObjectName(QStringLiteral("FileTree"));
    m_right->setHeaderLabel(QStringLiteral("Manufacturer / Device / Bank"));
    grid->addWidget(m_left, 2, 0);
    auto* arrow = new QLabel(import ? QStringLiteral("\u2190") : QStringLiteral("\u2192"), this);
    arrow->setAlignment(Qt::AlignCenter);
    grid->addWidget(arrow, 2, 1);
    grid->addWidget(m_right, 2, 2);
    m_hint = new QLabel(
        import ? QStringLiteral("Select a port on the left and a device on the right. Or, select a device on the left "
                                "and a bank on the right.")
               : QStringLiteral("Select a device on the left a manufacturer or 'New Manufacturer' on the right. Or, "
                                "select a bank on the left and a device on the right."),
        this);
    m_hint->setWordWrap(true);
    grid->addWidget(m_hint, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Review patch names for currently selected bank:"), this), 4, 0, 1, 3);
    m_patches = new CPatchesCtl(this);
    // The grid is fixed at eight default rows plus 24 pixels; with rows of 30 pixels that makes
    // 264.
    m_patches->setFixedHeight(8 * m_patches->verticalHeader()->defaultSectionSize() + 24);
    grid->addWidget(m_patches, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    m_action = new QPushButton(import ? QStringLiteral("Import") : QStringLiteral("Export"), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_saveAs = new QPushButton(QStringLiteral("Save As..."), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(m_action);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_saveAs);
    buttons->addWidget(close);
    buttons->addWidget(MakeHelpButton());
    grid->addLayout(buttons, 6, 0, 1, 3);
    // An import leaves the description file as it is, so the two buttons that write it are shown
    // for an export alone.
    m_remove->setVisible(!import);
    m_saveAs->setVisible(!import);
    m_remove->setEnabled(false);
    m_action->setEnabled(false);
    connect(m_action, &QPushButton::clicked, this, [this] { OnAction(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_left, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(m_right, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    m_patches->Fill(true, nullptr);

    CWaitCursor wait;
    // The left tree needs nothing from the file, so it is filled first and is there even when
    // reading fails.
    fillLeft(nullptr);
    // A description file that is not there yet opens empty; an export creates it.
    // An instrument definition file is no ".mdd": each kind has its own reader.
    const KE::CEngineResult opened = m_library.ReadFileOfKind(path.toStdString(), m_file);
    // Leaving here keeps m_read false and the right tree empty, and selectionChanged then never
    // enables the action button.
    if (!opened) {
        tell(ReadFailedText(instrumentDefinition, opened));
        return;
    }
    // A warning comes with a successful read, so it is shown and the set-up of the dialog goes on.
    if (opened.HasWarning()) tell(QString::fromStdString(opened.Text()));
    // This must precede fillRight, which ends in selectionChanged, where m_read is tested.
    m_read = true;
    fillRight(nullptr);
}

CMidiDeviceDescriptionDlg::~CMidiDeviceDescriptionDlg() = default;

QString CMidiDeviceDescriptionDlg::Path() const { return m_pathEdit->text(); }

QString CMidiDeviceDescriptionDlg::ReadFailedText(bool instrumentDefinition, const KE::CEngineResult& result) {
    QString text = QString::fromLatin1(instrumentDefinition ? kInsReadFailed : kReadFailed);
    // The reason follows after a blank line, and is left out when the result has no message.
    if (!result.message.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(result.Text());
    return text;
}

void CMidiDeviceDescriptionDlg::tell(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, this);
}

// No item counts as kRoot, a kind that takes part in no valid pair, so callers need no null check
// of their own.
CMidiDeviceDescriptionDlg::EKind CMidiDeviceDescriptionDlg::KindOf(const QTreeWidgetItem* item) {
    return item ? EKind(item->data(0, kKindRole).toInt()) : kRoot;
}

// The cast is unchecked: test KindOf first and ask for the type fillLeft or fillRight stored. The
// result is null for a missing item and for New Manufacturer.
template <class T>
T* CMidiDeviceDescriptionDlg::ObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<T*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

// The kind is compared as well as the text, since a device and a bank, say, may bear the same
// name.
QTreeWidgetItem* CMidiDeviceDescriptionDlg::FindItem(QTreeWidget* tree, EKind kind, const QString& name) const {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (KindOf(*it) == kind && (*it)->text(0) == name) return *it;
    return nullptr;
}

// Clearing deletes the old items, so item pointers taken before this call must not be used after
// it. Pass the model object to select, not its item.
void CMidiDeviceDescriptionDlg::fillLeft(const void* select) {
    m_left->clear();
    auto* root = new QTreeWidgetItem(m_left, QStringList(QStringLiteral("MIDI Ports")));
    root->setData(0, kKindRole, kRoot);
    KE::CMidiDeviceConfigManager* manager = m_config.GetConfigManager();
    KE::CListMidiDeviceConnection* connections = m_config.GetConnections();
    if (!manager || !manager->GetPorts() || !connections) return;
    for (KE::CWindowsMidiPort* port : *manager->GetPorts()) {
        // Ports without an output are left out, so they cannot be chosen as the target of an
        // import.
        if (!port || !port->HasOutput()) continue;
        QTreeWidgetItem* portItem = AddItem(root, port->GetName(), kPort, port);
        // The connections are one flat list, searched again for each port. A device whose
        // connection names none of the listed ports does not appear.
        for (KE::CMidiDeviceConnection* c : *connections) {
            KE::CMidiDevice* device = c->GetDevice();
            if (c->GetPort() != port || !device) continue;
            QTreeWidgetItem* deviceItem = AddItem(portItem, device->GetName(), kDevice, device);
            if (device->GetBanks())
                for (KE::CMidiBank* bank : *device->GetBanks()) AddItem(deviceItem, bank->GetName(), kBank, bank);
            // Banks are sorted by name, while ports and devices keep the order of their lists.
            deviceItem->sortChildren(0, Qt::AscendingOrder);
        }
    }
    SelectIn(m_left, root, select);
}

// The items borrow pointers owned by m_library, so the tree has to be brought up to date after the
// library changes.
void CMidiDeviceDescriptionDlg::fillRight(const void* select) {
    m_right->clear();
    auto* root = new QTreeWidgetItem(m_right, QStringList(QStringLiteral("Manufacturers/Devices/Banks")));
    root->setData(0, kKindRole, kRoot);
    for (const auto& maker : m_library.GetManufacturers()) {
        QTreeWidgetItem* makerItem = AddItem(root, maker->GetName(), kManufacturer, maker.get());
        for (const auto& device : maker->GetDevices()) {
            QTreeWidgetItem* deviceItem = AddItem(makerItem, device->GetName(), kDeviceDescription, device.get());
            for (const auto& bank : device->GetBanks())
                AddItem(deviceItem, bank->GetName(), kBankDescription, bank.get());
        }
    }
    // This item has no object behind it; OnAction creates the manufacturer when it is used.
    if (!m_import) AddItem(root, "New Manufacturer", kNewManufacturer, nullptr);
    SelectIn(m_right, root, select);
    m_remove->setEnabled(false);
    // Called directly because SelectIn sets no current item when nothing is found, and then no
    // signal would update the buttons and grid.
    selectionChanged();
}

void CMidiDeviceDescriptionDlg::selectionChanged() {
    const EKind left = KindOf(m_left->currentItem()), right = KindOf(m_right->currentItem());
    // Each copy needs a target one level above its source. On import, a port with a described
    // device is valid, but a port with a described bank is not. On export, a device goes with a
    // manufacturer, and a bank with a described device.
    const bool valid = m_import ? (left == kPort && right == kDeviceDescription) ||
                                      (left == kDevice && right == kBankDescription)
                                : (left == kDevice && (right == kManufacturer || right == kNewManufacturer)) ||
                                      (left == kBank && right == kDeviceDescription);
    m_action->setEnabled(m_read && valid);
    m_remove->setEnabled(!m_import && (right == kDeviceDescription || right == kBankDescription));
    // The grid shows the bank last chosen in either tree.
    auto* changed = qobject_cast<QTreeWidget*>(sender());
    const bool fromRight = changed ? changed == m_right : right == kBankDescription;
    if (fromRight && right == kBankDescription) {
        KE::CListMidiProgram programs;
        ObjectOf<KE::CBankDescription>(m_right->currentItem())->AppendProgramsTo(programs);
        m_patches->Fill(true, &programs);
    } else if (!fromRight && left == kBank) {
        m_patches->Fill(true, ObjectOf<KE::CMidiBank>(m_left->currentItem())->GetPrograms());
    } else {
        // The tree changed last decides alone: with a bank current on the left, choosing a device
        // on the right empties the grid.
        m_patches->Fill(true, nullptr);
    }
}

// The user has already been told of a failure when this returns false.
bool CMidiDeviceDescriptionDlg::saveFile() {
    const KE::CEngineResult saved = m_file.Save();
    if (!saved) tell(QString::fromStdString(saved.message));
    return bool(saved);
}

void CMidiDeviceDescriptionDlg::OnAction() {
    QTreeWidgetItem* leftItem = m_left->currentItem();
    QTreeWidgetItem* rightItem = m_right->currentItem();
    const EKind left = KindOf(leftItem), right = KindOf(rightItem);
    if (m_import) {
        // Remembers the new device or bank, so that the rebuilt left tree can open at it.
        const void* added = nullptr;
        if (left == kPort && right == kDeviceDescription) {
            auto* description = ObjectOf<KE::CDeviceDescription>(rightItem);
            KE::CMidiDeviceConfigManager* manager = m_config.GetConfigManager();
            // The name is looked up in the whole manager, so a device on another port, or on none,
            // also blocks the import.
            if (!manager || manager->FindDevice(description->GetName())) {
                tell(QString::fromLatin1(kNameTaken));
                return;
            }
            KE::CMidiDevice* device = description->ToDevice(*manager, true);
            // The device is created first and then tied to the selected port; if creation fails,
            // no connection is tried.
            KE::CMidiDeviceConnection* connection = device ? m_config.GetConnections()->Connect(
                                                                 ObjectOf<KE::CWindowsMidiPort>(leftItem), device)
                                                           : nullptr;
            if (connection) {
                m_config.SetDefaultOutputDevice(device);
                if (m_view) m_view->SelectAndScroll(connection);
            } else if (m_view) {
                // The diagram also lists devices without a port, so it is laid out again even when
                // no connection was made.
                m_view->RelayoutAndScroll();
            }
            added = device;
        } else if (left == kDevice && right == kBankDescription) {
            // A bank goes into an existing device, so no name check or new connection is needed.
            added = ObjectOf<KE::CBankDescription>(rightItem)->ToBank(*ObjectOf<KE::CMidiDevice>(leftItem), true);
        } else {
            tell(QString::fromLatin1(kImportWhat));
            return;
        }
        fillLeft(added);
        return;
    }
    CWaitCursor wait;
    std::string error;
    const void* exported = nullptr;
    if (left == kDevice) {
        if (right != kManufacturer && right != kNewManufacturer) {
            tell(QString::fromLatin1(kExportToWhichManufacturer));
            return;
        }
        KE::CDeviceManufacturer* maker = ObjectOf<KE::CDeviceManufacturer>(rightItem);
        if (right == kNewManufacturer) {
            const QString name = askManufacturer ? askManufacturer() : QString();
            // An unset hook or an empty name cancels before the library or the file is touched.
            if (name.isEmpty()) return;
            maker = m_library.AddManufacturer(name.toStdString(), m_file, &error);
        }
        // The maker is null when adding a new one failed. Then exported stays null and the error
        // text from that step is reported below.
        if (maker) exported = maker->AddDevice(*ObjectOf<KE::CMidiDevice>(leftItem), m_file, true, &error);
    } else if (left == kBank) {
        if (right != kDeviceDescription) {
            tell(QString::fromLatin1(kExportBankToWhichDevice));
            return;
        }
        auto* description = ObjectOf<KE::CDeviceDescription>(rightItem);
        if (KE::CDeviceManufacturer* maker = description->GetManufacturer())
            exported = description->AddBank(*ObjectOf<KE::CMidiBank>(leftItem), m_file, true, *maker, &error);
    } else {
        tell(QString::fromLatin1(kExportWhat));
        return;
    }
    if (!exported) {
        if (!error.empty()) tell(QString::fromStdString(error));
        // The tree is refilled after a failure too, because a new manufacturer may have been added
        // before its device was refused.
        fillRight(nullptr);
        return;
    }
    saveFile();
    // The entry is selected by its address in the library, so this works whether the manufacturer
    // was new or already listed.
    fillRight(exported);
}

void CMidiDeviceDescriptionDlg::OnRemove() {
    QTreeWidgetItem* item = m_right->currentItem();
    switch (KindOf(item)) {
    case kManufacturer:
        m_library.DeleteManufacturer(ObjectOf<KE::CDeviceManufacturer>(item), m_file);
        break;
    case kDeviceDescription: {
        auto* device = ObjectOf<KE::CDeviceDescription>(item);
        if (KE::CDeviceManufacturer* maker = device->GetManufacturer()) maker->DeleteDevice(device, m_file);
        break;
    }
    case kBankDescription:
        // A bank's device is taken from the parent item, which works because fillRight puts banks
        // directly under their device.
        ObjectOf<KE::CDeviceDescription>(item->parent())->DeleteBank(ObjectOf<KE::CBankDescription>(item), m_file);
        break;
    default:
        // The root, New Manufacturer and no selection all end here, so nothing is saved and a null
        // item is not dereferenced.
        return;
    }
    saveFile();
    // Deleting the item takes its children with it. The rest of the tree stays as it was, with its
    // open branches, which a refill would lose.
    delete item;
    selectionChanged();
}

void CMidiDeviceDescriptionDlg::OnSaveAs() {
    // The current path is offered as the starting point; an unset hook or an empty answer cancels.
    const QString path = askSavePath ? askSavePath(Path()) : QString();
    if (path.isEmpty()) return;
    CWaitCursor wait;
    // The path is set first, then the library is written into the file object, and Save comes
    // last. Later exports and removals use the same m_file and so the same path.
    m_file.SetPath(path.toStdString());
    m_library.WriteManufacturerList(m_file, true);
    if (saveFile()) m_pathEdit->setText(path);
}

}  // namespace CX
