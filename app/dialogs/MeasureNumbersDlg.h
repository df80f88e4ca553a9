#pragma once
// "Measure Numbers": how often measure numbers are shown and the number of
// the first measure, changed in one undo step "Change Measure Numbering".
#include "app/shell/DialogWithHelp.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace CX {

class CAppSettings;
class CCantrixView;

class CMeasureNumbersDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 240;
    static constexpr int kChoiceCount = 5;

    CMeasureNumbersDlg(CCantrixView& view, CAppSettings* settings, QWidget* parent = nullptr);

    // The radio that shows a mode and interval (0 first of every system,
    // 1 every measure, 2 every 5, 3 every 10, 4 none).
    static int ChoiceOf(int mode, int interval);
    static void ModeOfChoice(int choice, int& mode, int& interval);

    int Mode() const { return m_mode; }
    int Interval() const { return m_interval; }
    QRadioButton* ChoiceRadio(int choice) const;
    QLineEdit* FirstNumberEdit() const { return m_first; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }
    QPushButton* RestoreDefaultButton() const { return m_restoreDefault; }

    void accept() override;
    void SaveAsDefault();
    void RestoreDefault();

private:
    void showChoice();

    CCantrixView& m_view;
    CAppSettings* m_settings;
    int m_mode = 0;
    int m_interval = 0;
    QButtonGroup* m_choices = nullptr;
    QLineEdit* m_first = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPushButton* m_restoreDefault = nullptr;
};

}  // namespace CX
