/*
 * Builds the radio buttons for the page choice and maps them to and from EPageChoice values.
 */
#include "app/view/PrintOptionsTab.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "app/view/PrintPageRange.h"

namespace CX {

CPrintOptionsTab::CPrintOptionsTab(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Pages"));
    auto* layout = new QVBoxLayout(this);
    m_all = new QRadioButton(tr("All pages in range"), this);
    m_odd = new QRadioButton(tr("Odd-numbered pages only"), this);
    m_even = new QRadioButton(tr("Even-numbers pages only"), this);
    layout->addWidget(m_all);
    layout->addWidget(m_odd);
    layout->addWidget(m_even);
    layout->addStretch();
    // Radio buttons with the same parent exclude each other, so checking one clears the others.
    m_all->setChecked(true);
}

int CPrintOptionsTab::Choice() const {
    if (m_odd->isChecked()) return kOddPages;
    if (m_even->isChecked()) return kEvenPages;
    return kAllPages;
}

// A value that is neither odd nor even selects all pages.
void CPrintOptionsTab::SetChoice(int choice) {
    (choice == kOddPages ? m_odd : choice == kEvenPages ? m_even : m_all)->setChecked(true);
}

}  // namespace CX
