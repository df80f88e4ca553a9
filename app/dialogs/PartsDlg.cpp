/*
 * Lets the user edit a song's parts within one transaction that the constructor opens. Changes are
 * written to the song at once; leaving by "Display Part and Exit" ends the transaction, while
 * reject rolls it back. m_chosen is the part whose name and staves are being edited. There is no
 * separate record of unsaved edits: an enabled rename or restaff button means that its change is
 * pending, and askPending reads just that. Code that loads another part into the controls
 * therefore has to disable both buttons afterwards.
 */
#include "app/dialogs/PartsDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/PartSelector.h"
#include "app/shell/PromptService.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

void tellParts(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Information);
}

void* partData(KE::CStaffArrangement* part) { return static_cast<void*>(part); }

// A staff that exists in the part but is hidden counts as not in it, and so does any track when
// part is null.
bool staffIsIn(const KE::CStaffArrangement* part, const KE::CTrack* track) {
    const KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    return staff && staff->IsShown();
}

}  // namespace

CPartsDlg::CPartsDlg(KE::CSong& song, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_chosen(song.GetCurrentStaffArrangement()) {
    setWindowTitle(QStringLiteral("Display and Define Parts"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Parts:"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Staves in part:"), this), 0, 1);
    m_parts = new QListWidget(this);
    m_staves = new QListWidget(this);
    m_staves->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_parts, 1, 0);
    layout->addWidget(m_staves, 1, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Part name:"), this));
    m_name = new QLineEdit(this);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    m_display = new QPushButton(QStringLiteral("Display Part"), this);
    m_add = new QPushButton(QStringLiteral("Add Part"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Part"), this);
    m_rename = new QPushButton(QStringLiteral("Change Part Name"), this);
    m_restaff = new QPushButton(QStringLiteral("Change Staves\nAssigned to Part"), this);
    m_selectAll = new QPushButton(QStringLiteral("Select All Staves"), this);
    m_unselectAll = new QPushButton(QStringLiteral("Unselect All Staves"), this);
    m_displayExit = new QPushButton(QStringLiteral("Display Part\nand Exit"), this);
    for (QPushButton* b : {m_display, m_add, m_delete, m_rename, m_restaff, m_selectAll, m_unselectAll, m_displayExit})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    box->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box, 3, 0, 1, 3);

    // The transaction must be open before a button can change the song. m_open records it, so that
    // it is closed once, either by ending or by rollback.
    m_song.BeginTransaction("Define Parts", 0);
    m_open = true;
    fillParts();
    m_name->setText(m_chosen ? QString::fromStdString(m_chosen->GetName()) : QString());
    std::vector<KE::CTrack*> tracks;
    if (KE::CTrackList* list = m_song.GetTrackList()) list->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        // The conductor track is not offered, so this dialog does not change its shown or hidden
        // state.
        if (track->IsConductor()) continue;
        const QString name = QString::fromStdString(track->GetName());
        auto* item = new QListWidgetItem(name.isEmpty() ? QStringLiteral("unnamed staff") : name, m_staves);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
    }
    showStavesOf(m_chosen);
    m_rename->setEnabled(false);
    m_restaff->setEnabled(false);

    // itemClicked is not sent when code moves the current row, so fillParts, OnAdd and OnDelete
    // can do that without triggering OnPartChosen and its question.
    connect(m_parts, &QListWidget::itemClicked, this, [this] { OnPartChosen(); });
    // textEdited reports typing but not setText(), so loading a name does not mark it as changed.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_rename->setEnabled(true); });
    // Unlike the two signals above, this one also fires for selections made by code, which is why
    // showStavesOf blocks it.
    connect(m_staves, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_chosen && m_staves->signalsBlocked() == false) m_restaff->setEnabled(true);
    });
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        m_staves->selectAll();
        m_restaff->setEnabled(true);
    });
    connect(m_unselectAll, &QPushButton::clicked, this, [this] {
        m_staves->clearSelection();
        m_restaff->setEnabled(true);
    });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_restaff, &QPushButton::clicked, this, [this] { OnRestaff(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_display, &QPushButton::clicked, this, [this] { OnDisplay(); });
    connect(m_displayExit, &QPushButton::clicked, this, [this] { OnDisplayAndExit(); });
}

void CPartsDlg::fillParts() {
    m_parts->clear();
    for (KE::CStaffArrangement* part : CPartListing::ListedParts(m_song.GetPartList())) {
        auto* item = new QListWidgetItem(QString::fromStdString(part->GetName()), m_parts);
        item->setData(Qt::UserRole, QVariant::fromValue(partData(part)));
    }
    const int row = rowOf(m_chosen);
    if (row >= 0) m_parts->setCurrentRow(row);
}

