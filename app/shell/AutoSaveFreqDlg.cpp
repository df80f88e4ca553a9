/*
 * Lets the user edit the auto-save switch, period and copy count, starting from the values passed
 * in. It stores nothing itself: the caller reads the three getters after the dialog was accepted
 * and ignores them after a cancel.
 */
#include "app/shell/AutoSaveFreqDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace CX {

CAutoSaveFreqDlg::CAutoSaveFreqDlg(int minutes, int copies, bool enabled, QWidget* parent)
    : QDialog(parent),
      m_enable(new QCheckBox(QStringLiteral("Enable auto-save (backup) of song data"), this)),
      m_minutes(new QSpinBox(this)),
      m_copies(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Auto-Save Options"));
    m_enable->setChecked(enabled);
    // The boxes only take values in range, so the dialog never closes on a bad one.
    m_minutes->setRange(1, kMaxMinutes);
    // A stored value outside the range is shown as the nearest allowed one: 0 minutes becomes 1,
    // and 45 becomes kMaxMinutes, 30.
    m_minutes->setValue(std::clamp(minutes, 1, kMaxMinutes));
    m_copies->setRange(1, kMaxCopies);
    m_copies->setValue(std::clamp(copies, 1, kMaxCopies));
    // Has no parent yet; addLayout below hands it to the dialog's layout, which then owns it.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Minutes between backups:"), m_minutes);
    form->addRow(QStringLiteral("Backups kept per song file:"), m_copies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enable);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int CAutoSaveFreqDlg::GetMinutes() const { return m_minutes->value(); }
int CAutoSaveFreqDlg::GetCopies() const { return m_copies->value(); }
// Tells the state of the check box, unlike QWidget::isEnabled, which tells whether the dialog
// takes input. The two numbers can be read whatever this returns.
bool CAutoSaveFreqDlg::IsEnabled() const { return m_enable->isChecked(); }

}  // namespace CX
