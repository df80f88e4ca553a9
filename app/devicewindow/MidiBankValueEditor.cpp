/*
 * Keeps one bank-select value and shows it in whichever controls fit the current method. The
 * constructor builds the controls for all methods at once; ShowControls then hides those the
 * method does not use, and DoDataExchange moves the value between m_value and the visible edits.
 * SetMethod and SetValue change the stored state, so a caller that switches the method also has to
 * run ShowControls and DoDataExchange before the controls agree with it. Picking a bank in the
 * optional combo goes through SetValue as well.
 */
#include "app/devicewindow/MidiBankValueEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/PromptService.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"

// Lets a bank pointer travel in a combo item's QVariant. Storing and reading must both use exactly
// this const pointer type, otherwise value() gives null and the item acts like the manual one.
Q_DECLARE_METATYPE(const KE::CMidiBank*)

namespace CX {

namespace {

// The length limit is the digit count of the maximum: 16383 allows five characters, 127 three.
// That still lets 999 through, so readEdit checks the range.
QLineEdit* makeEdit(QWidget* parent, const char* name, int maximum) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(QString::number(maximum).size());
    return edit;
}

QLabel* makeLabel(QWidget* parent, const char* text) { return new QLabel(QString::fromLatin1(text), parent); }

}  // namespace

CMIMidiBankValueEditor::CMIMidiBankValueEditor(QWidget* owner, bool useCombo) : m_owner(owner) {
    m_group = new QWidget(owner);
    m_group->setObjectName(QStringLiteral("BankValueEditor"));
    m_group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* grid = new QGridLayout(m_group);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Without the combo the remaining controls start at row 0, with it at row 1; row moves on with
    // the last widget of each line.
    if (useCombo) {
        m_combo = new QComboBox(m_group);
        m_combo->setObjectName(QStringLiteral("BankCombo"));
        grid->addWidget(makeLabel(m_group, "Bank:"), row, 0);
        grid->addWidget(m_combo, row++, 1, 1, 3);
        // A bank chosen in the combo sets the value; the manual item keeps what was typed.
        QObject::connect(m_combo, qOverload<int>(&QComboBox::activated), m_group, [this](int index) {
            const auto* bank = m_combo->itemData(index).value<const KE::CMidiBank*>();
            if (bank) SetValue(bank->GetValue(), true);
        });
    }
    m_bankLabel = makeLabel(m_group, "Enter Bank Number:");
    m_bank = makeEdit(m_group, "BankNumber", 16383);
    grid->addWidget(m_bankLabel, row, 0);
    grid->addWidget(m_bank, row++, 1);
    m_selectionLabel = makeLabel(m_group, "Enter Bank Selection:");
    m_ctrl0Label = makeLabel(m_group, "Ctrl 0 =");
    m_ctrl0 = makeEdit(m_group, "Controller0", 127);
    m_ctrl32Label = makeLabel(m_group, "Ctrl 32 =");
    m_ctrl32 = makeEdit(m_group, "Controller32", 127);
    grid->addWidget(m_selectionLabel, row++, 0, 1, 4);
    grid->addWidget(m_ctrl0Label, row, 0);
    grid->addWidget(m_ctrl0, row, 1);
    grid->addWidget(m_ctrl32Label, row, 2);
    grid->addWidget(m_ctrl32, row++, 3);
    m_patchLabel = makeLabel(m_group, "Enter Bank Patch Selection:");
    m_patch = makeEdit(m_group, "BankPatch", 127);
    m_patchRange = makeLabel(m_group, "(100 to 127)");
    grid->addWidget(m_patchLabel, row, 0);
    grid->addWidget(m_patch, row, 1);
    grid->addWidget(m_patchRange, row++, 2);
    // The method starts as kNormal, so a new editor shows the two controller edits until SetMethod
    // and ShowControls say otherwise.
    ShowControls();
}

bool CMIMidiBankValueEditor::SetMethod(int method, bool) {
    if (method != m_method) m_method = method;
    return true;
}

// The value is stored unchecked. Without updateNow the edits keep their old text, and a later
// DoDataExchange(false) would read that text back over the new value.
void CMIMidiBankValueEditor::SetValue(int value, bool updateNow) {
    m_value = value;
    if (updateNow && m_owner) DoDataExchange(true);
}

