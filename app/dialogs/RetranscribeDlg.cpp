/*
 * Lets the user pick staves of a part and the transcription choices to apply to them. The
 * constructor lists the staves, keeping the track pointer in each list item, and preselects the
 * region's run. accept() turns the selected items back into tracks and copies the choices into
 * m_options, which the caller reads afterwards. SetAsDefault() stores the choices at once and
 * leaves the dialog open.
 */
#include "app/dialogs/RetranscribeDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/TranscriptionOptionsDlg.h"
#include "app/shell/PromptService.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

CReTranscribeDlg::CReTranscribeDlg(KE::CStaffArrangement* part, KE::CTrack* first, KE::CTrack* last,
                                   CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_settings(settings ? settings : ProgramSettings()) {
    setWindowTitle(QStringLiteral("Re-Transcribe"));
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(QStringLiteral("WARNING: The re-transcription of staves removes any changes you have "
                                              "made to the staff, other than to notes and lyrics."),
                               this);
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* row = new QHBoxLayout;
    auto* staves = new QGroupBox(QStringLiteral("Select Staves to Re-Transcribe"), this);
    auto* staffLayout = new QVBoxLayout(staves);
    m_list = new QListWidget(staves);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    staffLayout->addWidget(m_list, 1);
    auto* selectAll = new QPushButton(QStringLiteral("Select All Staves"), staves);
    auto* unselectAll = new QPushButton(QStringLiteral("Unselect All Staves"), staves);
    staffLayout->addWidget(selectAll);
    staffLayout->addWidget(unselectAll);
    row->addWidget(staves);
    m_choices = new CTranscriptionChoices(this);
    m_choices->Load(m_settings);
    row->addWidget(m_choices, 1);
    layout->addLayout(row, 1);

    // The shown staves of the part; the region's run of them preselected.
    bool firstListed = false;
    if (part) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s;
             s = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = s->GetTrack();
            // Conductor, hidden and trackless staves are left out, so a region that starts on one
            // of them has no first staff in the list.
            if (!track || track->IsConductor() || s->IsHidden()) continue;
            auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_list);
            // The item holds a bare pointer and does not own the track, which must outlive the
            // dialog; accept() reads it back with the same casts.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
            firstListed = firstListed || track == first;
        }
    }
    // Selects from `first` through `last`: of staves A, B, C, D with B and C given, B and C. If
    // `first` is null or not listed, every staff is selected; if `last` is not met from `first`
    // on, the run goes to the end of the list.
    bool inside = false;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        auto* track = static_cast<KE::CTrack*>(item->data(Qt::UserRole).value<void*>());
        if (!firstListed) {
            item->setSelected(true);
            continue;
        }
        // Set before the selection and cleared after it, so both ends are included and first ==
        // last selects one staff.
        if (track == first) inside = true;
        item->setSelected(inside);
        if (track == last) inside = false;
    }
    connect(selectAll, &QPushButton::clicked, this, [this] { m_list->selectAll(); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { m_list->clearSelection(); });

    QDialogButtonBox* buttons = MakeButtonBox();
    // The action role keeps this button from accepting or rejecting the dialog.
    m_setDefault = buttons->addButton(QStringLiteral("Set As Default"), QDialogButtonBox::ActionRole);
    connect(m_setDefault, &QPushButton::clicked, this, [this] { SetAsDefault(); });
    layout->addWidget(buttons);
}

// The stored settings change immediately, and a later Cancel does not put the old ones back.
void CReTranscribeDlg::SetAsDefault() {
    m_choices->Fill(m_options);
    m_choices->Store(m_settings);
}

void CReTranscribeDlg::accept() {
    // Rebuilt on each OK, in list order, so a repeated call does not list a track twice.
    m_tracks.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            m_tracks.push_back(static_cast<KE::CTrack*>(m_list->item(i)->data(Qt::UserRole).value<void*>()));
    if (m_tracks.empty()) {
        CPromptService::Current().Ask(QString::fromLatin1(kNoStaffMessage), EPromptButtons::Ok, EPromptIcon::None,
                                      this);
        return;
    }
    m_choices->Fill(m_options);
    CDialogWithHelp::accept();
}

}  // namespace CX