// Returns null for row -1 and for a row past the end, so callers can pass currentRow() unchecked.
KE::CStaffArrangement* CPartsDlg::partAt(int row) const {
    QListWidgetItem* item = row >= 0 ? m_parts->item(row) : nullptr;
    return item ? static_cast<KE::CStaffArrangement*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Compares pointers rather than texts, so two parts with the same name are kept apart.
int CPartsDlg::rowOf(const KE::CStaffArrangement* part) const {
    for (int row = 0; row < m_parts->count(); ++row)
        if (partAt(row) == part) return row;
    return -1;
}

// Tries the wanted name, then kNewPart, then kNewPart followed by 1 to 20. If the wanted name, the
// plain one and number 1 are in use, the answer ends in 2. When the numbered names run out the
// result is empty, which OnAdd treats as a refusal. A song without a part list has no names in
// use.
QString CPartsDlg::FreePartName(const KE::CSong& song, const QString& wanted) {
    const KE::CListStaffArrangement* parts = song.GetPartList();
    auto taken = [parts](const QString& name) { return parts && parts->FindPartByName(name.toStdString()); };
    if (!taken(wanted)) return wanted;
    if (!taken(QString::fromLatin1(kNewPart))) return QString::fromLatin1(kNewPart);
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kNewPart)).arg(i);
        if (!taken(name)) return name;
    }
    return {};
}

void CPartsDlg::showStavesOf(KE::CStaffArrangement* part) {
    // Without the blocker, selecting rows here would enable the restaff button and make a part
    // that was merely shown look edited.
    const QSignalBlocker block(m_staves);
    for (int row = 0; row < m_staves->count(); ++row) {
        auto* track = static_cast<KE::CTrack*>(m_staves->item(row)->data(Qt::UserRole).value<void*>());
        m_staves->item(row)->setSelected(staffIsIn(part, track));
    }
}

// Works on m_chosen through OnRename and OnRestaff, so it must run before m_chosen moves to
// another part. Both flags are copied first because those handlers clear them. Answering No
// changes nothing in the song and just clears the flags.
void CPartsDlg::askPending(bool exiting) {
    const bool name = m_rename->isEnabled();
    const bool staves = m_restaff->isEnabled();
    if (!name && !staves) return;
    QString text = name && staves ? QStringLiteral("You have changed the name of this part and its list of staves.")
                   : staves       ? QStringLiteral("You have changed the list of staves for this part.")
                                  : QStringLiteral("You have changed the name of this part.");
    text += QStringLiteral("\n\nDo you wish to save the change before ");
    text += exiting ? QStringLiteral("exiting?") : QStringLiteral("selecting the next part?");
    if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question) != EPromptAnswer::Yes) {
        m_rename->setEnabled(false);
        m_restaff->setEnabled(false);
        return;
    }
    if (name) OnRename();
    if (staves) OnRestaff();
}

void CPartsDlg::OnPartChosen() {
    KE::CStaffArrangement* part = partAt(m_parts->currentRow());
    // The list already stands on the new row while m_chosen is still the former part, which is the
    // one the question is about.
    if (part != m_chosen) askPending(false);
    m_chosen = part;
    showStavesOf(m_chosen);
    const QString name = m_chosen ? QString::fromStdString(m_chosen->GetName()) : QString();
    m_name->setText(name.isEmpty() ? QString::fromLatin1(kUnnamed) : name);
    m_rename->setEnabled(false);
    m_restaff->setEnabled(false);
}

// Needs a non-null m_chosen, which both callers check. An unchanged name is not written, so it
// adds no step to the undo data. The row is relabelled where it stands and not sorted again.
void CPartsDlg::applyName() {
    const QString text = m_name->text();
    if (text.toStdString() != m_chosen->GetName()) {
        m_chosen->SetName(m_song.GetActiveUndoManager(), text.toStdString(), false);
        const int row = rowOf(m_chosen);
        if (row >= 0) m_parts->item(row)->setText(text);
    }
    m_rename->setEnabled(false);
}

void CPartsDlg::OnRename() {
    if (!m_chosen || m_parts->currentRow() < 0) {
        tellParts(QStringLiteral("Please select the part you wish to change."));
        return;
    }
    applyName();
}

// Also needs m_chosen. Unselected staves are hidden, not removed, so selecting them later brings
// them back; tracks for which the part has no staff description are passed over.
void CPartsDlg::applyStaves() {
    KE::CUndoManager* undo = m_song.GetActiveUndoManager();
    for (int row = 0; row < m_staves->count(); ++row) {
        auto* track = static_cast<KE::CTrack*>(m_staves->item(row)->data(Qt::UserRole).value<void*>());
        if (KE::CStaffDescription* staff = m_chosen->FindStaffDescriptionOfTrack(track))
            staff->SetHiddenState(undo, m_staves->item(row)->isSelected() ? KE::kStaffShown : KE::kStaffHidden);
    }
    m_song.MarkAllMeasuresDirty(true);
    m_restaff->setEnabled(false);
}

