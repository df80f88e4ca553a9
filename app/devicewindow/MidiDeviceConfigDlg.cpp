/*
 * Lists the manager's stored configurations by name and keeps m_chosen in step with the
 * highlighted row, for the caller to read once the dialog closes. The highlight sets m_chosen
 * before a button is pressed, so only the dialog's result tells Ok from Cancel.
 */
#include "app/devicewindow/MidiDeviceConfigDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace CX {

CMidiDeviceConfigDlg::CMidiDeviceConfigDlg(std::string text, KE::CMidiDeviceConfigManager& manager,
                                           KE::CMidiDeviceConfig* config, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_text(std::move(text)) {
    setObjectName(QStringLiteral("MidiDeviceConfigDlg"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Configuration:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Configurations"));
    label->setBuddy(m_list);
    layout->addWidget(label);
    layout->addWidget(m_list);
    int selected = 0;
    if (KE::CListMidiDeviceConfig* configs = manager.GetConfigs()) {
        for (KE::CMidiDeviceConfig* each : *configs) {
            if (!each) continue;
            auto* item = new QListWidgetItem(QString::fromStdString(each->GetName()), m_list);
            // The row carries the configuration's address, so two configurations with the same
            // name stay distinct, and each must stay alive while the dialog is in use.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(each)));
            // The row number comes from the list because null entries get no row: with A, null, B
            // stored and B given, B is row 1.
            if (each == config) selected = m_list->count() - 1;
        }
    }
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        QListWidgetItem* item = m_list->item(row);
        if (item) m_chosen = static_cast<KE::CMidiDeviceConfig*>(item->data(Qt::UserRole).value<void*>());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_chosen = static_cast<KE::CMidiDeviceConfig*>(item->data(Qt::UserRole).value<void*>());
        accept();
    });
    // Comes after the connect above so that the first highlight already fills m_chosen; with no
    // rows it stays null.
    if (m_list->count()) m_list->setCurrentRow(selected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace CX
