#pragma once
// "Remove Silent Notes": whether notes too short or too quiet go, and the
// two thresholds, which are remembered for the next time.
#include "app/shell/DialogWithHelp.h"
#include "app/view/ViewDialogs.h"

class CSettingsStore;
class QCheckBox;
class QLineEdit;

namespace CX {

class CRemoveInaudibleNotesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1784;
    static constexpr int kDefaultTicks = 30;
    static constexpr int kDefaultVelocity = 20;

    // The thresholds come from the profile's "SetupOptions"; both kinds start checked.
    explicit CRemoveInaudibleNotesDlg(CSettingsStore& profile, QWidget* parent = nullptr);

    const CViewDialogs::SInaudibleChoice& Choice() const { return m_choice; }
    QCheckBox* ShortCheck() const { return m_short; }
    QCheckBox* QuietCheck() const { return m_quiet; }
    QLineEdit* TicksEdit() const { return m_ticks; }
    QLineEdit* VelocityEdit() const { return m_velocity; }

    // Reads the fields; a field that is no integer keeps the dialog open.
    void accept() override;

private:
    CSettingsStore& m_profile;
    CViewDialogs::SInaudibleChoice m_choice;
    QCheckBox* m_short = nullptr;
    QCheckBox* m_quiet = nullptr;
    QLineEdit* m_ticks = nullptr;
    QLineEdit* m_velocity = nullptr;
};

}  // namespace CX
