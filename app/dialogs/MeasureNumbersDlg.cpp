/*
 * Chooses how often measure numbers appear and what the first number is. A mode and interval pair,
 * copied from the song, is the dialog's working state: a click or a restored default changes the
 * pair, and showChoice then checks the matching radio button. The song changes only in accept,
 * inside one edit of the view, while Save As Default writes the pair to the settings at once.
 */
#include "app/dialogs/MeasureNumbersDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/AppSettings.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Song.h"

namespace CX {
namespace {

struct SMeasureNumbering {
    const char* label;
    int mode;
    int interval;
};

// The row number is both the choice and the button id, and ChoiceOf repeats this order in its
// cases, so the two must change together.
constexpr SMeasureNumbering kMeasureNumberings[CMeasureNumbersDlg::kChoiceCount] = {
    {"first measure of every system", 0, 0},
    {"every measure", 1, 1},
    {"every 5 measures", 1, 5},
    {"every 10 measures", 1, 10},
    {"no measure numbering", 1, 0}};

}  // namespace

// Mode 0 wins whatever the interval. Otherwise 5 gives choice 2, and an interval with no case of
// its own, such as 3, shows as choice 1.
int CMeasureNumbersDlg::ChoiceOf(int mode, int interval) {
    if (mode == 0) return 0;
    switch (interval) {
    case 0:
        return 4;
    case 5:
        return 2;
    case 10:
        return 3;
    default:
        return 1;
    }
}

void CMeasureNumbersDlg::ModeOfChoice(int choice, int& mode, int& interval) {
    // A choice outside the table leaves both outputs as they were.
    if (choice < 0 || choice >= kChoiceCount) return;
    mode = kMeasureNumberings[choice].mode;
    interval = kMeasureNumberings[choice].interval;
}

CMeasureNumbersDlg::CMeasureNumbersDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_settings(settings) {
    setWindowTitle(QStringLiteral("Measure Numbers"));
    KE::CSong& song = *view.GetSong();
    m_mode = song.GetMeasureNumberMode();
    m_interval = song.GetMeasureNumberInterval();
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Frequency of Measure Numbers"), this);
    auto* column = new QVBoxLayout(group);
    m_choices = new QButtonGroup(this);
    for (int i = 0; i < kChoiceCount; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kMeasureNumberings[i].label), group);
        m_choices->addButton(radio, i);
        column->addWidget(radio);
    }
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("First measure number:"), this));
    m_first = new QLineEdit(QString::number(song.GetFirstMeasureNumber()), this);
    row->addWidget(m_first);
    layout->addLayout(row);
    QDialogButtonBox* buttons = AddDialogButtons(this, layout);
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restoreDefault = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    m_saveDefault->setEnabled(settings != nullptr);
    m_restoreDefault->setEnabled(settings != nullptr);
    connect(m_saveDefault, &QPushButton::clicked, this, &CMeasureNumbersDlg::SaveAsDefault);
    connect(m_restoreDefault, &QPushButton::clicked, this, &CMeasureNumbersDlg::RestoreDefault);
    // idClicked comes only from clicks, so the setChecked call in showChoice doesn't start this
    // again.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int choice) {
        ModeOfChoice(choice, m_mode, m_interval);
        showChoice();
    });
    showChoice();
}

QRadioButton* CMeasureNumbersDlg::ChoiceRadio(int choice) const {
    // The group holds nothing but the radio buttons, which makes the cast valid; an id outside it
    // gives null.
    return static_cast<QRadioButton*>(m_choices->button(choice));
}

void CMeasureNumbersDlg::showChoice() { m_choices->button(ChoiceOf(m_mode, m_interval))->setChecked(true); }

void CMeasureNumbersDlg::accept() {
    int first = 0;
    // The number is read before the edit begins, so a refused entry leaves no edit open. If the
    // edit can't begin, the dialog stays open and the song is unchanged.
    if (!ReadIntegerField(m_first, first, this)) return;
    KE::CSong& song = *m_view.GetSong();
    if (!m_view.BeginEdit(QStringLiteral("Change Measure Numbering"), false)) return;
    // Without a click or a restore this writes the song's own pair back, even one that has no
    // radio button of its own.
    song.SetMeasureNumbering(m_mode, m_interval);
    song.SetFirstMeasureNumber(first);
    m_view.EndEditAt(KE::kAllMeasures);
    CDialogWithHelp::accept();
}

void CMeasureNumbersDlg::SaveAsDefault() {
    if (!m_settings) return;
    // The first measure number isn't part of the default.
    m_settings->Set(ESetting::DoesEveryNthMeasureNumbering, m_mode);
    m_settings->Set(ESetting::EveryNthMeasureNumbering, m_interval);
}

void CMeasureNumbersDlg::RestoreDefault() {
    if (!m_settings) return;
    m_mode = m_settings->Get(ESetting::DoesEveryNthMeasureNumbering);
    m_interval = m_settings->Get(ESetting::EveryNthMeasureNumbering);
    showChoice();
}

}  // namespace CX
