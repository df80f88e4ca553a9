/*
 * Asks for the web address that browsing starts from, in a single line edit filled with the
 * address passed in. OK and Cancel only close the dialog; the caller reads Address after an
 * accepted run, and nothing is stored here.
 */
#include "app/shell/InitialWebPageDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/UiUtil.h"

namespace CX {

CInitialWebPageDlg::CInitialWebPageDlg(const QString& address, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_field(new QLineEdit(address, this)) {
    setWindowTitle(QStringLiteral("Initial Web Page"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("What web page would you like to be initially displayed whenever you "
                                           "choose the Browse command?"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("URL:"), m_field);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_field->setMinimumWidth(360);
}

QString CInitialWebPageDlg::Address() const {
    // Blanks are trimmed first so that FixUrlScheme, which edits the text in place, sees the
    // address from its first character. The field itself keeps what was typed.
    QString address = m_field->text().trimmed();
    FixUrlScheme(address);
    return address;
}

}  // namespace CX
