#include "app/dialogs/PartSelector.h"

#include <QFontDatabase>

#include <algorithm>
#include <string>

#include "app/view/CantrixView.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

CPartComboBox::CPartComboBox(QWidget* parent) : QComboBox(parent) {}

std::vector<KE::CStaffArrangement*> CPartComboBox::ListedParts(const KE::CListStaffArrangement* parts) {
    std::vector<KE::CStaffArrangement*> sorted;
    KE::CStaffArrangement* conductor = nullptr;
    if (!parts) return sorted;
    for (KE::CStaffArrangement* part = parts->GetHead(); part; part = part->GetNext()) {
        if (!conductor && part->GetName().compare(0, 9, "Conductor") == 0)
            conductor = part;
        else
            sorted.push_back(part);
    }
    // Byte order, as the names are stored.
    std::stable_sort(sorted.begin(), sorted.end(), [](const KE::CStaffArrangement* a, const KE::CStaffArrangement* b) {
        return a->GetName() < b->GetName();
    });
    if (conductor) sorted.insert(sorted.begin(), conductor);
    sorted.erase(
        std::remove_if(sorted.begin(), sorted.end(),
                       [](const KE::CStaffArrangement* part) { return part->GetName() == kTemporaryPartName; }),
        sorted.end());
    return sorted;
}

void CPartComboBox::FillParts(KE::CSong* song) {
    clear();
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    if (!song) return;
    int selected = 0;
    for (KE::CStaffArrangement* part : ListedParts(song->GetPartList())) {
        if (part == song->GetCurrentStaffArrangement()) selected = count();
        addItem(QString::fromStdString(part->GetName()), QVariant::fromValue(static_cast<void*>(part)));
    }
    if (count() > 0) setCurrentIndex(selected);
}

KE::CStaffArrangement* CPartComboBox::PartAt(int index) const {
    return static_cast<KE::CStaffArrangement*>(itemData(index).value<void*>());
}

bool CPartComboBox::MakePartCurrent(KE::CSong& song, KE::CStaffArrangement* part) {
    if (!part) return false;
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    song.SetCurrentStaffArrangement(undo, part);
    CCantrixView::PushPartSoundToTracks(*part, undo);
    song.MarkAllMeasuresDirty(true);
    return true;
}

KE::CStaffArrangement* CPartComboBox::SelectPart(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* part = PartAt(currentIndex());
    if (!song || !part || view.IsPlaying()) return nullptr;
    if (!view.BeginEdit(QStringLiteral("Select Part"), true)) return nullptr;
    MakePartCurrent(*song, part);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
    return part;
}

}  // namespace CX
