/*
 * Asks for a name and clones the source device once the user confirms. The clone is made only in
 * accept, so cancelling creates nothing and NewDevice stays null.
 */
#include "app/devicewindow/CloneDeviceDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/MidiDevice.h"

namespace CX {

CCloneDeviceDlg::CCloneDeviceDlg(KE::CMidiDevice& source, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_source(source) {
    setObjectName(QStringLiteral("CloneDeviceDlg"));
    setWindowTitle(QStringLiteral("Clone Device"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* from = new QLineEdit(QString::fromStdString(source.GetName()), this);
    from->setEnabled(false);
    m_name = new QLineEdit(QStringLiteral("New Device"), this);
    m_name->setObjectName(QStringLiteral("NewName"));
    form->addRow(QStringLiteral("Clone From Device:"), from);
    form->addRow(QStringLiteral("New Device Name:"), m_name);
    layout->addLayout(form);
    layout->addWidget(MakeButtonBox());
}

void CCloneDeviceDlg::accept() {
    // The copy is handed the list that holds the source. The cast gives null when the parent is
    // missing or of another type.
    auto* list = dynamic_cast<KE::CListMidiDevice*>(m_source.GetParent());
    m_clone = m_source.Clone(list, m_name->text().toStdString());
    CDialogWithHelp::accept();
}

}  // namespace CX
