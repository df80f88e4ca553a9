/*
 * Lists the staves of a part that can show pitch names and reports which ones the user picked. The
 * constructor stores each track's address in its list item, and accept turns the selected items
 * back into tracks. The opener should therefore read the results only after the dialog was
 * accepted.
 */
#include "app/dialogs/PitchNamesInNoteheadsDlg.h"

#include <QCheckBox>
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

CPitchNamesInNoteheadsDlg::CPitchNamesInNoteheadsDlg(KE::CStaffArrangement& part, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Pitch Names in Noteheads"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Select staves for which pitch names will be displayed in the noteheads:"), this));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = s->GetTrack();
        const int hidden = s->GetHiddenState();
        // Both hidden states are tested, so a staff hidden just for now is left out as well.
        if (!track || track->IsConductor() || track->IsDrumTrack() || hidden == KE::kStaffHidden ||
            hidden == KE::kStaffHiddenForNow)
            continue;
        // A track without a long name is listed by its short name.
        const std::string& name = track->GetName().empty() ? track->GetShortName() : track->GetName();
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_list);
        // The item holds a bare pointer as an integer, so the tracks must outlive the dialog.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        item->setSelected(true);
    }
    layout->addWidget(m_list);
    m_accidentalsBox = new QCheckBox(QStringLiteral("Show accidentals in parentheses that are not normally displayed"),
                                     this);
    m_accidentalsBox->setChecked(true);
    layout->addWidget(m_accidentalsBox);
    AddDialogButtons(this, layout);
}

// The vector is cleared and refilled in list order, which is the part's staff order. With nothing
// selected it ends up empty.
void CPitchNamesInNoteheadsDlg::accept() {
    m_accidentals = m_accidentalsBox->isChecked();
    m_tracks.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) m_tracks.push_back(TrackOfItemData(m_list->item(i)->data(Qt::UserRole)));
    CDialogWithHelp::accept();
}

}  // namespace CX
