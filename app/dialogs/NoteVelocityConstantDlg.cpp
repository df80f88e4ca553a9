/*
 * Asks for one velocity and whether new notes should use it too, and hands both back through
 * members that change only when the dialog is accepted.
 */
#include "app/dialogs/NoteVelocityConstantDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"

namespace CX {

CNoteVelocityConstantDlg::CNoteVelocityConstantDlg(int velocity, bool useForNewNotes, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_velocity(velocity), m_useForNew(useForNewNotes) {
    setWindowTitle(QStringLiteral("Note Velocity"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addWidget(new QLabel(QStringLiteral("Note velocity  (loudness) for selected note(s):"), this));
    m_edit = new QLineEdit(QString::number(velocity), this);
    row->addWidget(m_edit);
    row->addWidget(new QLabel(QStringLiteral("(0 to 127)"), this));
    m_useBox = new QCheckBox(QStringLiteral("Use the above loudness (MIDI velocity) for all newly added notes"), this);
    m_useBox->setChecked(useForNewNotes);
    layout->addWidget(m_useBox);
    AddDialogButtons(this, layout);
}

// Runs on OK. If the field does not read as a number from 0 to 127, the dialog stays open and both
// results keep their previous values.
void CNoteVelocityConstantDlg::accept() {
    // A local receives the number first, so a rejected entry cannot reach m_velocity.
    int velocity = 0;
    if (!ReadIntegerField(m_edit, velocity, 0, 127, true, this)) return;
    m_velocity = velocity;
    m_useForNew = m_useBox->isChecked();
    CDialogWithHelp::accept();
}

}  // namespace CX
