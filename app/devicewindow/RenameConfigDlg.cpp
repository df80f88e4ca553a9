/*
 * Asks for a configuration name and lets it through only if it has no comma and is not yet in use.
 * The manager is only searched, never changed: the caller reads the accepted name from Name() and
 * carries out the creating, copying or renaming itself. The two mode flags affect nothing but the
 * title and the button's text.
 */
#include "app/devicewindow/RenameConfigDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace CX {

CRenameConfigDlg::CRenameConfigDlg(const QString& name, KE::CMidiDeviceConfigManager& manager, bool newMode,
                                   bool cloneMode, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_manager(manager), m_name(name) {
    setObjectName(QStringLiteral("RenameConfigDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Configuration &name:"), this);
    m_edit = new QLineEdit(name, this);
    m_edit->setObjectName(QStringLiteral("Name"));
    label->setBuddy(m_edit);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    QDialogButtonBox* buttons = MakeButtonBox();
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // The clone flag is tested first, so it wins if both flags are set.
    if (cloneMode) {
        setWindowTitle(QStringLiteral("Save Configration As"));
        m_ok->setText(QStringLiteral("Save As"));
    } else if (newMode) {
        setWindowTitle(QStringLiteral("New Device Configuration"));
        m_ok->setText(QStringLiteral("Create Config"));
    } else {
        setWindowTitle(QStringLiteral("Rename Device Configuration"));
    }
}

void CRenameConfigDlg::accept() {
    const QString name = m_edit->text();
    if (name.contains(QLatin1Char(','))) {
        CPromptService::Current().Ask(QString::fromLatin1(kCommaMessage), EPromptButtons::Ok, EPromptIcon::Warning,
                                      this);
        // The focus returns to the field and the typed text is kept, so the user can just take out
        // the comma.
        m_edit->setFocus();
        return;
    }
    // Even the configuration's own name counts as taken: the model keys configurations by name.
    if (m_manager.FindConfig(name.toStdString())) {
        CPromptService::Current().Ask(QString::fromLatin1(kTakenMessage), EPromptButtons::Ok, EPromptIcon::Warning,
                                      this);
        return;
    }
    // Stored only after both checks, so after a cancel Name() still gives the name passed to the
    // constructor.
    m_name = name;
    CDialogWithHelp::accept();
}

}  // namespace CX
