/*
 * Lets the user choose which measures the score shows, by number. The constructor forces the range
 * it is given into the song's limits, and the text fields hold any edits until accept() has
 * checked them. The stored range changes only there, so after Cancel the getters still return the
 * range the dialog opened with.
 */
#include "app/dialogs/ViewMeasureRangeDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"

namespace CX {

// m_songLast must be initialised before the two clamps, because std::clamp needs a lower bound
// that is not above the upper one. For a song of measures 1 to 32, a shown range of 0 to 40
// becomes 1 to 32.
CViewMeasureRangeDlg::CViewMeasureRangeDlg(int songFirst, int songLast, int first, int last, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_songFirst(songFirst),
      m_songLast(std::max(songFirst, songLast)),
      m_first(std::clamp(first, songFirst, m_songLast)),
      m_last(std::clamp(last, songFirst, m_songLast)) {
    setWindowTitle(QStringLiteral("View Measure Range"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_firstEdit = new QLineEdit(QString::number(m_first), this);
    m_lastEdit = new QLineEdit(QString::number(m_last), this);
    grid->addWidget(new QLabel(QStringLiteral("View measures:"), this), 0, 0);
    grid->addWidget(m_firstEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("through"), this), 0, 2);
    grid->addWidget(m_lastEdit, 0, 3);
    auto* songFirstEdit = new QLineEdit(QString::number(m_songFirst), this);
    auto* songLastEdit = new QLineEdit(QString::number(m_songLast), this);
    songFirstEdit->setReadOnly(true);
    songLastEdit->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Measures in song are:"), this), 1, 0);
    grid->addWidget(songFirstEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("through"), this), 1, 2);
    grid->addWidget(songLastEdit, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole keeps the dialog open: a click only refills both fields, and OK is still needed
    // to take the range.
    m_viewAll = buttons->addButton(QStringLiteral("View All Measures"), QDialogButtonBox::ActionRole);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CViewMeasureRangeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CViewMeasureRangeDlg::reject);
    connect(m_viewAll, &QPushButton::clicked, this, [this] {
        m_firstEdit->setText(QString::number(m_songFirst));
        m_lastEdit->setText(QString::number(m_songLast));
    });
}

void CViewMeasureRangeDlg::accept() {
    int first = 0, last = 0;
    if (!ReadIntegerField(m_firstEdit, first, m_songFirst, m_songLast, true, this) ||
        !ReadIntegerField(m_lastEdit, last, m_songFirst, m_songLast, true, this))
        return;
    // Equal numbers pass, so 5 through 5 shows a single measure.
    if (first > last) {
        RefuseField(QStringLiteral("First measure cannot be greater than last measure."), m_firstEdit, this);
        return;
    }
    m_first = first;
    m_last = last;
    CDialogWithHelp::accept();
}

}  // namespace CX
