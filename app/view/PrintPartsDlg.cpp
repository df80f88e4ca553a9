/*
 * Builds a modal list of part names with check boxes and reports the checked rows. Rows keep the
 * order of the names passed in, so a row number is also the index of that part in the caller's
 * list.
 */
#include "app/view/PrintPartsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace CX {

CPrintPartsDlg::CPrintPartsDlg(const QStringList& parts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Print Parts"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    for (const QString& name : parts) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(tr("Select All Parts"), this);
    auto* none = new QPushButton(tr("Unselect All Parts"), this);
    row->addWidget(all);
    row->addWidget(none);
    layout->addLayout(row);
    auto setAll = [this](bool on) {
        for (int i = 0; i < m_list->count(); ++i) SetChosen(i, on);
    };
    // setAll is captured by copy because the local lambda is gone when the button is clicked; the
    // copy holds just the dialog pointer.
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<int> CPrintPartsDlg::ChosenParts() const {
    std::vector<int> chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked) chosen.push_back(i);
    return chosen;
}

// An index outside the list is ignored, since item() returns null for it.
void CPrintPartsDlg::SetChosen(int index, bool chosen) {
    if (QListWidgetItem* item = m_list->item(index)) item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
}

}  // namespace CX
