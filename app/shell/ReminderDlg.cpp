/*
 * Asks whether a notice should come back and how often, keeping the answer as one number per
 * reminder name. ShowReminder reads that number, then either returns at once or runs a dialog
 * preset from it and writes back what its controls say. The caller's remindAgain and count matter
 * only until an answer is stored.
 */
#include "app/shell/ReminderDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/core/SettingsStore.h"

namespace CX {

namespace {
constexpr const char* kSection = "Reminders";
}

CReminderDlg::CReminderDlg(const QString& caption, const QString& message, bool remindAgain, int count,
                           bool offerMoreInfo, QWidget* parent)
    : QDialog(parent),
      m_again(new QRadioButton(QStringLiteral("Yes, please remind again,"))),
      m_stop(new QRadioButton(QStringLiteral("No, please do not remind me again."))),
      m_count(new QSpinBox) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Reminder") : caption);
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    // With 100 as the top, a stored answer can't equal the 999 that means never answered.
    m_count->setRange(0, 100);
    m_count->setValue(count < 0 ? 0 : count > 100 ? 100 : count);
    (remindAgain ? m_again : m_stop)->setChecked(true);

    auto* againRow = new QHBoxLayout;
    againRow->addWidget(m_again);
    againRow->addWidget(new QLabel(QStringLiteral("but only")));
    againRow->addWidget(m_count);
    againRow->addWidget(new QLabel(QStringLiteral("more times")));
    againRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    if (offerMoreInfo) {
        m_moreButton = buttons->addButton(QStringLiteral("More Info"), QDialogButtonBox::ActionRole);
        // An ActionRole button doesn't emit accepted, so this one has to close the dialog itself.
        connect(m_moreButton, &QPushButton::clicked, this, [this] {
            m_moreInfo = true;
            accept();
        });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Through this layout both radio buttons become children of the dialog, which makes them
    // exclude each other.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(againRow);
    layout->addWidget(m_stop);
    layout->addWidget(buttons);
}

bool CReminderDlg::GetRemindAgain() const { return m_again->isChecked(); }

int CReminderDlg::GetCount() const { return m_count->value(); }

bool CReminderDlg::ShowReminder(const QString& caption, const QString& message, const char* name, bool remindAgain,
                                int count, bool offerMoreInfo, CSettingsStore& store,
                                const std::function<void(CReminderDlg&)>& run) {
    const int stored = store.GetProfileInt(kSection, name, kNeverAnswered);
    if (stored != kNeverAnswered) {
        if (stored <= 0) return false;
        // This showing uses one up: a stored 3 presets 2 with Yes; a stored 1 presets 0 with No,
        // and confirming that stores 0, which ends the reminder.
        count = stored - 1;
        remindAgain = count >= 1;
    }
    CReminderDlg dialog(caption, message, remindAgain, count, offerMoreInfo);
    if (run)
        run(dialog);
    else
        dialog.exec();
    // Written however the dialog was closed, as the result of exec() is not consulted.
    store.WriteProfileInt(kSection, name, dialog.GetRemindAgain() ? dialog.GetCount() : 0);
    return dialog.MoreInfoPressed();
}

}  // namespace CX
