/*
 * Shows a configuration's MIDI ports in two lists with checkable rows, inputs and outputs, and
 * carries the ticks over to its connections on OK. The constructor sets each row from the
 * connection found for that port and direction. accept() then runs apply() over both lists, which
 * looks each connection up again by its port. Nothing is written to the configuration before that,
 * so Cancel has nothing to undo.
 */
#include "app/devicewindow/SelectPortDlg.h"

#include <QGridLayout>
#include <QLabel>

#include "app/devicewindow/PortListBox.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

CSelectPortDlg::CSelectPortDlg(KE::CMidiDeviceConfig& config, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_config(config) {
    setObjectName(QStringLiteral("SelectPortDlg"));
    setWindowTitle(QStringLiteral("Select Port"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Select MIDI ports to be opened."), this), 0, 0, 1, 2);
    auto* inputLabel = new QLabel(QStringLiteral("MIDI &Input (recording)"), this);
    auto* outputLabel = new QLabel(QStringLiteral("MIDI &Output (playback)"), this);
    grid->addWidget(inputLabel, 1, 0);
    grid->addWidget(outputLabel, 1, 1);
    m_inputs = new CPortListBox(this);
    m_inputs->setObjectName(QStringLiteral("InputPorts"));
    m_outputs = new CPortListBox(this);
    m_outputs->setObjectName(QStringLiteral("OutputPorts"));
    // The labels' letters take the focus to their lists (and do not show as "&").
    inputLabel->setBuddy(m_inputs);
    outputLabel->setBuddy(m_outputs);
    grid->addWidget(m_inputs, 2, 0);
    grid->addWidget(m_outputs, 2, 1);
    grid->addWidget(MakeButtonBox(), 3, 0, 1, 2);
    KE::CMidiDeviceConfigManager* manager = config.GetConfigManager();
    KE::CListMidiDeviceConnection* connections = config.GetConnections();
    // Without a manager, its ports or a connection list the dialog still opens, with both lists
    // empty.
    if (!manager || !manager->GetPorts() || !connections) return;
    for (KE::CWindowsMidiPort* port : *manager->GetPorts()) {
        if (!port) continue;
        if (port->HasInput()) {
            // The two flags pick the direction to look for. A port that can do both gets a row in
            // each list, each ticked from its own lookup; no connection found means an unticked
            // row.
            const KE::CMidiDeviceConnection* c = connections->FindConnectionOfPort(port, true, false);
            m_inputs->AddPort(port, c && c->GetUseInput());
        }
        if (port->HasOutput()) {
            const KE::CMidiDeviceConnection* c = connections->FindConnectionOfPort(port, false, true);
            m_outputs->AddPort(port, c && c->GetUseOutput());
        }
    }
}

void CSelectPortDlg::apply(CPortListBox& list, bool input) {
    KE::CListMidiDeviceConnection* connections = m_config.GetConnections();
    for (int row = 0; row < list.count(); ++row) {
        KE::CWindowsMidiPort* port = list.PortAt(row);
        KE::CMidiDeviceConnection* c = connections->FindConnectionOfPort(port, input, !input);
        const bool checked = list.IsChecked(row);
        // An existing connection is only switched on or off here. Unticking a row leaves the
        // connection in the list with that direction turned off.
        if (c) {
            if (input)
                c->SetUseInput(checked);
            else
                c->SetUseOutput(checked);
        } else if (checked) {
            // An internal port brings its own device; an external one waits for a device.
            m_config.AddPort(port, true);
        }
    }
}

void CSelectPortDlg::accept() {
    // apply() uses the connection list without testing it, so this check has to come first. Inputs
    // go before outputs, and the second pass searches afresh, so it sees whatever AddPort() added
    // in the first.
    if (m_config.GetConnections()) {
        apply(*m_inputs, true);
        apply(*m_outputs, false);
    }
    CDialogWithHelp::accept();
}

}  // namespace CX
