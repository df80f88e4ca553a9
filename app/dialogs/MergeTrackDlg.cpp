/*
 * Fills a list with the tracks of a part's staves, lets the user mark several, and hands back the
 * marked tracks with a name and abbreviation. The list items carry borrowed track pointers, so the
 * tracks must outlive the dialog. While it is open the widgets hold the answers; accept copies
 * them to the members behind the getters, and only once at least two staves are marked. Until the
 * user types a name, selecting a single staff supplies it.
 */
#include "app/dialogs/MergeTrackDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/shell/PromptService.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The pointer is stored as void* in the constructor, so both casts must name the same type. A null
// item gives a null track.
KE::CTrack* trackOf(const QListWidgetItem* item) {
    return item ? static_cast<KE::CTrack*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

CMergeTrackDlg::CMergeTrackDlg(int templateId, const QString& caption, KE::CStaffArrangement* part, bool shownOnly,
                               bool fixedPiano, const std::vector<KE::CTrack*>& preselected, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_fixedPiano(fixedPiano) {
    if (m_fixedPiano) {
        m_name = "Piano";
        m_shortName = "Pno";
    }
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Select Staves to Merge") : caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select staves"), this));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    m_selectAll = new QPushButton(QStringLiteral("Select All"), this);
    m_selectAll->setAutoDefault(false);
    layout->addWidget(m_selectAll, 0, Qt::AlignLeft);
    auto* names = new QFormLayout;
    m_nameEdit = new QLineEdit(this);
    m_shortEdit = new QLineEdit(this);
    names->addRow(QStringLiteral("Name of merged staff:"), m_nameEdit);
    names->addRow(QStringLiteral("Abbreviation:"), m_shortEdit);
    layout->addLayout(names);
    // Fixed names are shown as they will be given, not the user's to change.
    if (m_fixedPiano) {
        m_nameEdit->setText(QString::fromStdString(m_name));
        m_shortEdit->setText(QString::fromStdString(m_shortName));
    }
    m_nameEdit->setEnabled(!m_fixedPiano);
    m_shortEdit->setEnabled(!m_fixedPiano);
    auto* buttons = MakeButtonBox();
    m_options = new QPushButton(QStringLiteral("Transcription Options"), this);
    m_options->setAutoDefault(false);
    buttons->addButton(m_options, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    // A null part leaves the list empty. Skipped staves get no row, so a row number is not a staff
    // index; the track must be taken from the item.
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr; staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        const int state = staff->GetHiddenState();
        if (!track || track->IsConductor()) continue;
        if (shownOnly && (state == KE::kStaffHidden || state == KE::kStaffHiddenForNow)) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        // The item was created with the list as its parent, which matters here: setSelected has no
        // effect on an item outside a list.
        if (std::find(preselected.begin(), preselected.end(), track) != preselected.end()) item->setSelected(true);
    }
    // The selection signal is not connected yet, so this direct call fills in the names when
    // exactly one staff was preselected.
    onSelectionChanged();

    // textEdited fires for typing but not for setText, so names filled in by onSelectionChanged do
    // not count as typed.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });
    connect(m_shortEdit, &QLineEdit::textEdited, this, [this] { m_shortTyped = true; });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
    connect(m_selectAll, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    connect(m_options, &QPushButton::clicked, this, [this] {
        CTranscriptionOptionsDlg dialog(nullptr, this);
        dialog.exec();
    });
}

// Walking the rows gives list order, whatever order the user clicked in.
std::vector<KE::CTrack*> CMergeTrackDlg::selectedTracks() const {
    std::vector<KE::CTrack*> out;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected()) out.push_back(trackOf(m_list->item(row)));
    return out;
}

void CMergeTrackDlg::onSelectionChanged() {
    if (m_fixedPiano) return;
    const std::vector<KE::CTrack*> chosen = selectedTracks();
    // With none or several staves marked the names stay as they were: marking Violin and then
    // adding Viola leaves "Violin".
    if (chosen.size() != 1 || !chosen.front()) return;
    // A name the user typed stays; the other follows the one staff chosen.
    if (!m_nameTyped) m_nameEdit->setText(QString::fromStdString(chosen.front()->GetName()));
    if (!m_shortTyped) m_shortEdit->setText(QString::fromStdString(chosen.front()->GetShortName()));
}

void CMergeTrackDlg::accept() {
    std::vector<KE::CTrack*> chosen = selectedTracks();
    // A refusal leaves the dialog open and m_tracks unchanged.
    if (chosen.size() < 2) {
        CPromptService::Current().Ask(QString::fromLatin1(kTooFew), EPromptButtons::Ok, EPromptIcon::None, this);
        return;
    }
    m_tracks = std::move(chosen);
    if (!m_fixedPiano) {
        m_name = m_nameEdit->text().toStdString();
        m_shortName = m_shortEdit->text().toStdString();
    }
    CDialogWithHelp::accept();
}

}  // namespace CX
