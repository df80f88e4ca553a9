/*
 * Offers the part's staves as a multi-selection list and turns the selected rows back into staff
 * descriptions on OK. Each row carries a pointer to its description, which links the filling in
 * the constructor to the reading in accept. The part itself is only read here. The pointers are
 * borrowed, so the descriptions must stay alive while the dialog is open and for as long as
 * Chosen() is used.
 */
#include "app/dialogs/ShowHideStavesDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CShowAndHideTracksDlg::CShowAndHideTracksDlg(KE::CStaffArrangement& part, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Show and Hide Staves"));
    auto* layout = new QVBoxLayout(this);
    auto* partRow = new QHBoxLayout;
    partRow->addWidget(new QLabel(QStringLiteral("Currently selected part:"), this));
    m_partName = new QLabel(part.GetName().empty() ? QStringLiteral("unnamed") : QString::fromStdString(part.GetName()),
                            this);
    partRow->addWidget(m_partName, 1);
    layout->addLayout(partRow);

    m_list = new QListWidget(this);
    // Set before the rows are filled: in single-selection mode each setSelected(true) below would
    // drop the row selected before it.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    bool anyNew = false;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = s->GetTrack();
        // Skipped descriptions get no row and so can never appear in Chosen().
        if (!track || track->IsConductor()) continue;
        QString text = QString::fromStdString(track->GetName());
        // The mark goes into the row's text only; the track keeps its name. One new staff is
        // enough to switch the hint below.
        if (s->GetNewStaff()) {
            text.prepend(QStringLiteral("(new) "));
            anyNew = true;
        }
        auto* item = new QListWidgetItem(text, m_list);
        // Stored as void*, so accept must cast back to exactly this type.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
        item->setSelected(s->IsShown());
    }
    m_hint = new QLabel(anyNew ? QStringLiteral("One ore more new staves have been added since the last time you "
                                                "viewed this part. Optionally select any of the new staves to be "
                                                "included in this part.")
                               : QStringLiteral("Select one or more staves to be included in the current part.  Any "
                                                "staff not selected will be hidden."),
                        this);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    m_showAll = new QPushButton(QStringLiteral("Show All Staves"), this);
    m_hideAll = new QPushButton(QStringLiteral("Hide All Staves"), this);
    buttons->addWidget(m_showAll);
    buttons->addWidget(m_hideAll);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(MakeButtonBox());
    connect(m_showAll, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    // Both buttons change only the selection; OK right after "Hide All Staves" is refused by
    // accept.
    connect(m_hideAll, &QPushButton::clicked, m_list, &QListWidget::clearSelection);
}

void CShowAndHideTracksDlg::accept() {
    // Collected in a local first, so a refused OK leaves m_chosen as it was.
    std::vector<KE::CStaffDescription*> chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            chosen.push_back(static_cast<KE::CStaffDescription*>(m_list->item(i)->data(Qt::UserRole).value<void*>()));
    // Also true when the list has no rows at all. The dialog stays open after the message.
    if (chosen.empty()) {
        CPromptService::Current().Ask(QString::fromLatin1(kNoneMessage), EPromptButtons::Ok, EPromptIcon::Warning,
                                      this);
        return;
    }
    m_chosen = std::move(chosen);
    CDialogWithHelp::accept();
}

}  // namespace CX
