/*
 * Shows a preset note filter in controls and turns the controls back into a choice. The
 * constructor lists the visible staves and fills the measure span and the two radio groups;
 * Choice() reads them all again at any time. accept() passes that choice to CheckNoteFilter and
 * closes the dialog only when no refusal text comes back. The list items hold plain track
 * pointers, so the tracks must stay alive as long as Choice() may be called.
 */
#include "app/view/NoteFilterDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/PromptService.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// Builds a titled box of radio buttons whose ids are their positions in texts, so checkedId()
// later gives the index straight back.
QButtonGroup* radioGroup(QWidget* parent, const QString& title, const QStringList& texts, int checked,
                         QVBoxLayout* into) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], box);
        // The explicit id matters: left to itself QButtonGroup hands out negative ids, and neither
        // button(checked) nor checkedId() would match the index.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // button() returns null for an index outside texts, and then no button starts checked.
    if (QAbstractButton* button = group->button(checked)) button->setChecked(true);
    into->addWidget(box);
    return group;
}

QSpinBox* spin(QWidget* parent, int low, int value) {
    auto* box = new QSpinBox(parent);
    // Beats below 1 are refused with the dialog's message rather than clamped.
    box->setRange(low, 99999);
    // The range has to be set first. A new QSpinBox ends at 99, so a preset measure of 150 would
    // be cut to 99.
    box->setValue(value);
    return box;
}

}  // namespace

CNoteFilterDlg::CNoteFilterDlg(const CViewDialogs::SNoteFilterChoice& preset, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_preset(preset) {
    setWindowTitle(QStringLiteral("Note Selection Filter"));
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    left->addWidget(new QLabel(QStringLiteral("Staves:"), this));
    m_staves = new QListWidget(this);
    // Set before any item is selected, because in the default single selection mode each newly
    // selected staff would clear the one before it.
    m_staves->setSelectionMode(QAbstractItemView::MultiSelection);
    KE::CStaffArrangement* part = preset.part;
    KE::POSITION pos = nullptr;
    // pos carries the place in the walk from one call to the next. A null part gives an empty
    // list.
    for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr; staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        const int state = staff->GetHiddenState();
        // Staves without a track, the conductor and staves hidden in either way cannot be picked,
        // so a preset track found only on such staves is missing from Choice().
        if (!track || track->IsConductor() || state == KE::kStaffHidden || state == KE::kStaffHiddenForNow) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(track->GetName()), m_staves);
        // Stored as void* and cast back from void* in Choice(); both ends must keep the same type.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(track)));
        // The item was given m_staves as its parent above, and it must be in the list already for
        // setSelected to have an effect.
        item->setSelected(std::find(preset.tracks.begin(), preset.tracks.end(), track) != preset.tracks.end());
    }
    left->addWidget(m_staves);

    auto* span = new QGridLayout;
    m_fromMeasure = spin(this, 0, preset.fromMeasure);
    m_fromBeat = spin(this, 0, preset.fromBeat);
    m_toMeasure = spin(this, 0, preset.toMeasure);
    m_toBeat = spin(this, 0, preset.toBeat);
    span->addWidget(new QLabel(QStringLiteral("Measure"), this), 0, 1);
    span->addWidget(new QLabel(QStringLiteral("Beat"), this), 0, 2);
    span->addWidget(new QLabel(QStringLiteral("From:"), this), 1, 0);
    span->addWidget(m_fromMeasure, 1, 1);
    span->addWidget(m_fromBeat, 1, 2);
    span->addWidget(new QLabel(QStringLiteral("To:"), this), 2, 0);
    span->addWidget(m_toMeasure, 2, 1);
    span->addWidget(m_toBeat, 2, 2);
    left->addLayout(span);

    // The order of the texts defines the criterion numbers, from 0 for all notes to 5 for the
    // accent mark. Moving a line changes what a stored choice means.
    m_criteria = radioGroup(
        this, QStringLiteral("Select"),
        {QStringLiteral("All notes in specified range of staves and locations"), QStringLiteral("Top melody notes"),
         QStringLiteral("Non-melody accompaniment notes"), QStringLiteral("Upper voice notes"),
         QStringLiteral("Lower voice notes"), QStringLiteral("Notes with accent mark")},
        preset.criterion, right);
    // Numbered from 0 in the same way: articulationIndex 1 is Tenuto.
    m_articulations = radioGroup(this, QStringLiteral("Accent mark"),
                                 {QStringLiteral("Stacatto"), QStringLiteral("Tenuto"), QStringLiteral("Light accent"),
                                  QStringLiteral("Medium accent"), QStringLiteral("Strong accent")},
                                 preset.articulationIndex, right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    // accept is virtual, so OK runs the checking override below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CViewDialogs::SNoteFilterChoice CNoteFilterDlg::Choice() const {
    // Starting from the preset carries over what has no control here, such as the part.
    CViewDialogs::SNoteFilterChoice choice = m_preset;
    // Without this the preset's tracks would stay in the choice even after being deselected.
    choice.tracks.clear();
    for (int i = 0; i < m_staves->count(); ++i)
        if (m_staves->item(i)->isSelected())
            choice.tracks.push_back(static_cast<KE::CTrack*>(m_staves->item(i)->data(Qt::UserRole).value<void*>()));
    choice.fromMeasure = m_fromMeasure->value();
    choice.fromBeat = m_fromBeat->value();
    choice.toMeasure = m_toMeasure->value();
    choice.toBeat = m_toBeat->value();
    // checkedId() is -1 when no button is checked, which is turned into the first entry.
    choice.criterion = std::max(0, m_criteria->checkedId());
    choice.articulationIndex = std::max(0, m_articulations->checkedId());
    return choice;
}

void CNoteFilterDlg::accept() {
    const QString refusal = CViewDialogs::CheckNoteFilter(Choice());
    if (!refusal.isEmpty()) {
        CPromptService::Current().Ask(refusal, EPromptButtons::Ok, EPromptIcon::None, this);
        // Returning without QDialog::accept() is what leaves the dialog open for a correction.
        return;
    }
    QDialog::accept();
}

}  // namespace CX
