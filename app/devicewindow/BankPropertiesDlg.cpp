/*
 * Edits an existing bank or collects the data for a new one, depending on whether a bank was
 * passed in. The constructor builds the form around the value controls inherited from
 * CMIMidiBankValueEditor. On acceptance those controls are read first, then the name is compared
 * with the device's other banks.
 */
#include "app/devicewindow/BankPropertiesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"

namespace CX {

CBankPropertiesDlg::CBankPropertiesDlg(KE::CMidiDevice& device, KE::CMidiBank* bank, int method, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), CMIMidiBankValueEditor(this, false), m_device(device), m_bank(bank) {
    setObjectName(QStringLiteral("BankPropertiesDlg"));
    setWindowTitle(bank ? QStringLiteral("Bank Properties") : QStringLiteral("Add Bank"));
    SetMethod(method, false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* deviceName = new QLabel(QString::fromStdString(device.GetName()), this);
    deviceName->setObjectName(QStringLiteral("DeviceName"));
    form->addRow(QStringLiteral("Device:"), deviceName);
    m_name = new QLineEdit(bank ? QString::fromStdString(bank->GetName()) : QStringLiteral("General MIDI"), this);
    m_name->setObjectName(QStringLiteral("BankName"));
    form->addRow(QStringLiteral("Bank Name:"), m_name);
    layout->addLayout(form);
    layout->addWidget(Group());
    m_default = new QCheckBox(QStringLiteral("Is default bank for this device"), this);
    // The first bank in the device's list counts as its default. A bank being added starts
    // unticked.
    m_default->setChecked(bank && device.GetFirstBank() == bank);
    layout->addWidget(m_default);
    QDialogButtonBox* buttons = MakeButtonBox(bank ? QString() : QStringLiteral("Add Bank"));
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    SetValue(bank ? bank->GetValue() : 0, true);
    ShowControls();
}

QString CBankPropertiesDlg::Name() const { return m_name->text(); }

bool CBankPropertiesDlg::IsDefault() const { return m_default->isChecked(); }

void CBankPropertiesDlg::accept() {
    // When the value controls refuse their input the dialog stays open and the name is not checked
    // yet.
    if (!DoDataExchange(false)) return;
    const std::string name = m_name->text().toStdString();
    // The edited bank is skipped, so it may keep its own name; when adding, m_bank is null and
    // every listed bank is compared. The match is exact, so "Piano" and "piano" can stand side by
    // side.
    if (KE::CListMidiBank* banks = m_device.GetBanks())
        for (const KE::CMidiBank* other : *banks)
            if (other != m_bank && other->GetName() == name) {
                CPromptService::Current().Ask(QString::fromLatin1(kNameTaken), EPromptButtons::Ok, EPromptIcon::Warning,
                                              this);
                m_name->setFocus();
                return;
            }
    CDialogWithHelp::accept();
}

}  // namespace CX
