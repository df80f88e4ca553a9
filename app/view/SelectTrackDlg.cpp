#include "app/view/SelectTrackDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CSelectTrackDlg::CSelectTrackDlg(const QString& caption, KE::CStaffArrangement* part, KE::CTrack* preset,
                                 QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Select Staff") : caption);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(QStringLiteral("Select staff:"), this);
    m_list = new QListWidget(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list);
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr; staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        const int state = staff->GetHiddenState();
        if (!track || track->IsConductor() || state == KE::kStaffHidden || state == KE::kStaffHiddenForNow) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        if (track == preset) m_list->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSelectTrackDlg::SetPrompt(const QString& prompt) { m_prompt->setText(prompt); }

void CSelectTrackDlg::accept() {
    QListWidgetItem* item = m_list->currentItem();
    KE::CTrack* track = item ? static_cast<KE::CTrack*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
    const QString refusal = CViewDialogs::CheckSelectOneTrack(track);
    if (!refusal.isEmpty()) {
        CPromptService::Current().Ask(refusal, EPromptButtons::Ok, EPromptIcon::None, this);
        return;
    }
    m_track = track;
    QDialog::accept();
}

}  // namespace CX
