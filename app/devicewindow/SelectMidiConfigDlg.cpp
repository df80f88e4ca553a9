/*
 * Offers the stored configurations by name and turns the accepted name back into a configuration.
 * The combo box holds only texts, so accept searches the manager again instead of keeping
 * pointers. Chosen() is null until then.
 */
#include "app/devicewindow/SelectMidiConfigDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace CX {

CSelectMidiConfigDlg::CSelectMidiConfigDlg(KE::CMidiDeviceConfigManager& manager, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_manager(manager) {
    setObjectName(QStringLiteral("SelectMidiConfigDlg"));
    setWindowTitle(QStringLiteral("Select MIDI Device Configuration"));
    // The title bar's close button is removed because reject does nothing, and a button without
    // effect would mislead.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Ondrel has detected that MIDI ports have been added and/or removed on your system.  Select "
                       "below the MIDI device configuration that you would like to update."),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Configurations"));
    layout->addWidget(m_combo);
    auto* recent = new QLabel(
        QStringLiteral("The MIDI device configuration that you most recently used is listed first."), this);
    recent->setWordWrap(true);
    layout->addWidget(recent);
    // The one used last comes first, and only once.
    KE::CMidiDeviceConfig* current = manager.GetCurrentConfig();
    // With configurations A, B and C and B in use, the list reads B, A, C. Without a current one,
    // the manager's order is kept.
    if (current) m_combo->addItem(QString::fromStdString(current->GetName()));
    if (KE::CListMidiDeviceConfig* configs = manager.GetConfigs())
        for (KE::CMidiDeviceConfig* each : *configs)
            if (each && each != current) m_combo->addItem(QString::fromStdString(each->GetName()));
    if (m_combo->count()) m_combo->setCurrentIndex(0);
    layout->addWidget(MakeButtonBox(QString(), false));
}

void CSelectMidiConfigDlg::accept() {
    if (m_combo->currentIndex() < 0) return;
    KE::CMidiDeviceConfig* found = m_manager.FindConfig(m_combo->currentText().toStdString());
    // If the name is no longer found, the current configuration stands in for it.
    m_chosen = found ? found : m_manager.GetCurrentConfig();
    CDialogWithHelp::accept();
}

}  // namespace CX
