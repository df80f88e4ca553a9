/*
 * Shows three check boxes set from the current file associations and writes the choice back when
 * the user confirms. The constructor reads the associations once and lays out the dialog; from
 * then on the boxes alone hold the state until accept hands it to Apply. Cancel goes to reject, so
 * nothing is applied. The associations object is held by reference and must outlive the dialog.
 */
#include "app/shell/AssociateWithMidFileDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/FileAssociations.h"

namespace CX {

CAssociateWithMidFileDlg::CAssociateWithMidFileDlg(CFileAssociations& associations, QWidget* parent)
    : QDialog(parent),
      m_associations(associations),
      m_midi(new QCheckBox(QStringLiteral("Associate Cantrix with MIDI (.mid) Files"), this)),
      m_kar(new QCheckBox(QStringLiteral("Associate Cantrix with Karaoke (.kar) Files"), this)),
      m_song(new QCheckBox(QStringLiteral("Associate Cantrix with Ondrel song (.ond) Files"), this)) {
    setWindowTitle(QStringLiteral("Associate Cantrix with .OND, .MID and .KAR Files"));
    // One query fills both boxes, so they start out equal and the links below only have to keep
    // them so.
    const bool midi = associations.IsMidiAssociated();
    m_midi->setChecked(midi);
    m_kar->setChecked(midi);
    m_song->setChecked(associations.IsSongAssociated());
    // toggled fires only on a real change, which ends the loop: ticking MIDI ticks karaoke, whose
    // signal then sets MIDI to the value it already has.
    connect(m_midi, &QCheckBox::toggled, m_kar, &QCheckBox::setChecked);
    connect(m_kar, &QCheckBox::toggled, m_midi, &QCheckBox::setChecked);
    auto* first = new QLabel(QStringLiteral("Checked file types open in Cantrix when you open them from your file "
                                            "manager. The desktop keeps MIDI and karaoke files as one type, so "
                                            "their boxes go together."),
                             this);
    first->setWordWrap(true);
    auto* second = new QLabel(QStringLiteral("If you use more than one Ondrel program, choose here which of them "
                                             "opens song files."),
                              this);
    second->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(m_midi);
    layout->addWidget(m_kar);
    layout->addWidget(m_song);
    layout->addWidget(second);
    layout->addWidget(buttons);
}

// m_kar is not passed on because it mirrors m_midi.
void CAssociateWithMidFileDlg::accept() {
    m_associations.Apply(m_midi->isChecked(), m_song->isChecked());
    QDialog::accept();
}

}  // namespace CX