bool CMIMidiBankValueEditor::readEdit(QLineEdit* edit, int low, int high, int& value, bool& empty) const {
    const QString text = edit->text().trimmed();
    empty = text.isEmpty();
    if (empty) return true;
    bool ok = false;
    const int read = text.toInt(&ok);
    // With limits 0 and 127, "200" gets the range message and "12a" the integer message; value is
    // untouched in both cases.
    if (!ok || read < low || read > high) {
        CPromptService::Current().Ask(ok ? QString::fromLatin1(CDialogWithHelp::kRangeMessage).arg(low).arg(high)
                                         : QString::fromLatin1(CDialogWithHelp::kIntegerMessage),
                                      EPromptButtons::Ok, EPromptIcon::Warning, m_owner);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = read;
    return true;
}

bool CMIMidiBankValueEditor::DoDataExchange(bool toControls) {
    switch (m_method) {
    case kNormal:
        if (toControls) {
            // A bank number is two seven-bit halves: 1000 shows as 7 and 104, and reading gives 7
            // * 128 + 104 = 1000 again.
            m_ctrl0->setText(QString::number((m_value / 128) % 128));
            m_ctrl32->setText(QString::number(m_value % 128));
            return true;
        } else {
            // Only both controller values together make a bank number.
            if (m_ctrl0->text().trimmed().isEmpty() || m_ctrl32->text().trimmed().isEmpty()) return true;
            int high = 0, low = 0;
            bool empty = false;
            if (!readEdit(m_ctrl0, 0, 127, high, empty) || !readEdit(m_ctrl32, 0, 127, low, empty)) return false;
            m_value = high * 128 + low;
            return true;
        }
    case kPatch:
        if (toControls) {
            // The stored value is reduced too, not just the text: 300 becomes 44.
            m_value %= 128;
            m_patch->setText(QString::number(m_value));
            return true;
        } else {
            int value = m_value;
            bool empty = false;
            if (!readEdit(m_patch, 100, 127, value, empty)) return false;
            m_value = value;
            return true;
        }
    case kNone:
    default: {
        const bool oneController = m_method == kController0 || m_method == kController32;
        if (toControls) {
            if (oneController) m_value %= 128;
            m_bank->setText(QString::number(m_value));
            return true;
        }
        // Starting from the stored value means that an empty edit, which readEdit accepts, leaves
        // the bank as it was.
        int value = m_value;
        bool empty = false;
        if (!readEdit(m_bank, 0, oneController ? 127 : 16383, value, empty)) return false;
        m_value = value;
        return true;
    }
    }
}

void CMIMidiBankValueEditor::ShowControls() {
    const bool plain = m_method == kController0 || m_method == kController32 || m_method == kNone;
    const bool normal = m_method == kNormal;
    const bool patch = m_method == kPatch;
    m_bankLabel->setVisible(plain);
    m_bank->setVisible(plain);
    for (QWidget* w :
         {static_cast<QWidget*>(m_selectionLabel), static_cast<QWidget*>(m_ctrl0Label), static_cast<QWidget*>(m_ctrl0),
          static_cast<QWidget*>(m_ctrl32Label), static_cast<QWidget*>(m_ctrl32)})
        w->setVisible(normal);
    m_patchLabel->setVisible(patch);
    m_patch->setVisible(patch);
    m_patchRange->setVisible(patch);
}

QString CMIMidiBankValueEditor::BankLabel(const KE::CMidiBank& bank) {
    return QString::fromStdString(bank.GetLabel(false, true, false));
}

void CMIMidiBankValueEditor::FillBankCombo(const KE::CMidiDevice* device, int value) {
    if (!m_combo) return;
    // The items hold plain pointers to the device's banks, so the combo must be refilled before
    // those banks go away. A null device leaves just the manual item.
    m_combo->clear();
    m_combo->addItem(QString::fromLatin1(kManualBank), QVariant::fromValue<const KE::CMidiBank*>(nullptr));
    int selected = 0;
    if (device && device->GetBanks()) {
        for (const KE::CMidiBank* bank : *device->GetBanks()) {
            m_combo->addItem(BankLabel(*bank), QVariant::fromValue(bank));
            if (bank->GetValue() == value) selected = m_combo->count() - 1;
        }
    }
    // Selecting from code does not emit activated, so filling the combo never changes the stored
    // value.
    m_combo->setCurrentIndex(selected);
}

}  // namespace CX
