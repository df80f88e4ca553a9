/*
 * Asks which notes to remove by two thresholds, a length in ticks and a loudness, each with its
 * own check box. The constructor loads the thresholds from the settings, and accept() checks both
 * fields before it changes m_choice or writes the settings back.
 */
#include "app/dialogs/RemoveInaudibleNotesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/PromptService.h"
#include "platform/core/SettingsStore.h"

namespace CX {

namespace {

// The constructor and accept() must use the same section and keys; renaming one makes the
// constructor fall back to the default for values already saved.
constexpr const char* kSection = "SetupOptions";
constexpr const char* kTicksKey = "RemoveInaudibleNotesLessThanTick";
constexpr const char* kVelocityKey = "RemoveInaudibleNotesLessThanVelocity";

}  // namespace

CRemoveInaudibleNotesDlg::CRemoveInaudibleNotesDlg(CSettingsStore& profile, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_profile(profile) {
    setWindowTitle(QStringLiteral("Remove Silent Notes"));
    // Has to precede the widgets, which take their first text from m_choice. The profile is kept
    // by reference for accept(), so it must outlive the dialog.
    m_choice.ticks = profile.GetProfileInt(kSection, kTicksKey, kDefaultTicks);
    m_choice.velocity = profile.GetProfileInt(kSection, kVelocityKey, kDefaultVelocity);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_short = new QCheckBox(QStringLiteral("Remove notes shorter than:"), this);
    m_short->setChecked(m_choice.byDuration);
    m_ticks = new QLineEdit(QString::number(m_choice.ticks), this);
    m_ticks->setObjectName(QStringLiteral("1185"));
    grid->addWidget(m_short, 0, 0);
    grid->addWidget(m_ticks, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ticks"), this), 0, 2);
    auto* ticksNote = new QLabel(QStringLiteral("The are 120 ticks in a 16th note; 60 ticks in a 32nd note; "
                                                "30 ticks in a 64th note; etc."),
                                 this);
    ticksNote->setWordWrap(true);
    grid->addWidget(ticksNote, 1, 0, 1, 3);
    m_quiet = new QCheckBox(QStringLiteral("Remove notes with loudness less than: "), this);
    m_quiet->setChecked(m_choice.byVelocity);
    m_velocity = new QLineEdit(QString::number(m_choice.velocity), this);
    m_velocity->setObjectName(QStringLiteral("1363"));
    grid->addWidget(m_quiet, 2, 0);
    grid->addWidget(m_velocity, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Loudness value ranges from 1 to 127."), this), 3, 0, 1, 3);
    layout->addLayout(grid);

    layout->addWidget(MakeButtonBox());
}

// Works in two passes, reading everything and then storing. With "30" and "abc", the message
// appears, the loudness field is selected, and neither m_choice nor the settings change.
void CRemoveInaudibleNotesDlg::accept() {
    // The thresholds take any integer; the opener decides what they remove.
    int values[2] = {};
    QLineEdit* const fields[2] = {m_ticks, m_velocity};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        // An empty field fails the conversion too, and both fields are checked even when their box
        // is unchecked.
        values[i] = fields[i]->text().trimmed().toInt(&ok);
        if (!ok) {
            CPromptService::Current().Ask(QString::fromLatin1(CDialogWithHelp::kIntegerMessage), EPromptButtons::Ok,
                                          EPromptIcon::Warning, this);
            fields[i]->setFocus();
            fields[i]->selectAll();
            return;
        }
    }
    m_choice.byDuration = m_short->isChecked();
    m_choice.byVelocity = m_quiet->isChecked();
    m_choice.ticks = values[0];
    m_choice.velocity = values[1];
    // Only the thresholds are remembered; the two check boxes are not saved.
    m_profile.WriteProfileInt(kSection, kTicksKey, m_choice.ticks);
    m_profile.WriteProfileInt(kSection, kVelocityKey, m_choice.velocity);
    // Comes last, so the result is complete by the time the dialog closes.
    CDialogWithHelp::accept();
}

}  // namespace CX
