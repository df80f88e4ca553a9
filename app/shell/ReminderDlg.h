#pragma once
// A reminder that explains a changed feature a limited number of times; the
// "Reminders" section of the settings keeps how many remain (999: never
// answered, 0 or less: not again).
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CSettingsStore;

namespace CX {

class CReminderDlg : public QDialog {
public:
    static constexpr int kNeverAnswered = 999;

    CReminderDlg(const QString& caption, const QString& message, bool remindAgain, int count, bool offerMoreInfo,
                 QWidget* parent = nullptr);

    bool GetRemindAgain() const;
    int GetCount() const;
    bool MoreInfoPressed() const { return m_moreInfo; }
    QRadioButton* RemindButton() const { return m_again; }
    QRadioButton* StopButton() const { return m_stop; }
    QSpinBox* CountBox() const { return m_count; }
    QPushButton* MoreInfoButton() const { return m_moreButton; }

    // Shows the reminder unless the user declined it; stores the answer.
    // Whether the user asked for more information. The dialog runner is
    // exec() unless a test gives its own (it gets the dialog and answers).
    static bool ShowReminder(const QString& caption, const QString& message, const char* name, bool remindAgain,
                             int count, bool offerMoreInfo, CSettingsStore& store,
                             const std::function<void(CReminderDlg&)>& run = {});

private:
    QRadioButton* m_again;
    QRadioButton* m_stop;
    QSpinBox* m_count;
    QPushButton* m_moreButton = nullptr;
    bool m_moreInfo = false;
};

}  // namespace CX
