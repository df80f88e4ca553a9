#pragma once
// "Hide resting staves": which staves of the part may be hidden while they
// rest, and the options of the song's hide-resting switch. The dialog sets
// the staves' flags inside the opener's edit.
#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CUndoManager;
}  // namespace KE

namespace CX {

class CAppSettings;
class CCantrixView;

class CHideEmptyStavesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1553;

    CHideEmptyStavesDlg(KE::CUndoManager* undo, KE::CStaffArrangement& part, bool hideResting, bool autoShow,
                        bool keepWhenControls, QWidget* parent = nullptr);

    // The whole command: one edit "Hide/Show Resting Staves" around the
    // dialog; the options go to the song and the settings, and the song is
    // laid out again only when something changed. False when cancelled.
    static bool Run(CCantrixView& view, CAppSettings* settings);

    bool HideResting() const { return m_hideResting; }
    bool AutoShow() const { return m_autoShow; }
    bool KeepWhenControls() const { return m_keepWhenControls; }
    // A staff's flag or one of the two options differs from the start.
    bool Changed() const { return m_changed; }

    QCheckBox* HideRestingBox() const { return m_hideBox; }
    QCheckBox* KeepWhenControlsBox() const { return m_keepBox; }
    QCheckBox* AutoShowBox() const { return m_autoBox; }
    QListWidget* StaffList() const { return m_list; }

    void accept() override;

private:
    KE::CUndoManager* m_undo;
    bool m_hideResting;
    bool m_autoShow;
    bool m_keepWhenControls;
    bool m_changed = false;
    QCheckBox* m_hideBox = nullptr;
    QCheckBox* m_keepBox = nullptr;
    QCheckBox* m_autoBox = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
