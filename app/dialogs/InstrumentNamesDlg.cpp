/*
 * Edits how the current part of the view's song shows its instrument names, and moves choices to
 * and from the program defaults. The constructor fills the widgets from the part, or with the
 * first choices and empty check boxes when there is no part. SaveAsDefault() and RestoreDefault()
 * work between widgets and settings and do not touch the part, which changes in accept() between
 * BeginEdit() and EndEditAt(). One mode index, 0 to 3, links the button groups, the part's modes
 * and kModeSettings, so their orders must agree.
 */
#include "app/dialogs/InstrumentNamesDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/AppSettings.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

namespace {

// Must follow the order of EMode, since the loops below pair entry m with m_modes[m].
constexpr ESetting kModeSettings[4] = {ESetting::ShowInstNameWindowFirstSystem,
                                       ESetting::ShowInstNameWindowSecondSystem, ESetting::ShowInstNamePrintFirstSystem,
                                       ESetting::ShowInstNamePrintSecondSystem};

// checkedId() is -1 when no button is checked; that counts as the first choice.
int checkedOf(QButtonGroup* group) { return std::max(0, group->checkedId()); }

void check(QButtonGroup* group, int id) {
    // A number out of range picks the nearest button: 5 checks the third and -1 the first.
    if (QAbstractButton* b = group->button(std::clamp(id, 0, 2))) b->setChecked(true);
}

}  // namespace

// The codes do not follow the button order: Left, Center, Right are 0, 6, 2. AlignmentIndex() must
// stay the reverse of this, or a saved alignment would come back as another button.
int CInstrumentNamesDlg::AlignmentCode(int index) { return index == 1 ? 6 : index == 2 ? 2 : 0; }

int CInstrumentNamesDlg::AlignmentIndex(int code) { return code == 2 ? 2 : code == 6 ? 1 : 0; }

CInstrumentNamesDlg::CInstrumentNamesDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_settings(settings) {
    setWindowTitle(QStringLiteral("Instrument Name Options"));
    KE::CStaffArrangement* part = view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
    auto* layout = new QVBoxLayout(this);
    const char* views[2] = {"Window view", "Page view (and print)"};
    for (int v = 0; v < 2; ++v) {
        auto* box = new QGroupBox(QString::fromLatin1(views[v]), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("First system:"), box), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Following systems:"), box), 1, 0);
        for (int row = 0; row < 2; ++row) {
            // Numbers the groups as EMode does: page view with following systems is 1 * 2 + 1 = 3,
            // kPageOther.
            const int mode = v * 2 + row;
            m_modes[mode] = new QButtonGroup(this);
            int c = 1;
            for (const char* text : {"Long", "Short", "None"}) {
                auto* radio = new QRadioButton(QString::fromLatin1(text), box);
                // The id is one less than the grid column, because column 0 holds the label. So
                // Long, Short and None are 0, 1 and 2, the numbers passed to the part and the
                // settings.
                m_modes[mode]->addButton(radio, c - 1);
                grid->addWidget(radio, row, c++);
            }
            check(m_modes[mode], part ? part->GetInstrumentNameMode(mode) : 0);
        }
        layout->addWidget(box);
    }
    m_hide = new QCheckBox(QStringLiteral("Hide Instrument Names"), this);
    m_hide->setChecked(part && part->GetHideInstrumentNames());
    layout->addWidget(m_hide);
    m_groupLabel = new QCheckBox(
        QStringLiteral("Display instrument short name, right-justified if staff bracket group label is also "
                       "displayed. (Otherwise no instruent name is displayed if the bracket has a staff group label."),
        this);
    m_groupLabel->setChecked(part && part->GetShortNameBesideGroupLabel());
    layout->addWidget(m_groupLabel);
    auto* alignBox = new QGroupBox(QStringLiteral("Alignment"), this);
    auto* alignRow = new QHBoxLayout(alignBox);
    m_alignment = new QButtonGroup(this);
    int a = 0;
    for (const char* text : {"Left", "Center", "Right"}) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), alignBox);
        m_alignment->addButton(radio, a++);
        alignRow->addWidget(radio);
    }
    check(m_alignment, AlignmentIndex(part ? part->GetInstrumentNameAlign() : 0));
    layout->addWidget(alignBox);

    QDialogButtonBox* buttons = MakeButtonBox();
    // Buttons with the action role neither accept nor reject, so the dialog stays open after
    // either of them.
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restoreDefault = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(m_saveDefault, &QPushButton::clicked, this, &CInstrumentNamesDlg::SaveAsDefault);
    connect(m_restoreDefault, &QPushButton::clicked, this, &CInstrumentNamesDlg::RestoreDefault);
}

void CInstrumentNamesDlg::SaveAsDefault() {
    if (!m_settings) return;
    m_settings->Set(ESetting::HideInstrumentNames, m_hide->isChecked() ? 1 : 0);
    for (int m = 0; m < 4; ++m) m_settings->Set(kModeSettings[m], checkedOf(m_modes[m]));
    m_settings->Set(ESetting::DisplayShortInstName, m_groupLabel->isChecked() ? 1 : 0);
}

// Fills the widgets only; the part gets the restored values when the user presses OK.
void CInstrumentNamesDlg::RestoreDefault() {
    if (!m_settings) return;
    m_hide->setChecked(m_settings->Get(ESetting::HideInstrumentNames) != 0);
    for (int m = 0; m < 4; ++m) check(m_modes[m], m_settings->Get(kModeSettings[m]));
    m_groupLabel->setChecked(m_settings->Get(ESetting::DisplayShortInstName) != 0);
}

void CInstrumentNamesDlg::accept() {
    KE::CSong* song = m_view.GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    // The part is tested first, so no edit is begun without one. If there is no part or
    // BeginEdit() refuses, the dialog stays open with its choices.
    if (!part || !m_view.BeginEdit(QString::fromLatin1(kEditName), false)) return;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    part->SetInstrumentNameModes(undo, checkedOf(m_modes[0]), checkedOf(m_modes[1]), checkedOf(m_modes[2]),
                                 checkedOf(m_modes[3]));
    part->SetHideInstrumentNames(undo, m_hide->isChecked() ? 1 : 0);
    part->SetShortNameBesideGroupLabel(undo, m_groupLabel->isChecked());
    part->SetInstrumentNameAlign(undo, AlignmentCode(checkedOf(m_alignment)));
    // Closes the edit begun above before the dialog goes; a return added between the two calls
    // would leave the edit open.
    m_view.EndEditAt(KE::kAllMeasures);
    CDialogWithHelp::accept();
}

}  // namespace CX
