/*
 * Leads a click on Help, a plain F1 and a WhatsThis event to ShowDialogHelp, which looks up the
 * topic for the dialog's template id and opens it. MakeButtonBox adds the button from
 * MakeHelpButton to the row it builds.
 */
#include "app/shell/DialogWithHelp.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "app/shell/HelpService.h"

namespace CX {

CDialogWithHelp::CDialogWithHelp(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

bool CDialogWithHelp::ShowDialogHelp() {
    const int topic = CHelpService::FindHelpIdForCommand(m_templateId);
    // Zero or less means the template has no topic, and no help is opened.
    if (topic <= 0) return false;
    return CHelpService::ShowHelp(topic);
}

QPushButton* CDialogWithHelp::MakeHelpButton() {
    auto* button = new QPushButton(tr("&Help"), this);
    // Push buttons in a QDialog are auto-default; without this, Enter could open help while the
    // button has the focus.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] { ShowDialogHelp(); });
    return button;
}

QDialogButtonBox* CDialogWithHelp::MakeButtonBox(const QString& okText, bool cancel) {
    auto* box = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok,
                                     this);
    if (!okText.isEmpty()) box->button(QDialogButtonBox::Ok)->setText(okText);
    box->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return box;
}

bool CDialogWithHelp::event(QEvent* e) {
    // The window manager's help request ("What's this" or the help key) shows the topic.
    if (e->type() == QEvent::WhatsThis) {
        ShowDialogHelp();
        return true;
    }
    return QDialog::event(e);
}

void CDialogWithHelp::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        ShowDialogHelp();
        e->accept();
        return;
    }
    // Other keys, and F1 with a modifier, go on to QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(e);
}

}  // namespace CX
