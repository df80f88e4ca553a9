/*
 * Turns a choice of staves into a part of the song. The constructor lists the staves of the
 * current part, each item carrying its track pointer. accept() first looks for a part that already
 * matches the chosen tracks and makes it current; otherwise it asks for a name, creates a part
 * from the current one and shows or hides its staves to fit the choice. Either change goes through
 * runEdit(), so that it forms one edit.
 */
#include "app/dialogs/ExtractPartDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/PartNameDlg.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CAddPartDlg::CAddPartDlg(KE::CSong& song, CCantrixView* view, std::function<bool(const KE::CTrack*)> inRange,
                         QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_view(view) {
    setWindowTitle(QStringLiteral("Extract Part"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the staves of the part:"), this));
    m_staves = new QListWidget(this);
    m_staves->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_staves, 1);
    m_selectAll = new QPushButton(QStringLiteral("Select All Staves"), this);
    layout->addWidget(m_selectAll, 0, Qt::AlignLeft);
    m_mute = new QCheckBox(QStringLiteral("Mute the staves not displayed"), this);
    layout->addWidget(m_mute);
    layout->addWidget(MakeButtonBox());
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement()) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = staff->GetTrack();
            // Conductor staves and those without a track never enter the list, so the loop in
            // accept() that hides and mutes staves does not touch them.
            if (!track || track->IsConductor()) continue;
            auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_staves);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
            // The predicate is optional and tested first, because calling an empty std::function
            // throws.
            if (inRange && inRange(track)) item->setSelected(true);
        }
    }
    connect(m_selectAll, &QPushButton::clicked, m_staves, &QListWidget::selectAll);
}

// Runs the change through the view's edit if there is a view, else inside a transaction on the
// song itself. It returns false only when the view does not begin the edit, and the change has not
// run then.
bool CAddPartDlg::runEdit(const std::function<void()>& change) {
    if (m_view) {
        if (!m_view->BeginEdit(QStringLiteral("Select Part"), true)) return false;
        change();
        m_view->EndEdit(true);
        return true;
    }
    m_song.BeginTransaction("Select Part", 0);
    change();
    m_song.EndTransaction(-1, true);
    return true;
}

void CAddPartDlg::accept() {
    std::vector<KE::CTrack*> chosen;
    for (int row = 0; row < m_staves->count(); ++row)
        if (m_staves->item(row)->isSelected())
            chosen.push_back(static_cast<KE::CTrack*>(m_staves->item(row)->data(Qt::UserRole).value<void*>()));
    KE::CListStaffArrangement* parts = m_song.GetPartList();
    if (!parts) return;
    // With no staff selected the search is skipped and a new part is made. If a match is found but
    // its edit cannot begin, the dialog stays open.
    if (KE::CStaffArrangement* match = chosen.empty() ? nullptr : parts->FindMatchingPart(chosen, nullptr, nullptr)) {
        if (!runEdit([&] { CCantrixView::MakePartCurrent(m_song, match); })) return;
        CDialogWithHelp::accept();
        return;
    }
    QString proposed;
    // Only a single chosen staff suggests a name: "Flute" alone proposes "Flute", unless a part of
    // that name exists, in which case the proposal is empty.
    if (chosen.size() == 1) proposed = QString::fromStdString(chosen.front()->GetName());
    if (!proposed.isEmpty() && parts->FindPartByName(proposed.toStdString())) proposed.clear();
    QString name;
    // A set askName stands in for the name dialog, with false meaning cancelled. Giving up on the
    // name returns to this dialog with the selection kept, and nothing in the song has changed
    // yet.
    if (askName) {
        if (!askName(proposed, name)) return;
    } else {
        CPartNameDlg dialog(QString::fromLatin1(kNameCaption), parts, proposed, this);
        if (dialog.exec() != QDialog::Accepted) return;
        name = dialog.Name();
    }
    const bool mute = m_mute->isChecked();
    if (m_view) m_view->ShowStatusText(QStringLiteral("Extracting part..."));
    const bool done = runEdit([&] {
        KE::CUndoManager* undo = m_song.GetActiveUndoManager();
        // Fetched before the new part becomes current, since the new one is created from it.
        KE::CStaffArrangement* current = m_song.GetCurrentStaffArrangement();
        KE::CStaffArrangement* part = KE::CStaffArrangement::CreateStaffArrangement(undo, parts, current);
        if (!part) return;
        m_song.SetCurrentStaffArrangement(undo, part);
        part->SetName(undo, name.toStdString(), false);
        for (int row = 0; row < m_staves->count(); ++row) {
            auto* track = static_cast<KE::CTrack*>(m_staves->item(row)->data(Qt::UserRole).value<void*>());
            const bool selected = m_staves->item(row)->isSelected();
            // The rows were listed from the earlier current part, so a track that the new part
            // does not describe is skipped.
            KE::CStaffDescription* staff = part->FindStaffDescriptionOfTrack(track);
            if (!staff) continue;
            // Set for shown and hidden staves alike, so the outcome depends on the selection and
            // not on the state the new part started with.
            staff->SetHiddenState(undo, selected ? KE::kStaffShown : KE::kStaffHidden);
            if (mute) {
                // The two flags have opposite senses: a selected staff gets plays 1 and muted
                // false, any other gets plays 0 and muted true.
                staff->SetPlays(undo, selected ? 1 : 0);
                track->SetMuted(undo, !selected);
            }
        }
        // Comes after the loop, when the part's play flags are final.
        CCantrixView::PushPartSoundToTracks(*part, undo);
        m_song.MarkAllMeasuresDirty(true);
    });
    // Cleared before the result is tested, so the status text does not stay behind when the edit
    // could not begin.
    if (m_view) m_view->ShowStatusText(QString());
    if (!done) return;
    CDialogWithHelp::accept();
}

}  // namespace CX
