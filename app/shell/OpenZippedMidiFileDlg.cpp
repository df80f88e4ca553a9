/*
 * Lets the user pick one name from a list that a search field narrows while typing. Filtering
 * hides rows instead of removing them, and applyFilter moves the selection so that it does not
 * rest on a hidden row. SelectedName reads the result from the list, so the caller asks for it
 * while the dialog still exists.
 */
#include "app/shell/OpenZippedMidiFileDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace CX {

COpenOneOfMultipleZippedMidiFilesDlg::COpenOneOfMultipleZippedMidiFilesDlg(const QStringList& names,
                                                                           const QString& folder, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_list(new QListWidget(this)), m_filter(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Open Zipped MIDI File"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Multiple MIDI files have been unzipped into the folder below:")));
    auto* where = new QLineEdit(folder, this);
    where->setReadOnly(true);
    layout->addWidget(where);
    auto* tip = new QLabel(QStringLiteral("Select one of the MIDI files to open now.  You can open other MIDI files "
                                          "later from the same folder."),
                           this);
    tip->setWordWrap(true);
    layout->addWidget(tip);
    auto* find = new QHBoxLayout;
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
    findLabel->setBuddy(m_filter);
    m_filter->setClearButtonEnabled(true);
    find->addWidget(findLabel);
    find->addWidget(m_filter, 1);
    layout->addLayout(find);
    m_list->setUniformItemSizes(true);
    m_list->addItems(names);
    // Preselects the first name, so OK works at once.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    layout->addWidget(m_list, 1);
    connect(m_filter, &QLineEdit::textChanged, this, &COpenOneOfMultipleZippedMidiFilesDlg::applyFilter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void COpenOneOfMultipleZippedMidiFilesDlg::applyFilter(const QString& text) {
    // Blanks around the text are ignored, and blanks alone show the whole list again.
    const QString wanted = text.trimmed();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    QListWidgetItem* current = m_list->currentItem();
    // A current row that is still visible is kept. Otherwise the first match takes over: with
    // "Mozart.mid" current, typing "bach" selects "Bach1.mid". Without a match `first` is null and
    // the selection is cleared.
    if (!current || current->isHidden()) m_list->setCurrentItem(first);
}

// OK stays enabled when nothing matches, so callers must expect an empty string even after the
// dialog was accepted.
QString COpenOneOfMultipleZippedMidiFilesDlg::SelectedName() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item && !item->isHidden() ? item->text() : QString();
}

}  // namespace CX
