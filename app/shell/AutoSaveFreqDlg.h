#pragma once
// "Auto-Save Options": whether songs are backed up, how often, and how many copies each keeps.
#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace CX {

class CAutoSaveFreqDlg : public QDialog {
public:
    static constexpr int kMaxMinutes = 30;
    static constexpr int kMaxCopies = 50;

    CAutoSaveFreqDlg(int minutes, int copies, bool enabled, QWidget* parent = nullptr);

    int GetMinutes() const;
    int GetCopies() const;
    bool IsEnabled() const;

    QCheckBox* EnableBox() const { return m_enable; }
    QSpinBox* MinutesBox() const { return m_minutes; }
    QSpinBox* CopiesBox() const { return m_copies; }

private:
    QCheckBox* m_enable;
    QSpinBox* m_minutes;
    QSpinBox* m_copies;
};

}  // namespace CX