// A refusal returns before anything is written and leaves the button enabled, so the change stays
// pending.
void CPartsDlg::OnRestaff() {
    if (m_staves->selectedItems().isEmpty()) {
        tellParts(QStringLiteral("At least one staff must be selected."));
        return;
    }
    if (!m_chosen || m_parts->currentRow() < 0) {
        tellParts(QStringLiteral("Please select the part you wish to change."));
        return;
    }
    // A pending name is saved along with the staves.
    if (m_rename->isEnabled()) applyName();
    applyStaves();
}

// The name and the selection are checked before the new part is created, so a refusal leaves the
// song as it was.
void CPartsDlg::OnAdd() {
    const QString name = FreePartName(m_song, m_name->text());
    if (name.isEmpty()) {
        tellParts(QStringLiteral("Part %1 has already been added").arg(QStringLiteral("New Part 20")));
        return;
    }
    if (m_staves->selectedItems().isEmpty()) {
        tellParts(QStringLiteral("Please select at least one staff for the new part."));
        return;
    }
    KE::CListStaffArrangement* parts = m_song.GetPartList();
    KE::CUndoManager* undo = m_song.GetActiveUndoManager();
    KE::CStaffArrangement* source = m_chosen ? m_chosen : m_song.GetCurrentStaffArrangement();
    KE::CStaffArrangement* part = KE::CStaffArrangement::CreateStaffArrangement(undo, parts, source);
    if (!part) return;
    m_song.SetCurrentStaffArrangement(undo, part);
    part->SetName(undo, name.toStdString(), false);
    m_name->setText(name);
    // Has to precede applyStaves, which writes to m_chosen; otherwise the selection would be
    // applied to the part that served as source. The staves list must not be refreshed before that
    // call either, as its selection is the input.
    m_chosen = part;
    applyStaves();
    CCantrixView::PushPartSoundToTracks(*part, undo);
    m_rename->setEnabled(false);
    // Appended at the end of the list; the sorted order of fillParts is not applied here.
    auto* item = new QListWidgetItem(name, m_parts);
    item->setData(Qt::UserRole, QVariant::fromValue(partData(part)));
    m_parts->setCurrentItem(item);
    showStavesOf(part);
    m_name->setFocus();
    m_name->selectAll();
}

void CPartsDlg::OnDelete() {
    KE::CListStaffArrangement* parts = m_song.GetPartList();
    if (!parts || parts->GetCount() <= 1) {
        tellParts(QStringLiteral("There must be at least one part, so this part cannot be deleted."));
        return;
    }
    const int row = m_parts->currentRow();
    KE::CStaffArrangement* part = partAt(row);
    if (!part) {
        tellParts(QStringLiteral("Please select the part you wish to delete."));
        return;
    }
    KE::CUndoManager* undo = m_song.GetActiveUndoManager();
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete m_parts->takeItem(row);
    // Deleting row 3 moves to row 2. Deleting row 0 stays at 0, which now holds the part that came
    // after it.
    const int next = std::max(0, row - 1);
    KE::CStaffArrangement* now = partAt(next);
    // The list can be empty although the song has another part, since ListedParts leaves the
    // reserved one out. The replacement then comes from the song's own list, stepping past the
    // part being deleted.
    if (!now) now = parts->GetHead() == part ? part->GetNext() : parts->GetHead();
    // The song is switched to the replacement before the deletion, so its current part is not the
    // one that goes away.
    m_song.SetCurrentStaffArrangement(undo, now);
    part->DeleteFromSong(undo, &m_song);
    m_chosen = now;
    m_parts->setCurrentRow(next);
    showStavesOf(m_chosen);
    m_name->setText(m_chosen ? QString::fromStdString(m_chosen->GetName()) : QString());
    m_rename->setEnabled(false);
    m_restaff->setEnabled(false);
}

// The dialog and its transaction stay open, so a later Cancel still rolls back the edits made so
// far.
void CPartsDlg::OnDisplay() {
    KE::CStaffArrangement* part = partAt(m_parts->currentRow());
    if (!part) {
        tellParts(QStringLiteral("Please select the part you wish to display."));
        return;
    }
    askPending(true);
    CCantrixView::MakePartCurrent(m_song, part);
}

// Pending edits are settled before the transaction ends, so they become part of it. With no part
// selected the dialog still closes and keeps the changes.
void CPartsDlg::OnDisplayAndExit() {
    askPending(true);
    if (KE::CStaffArrangement* part = partAt(m_parts->currentRow())) CCantrixView::MakePartCurrent(m_song, part);
    if (m_open) m_song.EndTransaction(-1, true);
    m_open = false;
    accept();
}

// Reached by the Cancel button and by Escape. The flag prevents a rollback when the transaction
// has already been closed.
void CPartsDlg::reject() {
    if (m_open) m_song.RollbackTransaction(-1);
    m_open = false;
    CDialogWithHelp::reject();
}

}  // namespace CX
