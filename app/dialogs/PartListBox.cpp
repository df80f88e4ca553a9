/*
 * Shows a song's parts as rows that each carry a pointer to their part, so a choice of rows can be
 * turned back into parts. Filling sets the selection mode and rebuilds the rows; collecting walks
 * them from top to bottom. The parts still belong to the song, so the list must be filled again
 * once one is deleted.
 */
#include "app/dialogs/PartListBox.h"

#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

CStaffArrangementListBox::CStaffArrangementListBox(QWidget* parent) : QListWidget(parent) {}

void CStaffArrangementListBox::FillWithParts(KE::CSong* song, bool singleSelection, bool bridgePartsOnly) {
    m_single = singleSelection;
    clear();
    setSelectionMode(singleSelection ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
    if (!song || !song->GetPartList()) return;
    for (KE::CStaffArrangement* part = song->GetPartList()->GetHead(); part; part = part->GetNext()) {
        if (bridgePartsOnly && !part->GetAccompanimentPart()) continue;
        // Constructing the item with this list as parent both appends it and gives the list
        // ownership.
        auto* item = new QListWidgetItem(QString::fromStdString(part->GetName()), this);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(part)));
        if (!singleSelection) item->setSelected(true);
    }
}

void CStaffArrangementListBox::SelectAllParts() {
    for (int i = 0; i < count(); ++i) item(i)->setSelected(true);
}

void CStaffArrangementListBox::SelectNoParts() { clearSelection(); }

// Gives null for a row outside the list, because item() returns null there.
KE::CStaffArrangement* CStaffArrangementListBox::PartAt(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? static_cast<KE::CStaffArrangement*>(it->data(Qt::UserRole).value<void*>()) : nullptr;
}

void CStaffArrangementListBox::GetSelectedParts(std::vector<KE::CStaffArrangement*>& parts) const {
    parts.clear();
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) parts.push_back(PartAt(i));
}

}  // namespace CX
