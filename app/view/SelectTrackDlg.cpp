/*
 * Lists the staves of a part, leaving out the conductor, and hands back the track or tracks
 * picked. The template id given at construction decides whether one staff or several can be picked
 * and whether the options and help buttons appear. Each row carries its track as an untyped
 * pointer, which accept() turns back into a track for CViewDialogs to check. Only a choice without
 * a refusal text is stored, so Track() stays null and Tracks() empty until the dialog has been
 * accepted.
 */
#include "app/view/SelectTrackDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// The void pointer must be cast back to the type the constructor stored, KE::CTrack. A null item
// gives a null track, which accept() passes on to the check.
KE::CTrack* trackOf(const QListWidgetItem* item) {
    return item ? static_cast<KE::CTrack*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

CSelectTrackDlg::CSelectTrackDlg(const QString& caption, KE::CStaffArrangement* part, KE::CTrack* preset,
                                 QWidget* parent)
    : CSelectTrackDlg(kTemplateId, caption, part, true, preset, parent) {}

CSelectTrackDlg::CSelectTrackDlg(int templateId, const QString& caption, KE::CStaffArrangement* part, bool shownOnly,
                                 KE::CTrack* preset, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_several(templateId == kTemplateSeveral) {
    const QString fallback = m_several ? QStringLiteral("Select Staves") : QStringLiteral("Select Staff");
    setWindowTitle(caption.isEmpty() ? fallback : caption);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(m_several ? QStringLiteral("Select staves") : QStringLiteral("Select staff:"), this);
    m_list = new QListWidget(this);
    if (m_several) m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list);
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr; staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        const int state = staff->GetHiddenState();
        if (!track || track->IsConductor()) continue;
        if (shownOnly && (state == KE::kStaffHidden || state == KE::kStaffHiddenForNow)) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        // A preset that is hidden or missing from the part matches no row, so nothing is made
        // current here.
        if (track == preset && !m_several) m_list->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (templateId == kTemplateWithOptions) {
        m_optionsButton = new QPushButton(QStringLiteral("Transcription Options"), this);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise run the options
        // instead of accepting.
        m_optionsButton->setAutoDefault(false);
        buttons->addButton(m_optionsButton, QDialogButtonBox::ActionRole);
        connect(m_optionsButton, &QPushButton::clicked, this, [this] {
            // Looked up at click time, so the callback may be set after construction; without one
            // the click does nothing.
            if (m_options) m_options();
        });
        buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSelectTrackDlg::SetPrompt(const QString& prompt) { m_prompt->setText(prompt); }

void CSelectTrackDlg::accept() {
    if (m_several) {
        std::vector<KE::CTrack*> chosen;
        // Walking the rows keeps the tracks in list order, whatever order they were clicked in.
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->isSelected()) chosen.push_back(trackOf(m_list->item(row)));
        const QString refusal = CViewDialogs::CheckSelectTracks(int(chosen.size()));
        if (!refusal.isEmpty()) {
            CPromptService::Current().Ask(refusal, EPromptButtons::Ok, EPromptIcon::None, this);
            return;
        }
        m_tracks = std::move(chosen);
        QDialog::accept();
        return;
    }
    KE::CTrack* track = trackOf(m_list->currentItem());
    const QString refusal = CViewDialogs::CheckSelectOneTrack(track);
    // Returning before QDialog::accept() keeps the dialog open for another choice.
    if (!refusal.isEmpty()) {
        CPromptService::Current().Ask(refusal, EPromptButtons::Ok, EPromptIcon::None, this);
        return;
    }
    m_track = track;
    QDialog::accept();
}

}  // namespace CX
