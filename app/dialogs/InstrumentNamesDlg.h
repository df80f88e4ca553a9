#pragma once
// "Instrument Name Options": how the current part names its staves at the
// left (long, short or none, for the first and the following systems of the
// window and the page view), whether names are hidden, the short name beside
// a group label, and the alignment. OK makes one edit of the part.
#include "app/shell/DialogWithHelp.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace CX {

class CAppSettings;
class CCantrixView;

class CInstrumentNamesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1612;
    static constexpr const char* kEditName = "Instrument Name Display Options";
    enum EMode { kWindowFirst, kWindowOther, kPageFirst, kPageOther };

    // The part's stored alignment code for a list index (Left, Center,
    // Right) and back; codes other than 2 and 6 read as Left.
    static int AlignmentCode(int index);
    static int AlignmentIndex(int code);

    // `settings` (may be null) holds the program defaults.
    CInstrumentNamesDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent = nullptr);

    QButtonGroup* ModeGroup(int mode) const { return m_modes[mode]; }
    QButtonGroup* AlignmentGroup() const { return m_alignment; }
    QCheckBox* HideBox() const { return m_hide; }
    QCheckBox* GroupLabelBox() const { return m_groupLabel; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }
    QPushButton* RestoreDefaultButton() const { return m_restoreDefault; }

    void SaveAsDefault();
    void RestoreDefault();
    void accept() override;

private:
    CCantrixView& m_view;
    CAppSettings* m_settings;
    QButtonGroup* m_modes[4] = {};
    QButtonGroup* m_alignment = nullptr;
    QCheckBox* m_hide = nullptr;
    QCheckBox* m_groupLabel = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_restoreDefault = nullptr;
};

}  // namespace CX
