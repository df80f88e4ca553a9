/*
 * Shows what was detected about a port next to editable choices for its kind and its use. The
 * constructor fills the controls from the values passed in, and the accessors read them back from
 * the controls, so the port itself is not changed. The detection results are kept in members
 * because accept() compares the chosen kind with them and may ask for confirmation before it
 * closes.
 */
#include "app/devicewindow/PortPropertiesDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

CPortPropertiesDlg::CPortPropertiesDlg(const KE::CWindowsMidiPort& port, bool found, bool detectedExternal,
                                       bool external, bool usesInput, bool usesOutput, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_found(found), m_detectedExternal(detectedExternal) {
    setObjectName(QStringLiteral("PortPropertiesDlg"));
    setWindowTitle(QStringLiteral("Port Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* name = new QLabel(QString::fromStdString(port.GetName()), this);
    name->setObjectName(QStringLiteral("PortName"));
    // When the port was not found, detectedExternal is ignored here and in accept().
    auto* detection = new QLabel(!found             ? QStringLiteral("Not Detected")
                                 : detectedExternal ? QStringLiteral("External Port")
                                                    : QStringLiteral("Internal Port"),
                                 this);
    detection->setObjectName(QStringLiteral("Detection"));
    form->addRow(QStringLiteral("Port:"), name);
    form->addRow(QStringLiteral("As detected by Windows:"), detection);
    layout->addLayout(form);
    auto* kind = new QGroupBox(QStringLiteral("Internal or External"), this);
    auto* kindRow = new QHBoxLayout(kind);
    // Sharing one parent makes the two buttons exclusive, so External() can tell the kind from one
    // of them.
    m_internal = new QRadioButton(QStringLiteral("Internal"), kind);
    m_external = new QRadioButton(QStringLiteral("External"), kind);
    kindRow->addWidget(m_internal);
    kindRow->addWidget(m_external);
    (external ? m_external : m_internal)->setChecked(true);
    layout->addWidget(kind);
    auto* open = new QGroupBox(QStringLiteral("Open for MIDI Input and/or Output"), this);
    auto* openColumn = new QVBoxLayout(open);
    m_input = new QCheckBox(QStringLiteral("Open for MIDI input (recording)"), open);
    m_output = new QCheckBox(QStringLiteral("Open for MIDI output (playback)"), open);
    m_input->setChecked(usesInput);
    m_output->setChecked(usesOutput);
    // A direction the port lacks cannot be changed by the user. Disabling keeps the check mark, so
    // UseInput() and UseOutput() still return the value passed in.
    m_input->setEnabled(port.HasInput());
    m_output->setEnabled(port.HasOutput());
    openColumn->addWidget(m_input);
    openColumn->addWidget(m_output);
    layout->addWidget(open);
    layout->addWidget(MakeButtonBox());
}

bool CPortPropertiesDlg::External() const { return m_external->isChecked(); }
bool CPortPropertiesDlg::UseInput() const { return m_input->isChecked(); }
bool CPortPropertiesDlg::UseOutput() const { return m_output->isChecked(); }

void CPortPropertiesDlg::accept() {
    // Asks only when there is a detection to contradict: for a port detected as external but set
    // to Internal, the question reads "internal". Any answer but Yes leaves the dialog open with
    // the choices as they are.
    if (m_found && External() != m_detectedExternal) {
        const QString text = QString::fromLatin1(kKindQuestion)
                                 .arg(External() ? QStringLiteral("external") : QStringLiteral("internal"));
        if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question, this) !=
            EPromptAnswer::Yes)
            return;
    }
    CDialogWithHelp::accept();
}

}  // namespace CX
