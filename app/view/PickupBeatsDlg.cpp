/*
 * Shows three pickup values in radio buttons, a check box and a number box, and builds a complete
 * option set from them on request. m_options keeps the set last shown; GetOptions starts from it
 * and overwrites just the three shown fields. The two default buttons go through the settings
 * object and do not touch the song: the caller reads GetOptions after OK.
 */
#include "app/view/PickupBeatsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace CX {

CPickupBeatsDlg::CPickupBeatsDlg(const SPickupOptions& options, CAppSettings* settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_options(options) {
    setWindowTitle(QStringLiteral("Pickup Beats"));
    m_recordingOnly = new QRadioButton(QStringLiteral("Play pickup for only recording"), this);
    m_both = new QRadioButton(QStringLiteral("Play pickup for playback and recording"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_recordingOnly);
    group->addButton(m_both);
    m_evenWithoutMetronome = new QCheckBox(
        QStringLiteral("Play the pickup beats even if the metronome is silent thereafter"), this);
    m_measures = new QLineEdit(this);
    // The validator holds typing to 0 to 99 but takes an empty box as unfinished, not wrong, so
    // GetOptions has to cope with one.
    m_measures->setValidator(new QIntValidator(0, 99, m_measures));
    m_measures->setMaximumWidth(48);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Count"), this));
    count->addWidget(m_measures);
    count->addWidget(new QLabel(QStringLiteral("full measures before the starting measure"), this));
    count->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons with ActionRole raise neither accepted nor rejected, so the dialog stays open after
    // defaults are saved or restored.
    m_save = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restore = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_recordingOnly);
    layout->addWidget(m_both);
    layout->addWidget(m_evenWithoutMetronome);
    layout->addLayout(count);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { RestoreDefault(); });
    // Comes last because show writes to the controls created above.
    show(options);
}

void CPickupBeatsDlg::show(const SPickupOptions& options) {
    m_options = options;
    (options.recordingOnly ? m_recordingOnly : m_both)->setChecked(true);
    m_evenWithoutMetronome->setChecked(options.evenWithoutMetronome != 0);
    m_measures->setText(QString::number(options.countPartialStartMeasure));
}

SPickupOptions CPickupBeatsDlg::GetOptions() const {
    SPickupOptions options = m_options;
    options.recordingOnly = m_recordingOnly->isChecked() ? 1 : 0;
    options.evenWithoutMetronome = m_evenWithoutMetronome->isChecked() ? 1 : 0;
    // An empty box keeps the count the dialog opened with.
    bool ok = false;
    const int measures = m_measures->text().toInt(&ok);
    if (ok) options.countPartialStartMeasure = measures;
    return options;
}

// Stores what the fields show now, not the values the dialog opened with.
void CPickupBeatsDlg::SaveAsDefault() {
    if (m_settings) m_settings->SetPickupOptions(GetOptions());
}

void CPickupBeatsDlg::RestoreDefault() {
    // show also replaces m_options, so an empty count box then falls back to the restored count.
    if (m_settings) show(m_settings->GetPickupOptions());
}

}  // namespace CX
