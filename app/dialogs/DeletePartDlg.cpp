/*
 * Offers the song's named parts in an editable combo box, sorted by name, and remembers the one
 * chosen. Each item carries its part pointer as data; accept() looks the current text up among the
 * items and stores that item's pointer for ChosenPart(), which stays null until then. Nothing is
 * deleted here.
 */
#include "app/dialogs/DeletePartDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

CDeletePartDlg::CDeletePartDlg(KE::CSong& song, KE::CStaffArrangement* preselected, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Delete Part"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selected part to delete:"), this));
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    // Without this, pressing Enter on typed text would add it as an item that has no part pointer
    // behind it.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(m_combo);
    layout->addWidget(MakeButtonBox(QStringLiteral("Delete Part")));
    // Parts without a name are left out, as the user could neither recognise nor type them.
    std::vector<KE::CStaffArrangement*> named;
    if (KE::CListStaffArrangement* parts = song.GetPartList())
        for (KE::CStaffArrangement* part = parts->GetHead(); part; part = part->GetNext())
            if (!part->GetName().empty()) named.push_back(part);
    // The list is sorted alphabetically, as a sorted combo files its items.
    std::stable_sort(named.begin(), named.end(), [](const KE::CStaffArrangement* a, const KE::CStaffArrangement* b) {
        // Case is ignored, so "flute" and "Flute" compare as equal, and the stable sort leaves
        // them in the order of the part list.
        return QString::fromStdString(a->GetName()).compare(QString::fromStdString(b->GetName()), Qt::CaseInsensitive) <
               0;
    });
    for (KE::CStaffArrangement* part : named)
        m_combo->addItem(QString::fromStdString(part->GetName()), QVariant::fromValue(static_cast<void*>(part)));
    // A null or unnamed part is not among the items, which gives -1. The text is then emptied, so
    // that OK without a choice is refused instead of taking the first part in the list.
    m_combo->setCurrentIndex(m_combo->findData(QVariant::fromValue(static_cast<void*>(preselected))));
    if (m_combo->currentIndex() < 0) m_combo->setEditText(QString());
}

void CDeletePartDlg::accept() {
    // The lookup goes by text and not by the current index, because typing in the field does not
    // have to move the index. Text that is only part of a name finds nothing and is refused.
    const int index = m_combo->findText(m_combo->currentText(), Qt::MatchExactly);
    if (m_combo->currentText().isEmpty() || index < 0) {
        CPromptService::Current().Ask(QString::fromLatin1(kNoPartMessage), EPromptButtons::Ok,
                                      EPromptIcon::Information);
        return;
    }
    m_chosen = static_cast<KE::CStaffArrangement*>(m_combo->itemData(index).value<void*>());
    CDialogWithHelp::accept();
}

}  // namespace CX
