/*
 * Lets the user pick which staves may be hidden while they rest, and set three options. Run opens
 * an edit on the view, shows the dialog and closes the edit again on every path after that. The
 * dialog's accept writes the track flags itself through the undo manager, while the options are
 * only kept in members for Run to pass on. Run must therefore have the edit open before the dialog
 * is shown.
 */
#include "app/dialogs/HideEmptyStavesDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/shell/AppSettings.h"
#include "app/shell/UiUtil.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CHideEmptyStavesDlg::CHideEmptyStavesDlg(KE::CUndoManager* undo, KE::CStaffArrangement& part, bool hideResting,
                                         bool autoShow, bool keepWhenControls, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_undo(undo),
      m_hideResting(hideResting),
      m_autoShow(autoShow),
      m_keepWhenControls(keepWhenControls) {
    setWindowTitle(QStringLiteral("Hide resting staves"));
    auto* layout = new QVBoxLayout(this);
    m_hideBox = new QCheckBox(QStringLiteral("Hide resting staves for staves selected below."), this);
    m_hideBox->setChecked(hideResting);
    layout->addWidget(m_hideBox);
    m_list = new QListWidget(this);
    // Needed for the preselection and for Select All Staves: in the default single selection mode,
    // each newly selected row would deselect the one before.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = s->GetTrack();
        // The conductor and staves without a track get no row, so each row in accept stands for a
        // real track.
        if (!track || track->IsConductor()) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
        // The row keeps the track's address as an integer, which accept turns back into a pointer
        // with TrackOfItemData. The tracks must outlive the dialog.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        // The row must already be in the list, as the constructor above arranges, because
        // setSelected does nothing for an item without a list.
        item->setSelected(track->GetHideWhenEmpty());
    }
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select All Staves"), this);
    auto* none = new QPushButton(QStringLiteral("Unselect All Staves"), this);
    connect(all, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    connect(none, &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    row->addWidget(all);
    row->addWidget(none);
    layout->addLayout(row);
    m_keepBox = new QCheckBox(
        QStringLiteral("Do not hide resting staves when staff controls\n(play, solo, etc.) are shown"), this);
    m_keepBox->setChecked(keepWhenControls);
    layout->addWidget(m_keepBox);
    m_autoBox = new QCheckBox(QStringLiteral("Automatically show (unhide) resting staves after adding new measures"),
                              this);
    m_autoBox->setChecked(autoShow);
    layout->addWidget(m_autoBox);
    AddDialogButtons(this, layout);
}

void CHideEmptyStavesDlg::accept() {
    for (int i = 0; i < m_list->count(); ++i) {
        KE::CTrack* track = TrackOfItemData(m_list->item(i)->data(Qt::UserRole));
        const bool selected = m_list->item(i)->isSelected();
        // Only flags that differ are written. If of three tracks with flags 1, 0, 0 the first two
        // rows end up selected, only the second track is set and m_changed becomes true.
        if (selected == bool(track->GetHideWhenEmpty())) continue;
        track->SetHideWhenEmpty(m_undo, selected);
        m_changed = true;
    }
    // Must come before the members are overwritten, as they still hold the opening values here.
    // The automatic-show box is left out on purpose of the test: it affects later measures, not
    // the present layout.
    if (m_hideBox->isChecked() != m_hideResting || m_keepBox->isChecked() != m_keepWhenControls) m_changed = true;
    m_hideResting = m_hideBox->isChecked();
    m_keepWhenControls = m_keepBox->isChecked();
    m_autoShow = m_autoBox->isChecked();
    CDialogWithHelp::accept();
}

bool CHideEmptyStavesDlg::Run(CCantrixView& view, CAppSettings* settings) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part || !view.BeginEdit(QStringLiteral("Hide/Show Resting Staves"), false)) return false;
    // Without settings the dialog starts with automatic showing on and the keep option off.
    const bool autoShow = settings ? settings->Get(ESetting::AutoShowEmptyStavesForNewMeasures) != 0 : true;
    const bool keep = settings ? settings->Get(ESetting::HideEmptyStavesOpt2) != 0 : false;
    CHideEmptyStavesDlg dialog(song->GetActiveUndoManager(), *part, song->GetHideRestingStaves() != 0, autoShow, keep,
                               &view);
    // Accept has not run in this case, so no track flag was written and the edit is closed as
    // unchanged.
    if (dialog.exec() != QDialog::Accepted) {
        view.EndEdit(false);
        return false;
    }
    // Stored before the test for changes, so that a change of the automatic-show box alone still
    // reaches the settings although the song gets no undo step.
    if (settings) {
        settings->Set(ESetting::HideEmptyStaves, dialog.HideResting());
        settings->Set(ESetting::AutoShowEmptyStavesForNewMeasures, dialog.AutoShow());
        settings->Set(ESetting::HideEmptyStavesOpt2, dialog.KeepWhenControls());
    }
    if (!dialog.Changed()) {
        // Nothing of the song changed: no undo step and no new layout.
        view.EndEdit(false);
        return true;
    }
    song->SetHideRestingStaves(dialog.HideResting());
    song->InvalidateMeasureLayouts(song->GetActiveUndoManager());
    // The hide switch can affect any measure, so the edit ends with all measures rather than a
    // single place.
    view.EndEditAt(KE::kAllMeasures);
    return true;
}

}  // namespace CX
