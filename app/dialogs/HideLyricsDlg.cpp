/*
 * Offers the staves of a part in a multiple-selection list and gathers the tracks of the selected
 * rows. The dialog changes no staff itself: accept only replaces m_tracks, and the caller reads
 * Tracks afterwards and applies it.
 */
#include "app/dialogs/HideLyricsDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/shell/UiUtil.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CHideLyricsDlg::CHideLyricsDlg(const QString& caption, KE::CStaffArrangement& part, bool visibleOnly,
                               KE::CTrack* rangeFirst, KE::CTrack* rangeLast, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select staves for which you wish to hide the lyrics:"), this));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = s->GetTrack();
        if (!track || track->IsConductor()) continue;
        const int hidden = s->GetHiddenState();
        // Both hidden states count as not visible, so a staff that is hidden only for now is left
        // out as well.
        if (visibleOnly && (hidden == KE::kStaffHidden || hidden == KE::kStaffHiddenForNow)) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        // Both ends are needed for a range; if either is null, only staves that already hide their
        // lyrics start selected.
        const bool inRange = rangeFirst && rangeLast && part.IsTrackBetween(track, rangeFirst, rangeLast);
        item->setSelected(inRange || s->GetHideLyrics());
    }
    layout->addWidget(m_list);
    AddDialogButtons(this, layout);
}

void CHideLyricsDlg::accept() {
    std::vector<KE::CTrack*> chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) chosen.push_back(TrackOfItemData(m_list->item(i)->data(Qt::UserRole)));
    // The tracks are gathered in a local list first, so an empty selection keeps whatever
    // SetTracks supplied. A caller can't tell that case from a real choice by the dialog's result.
    if (!chosen.empty()) m_tracks = std::move(chosen);
    CDialogWithHelp::accept();
}

}  // namespace CX
