#pragma once
// The base of the program's dialogs: F1 or the Help button shows the
// dialog's help topic.
#include <QDialog>
#include <QDialogButtonBox>

class QPushButton;

namespace CX {

class CDialogWithHelp : public QDialog {
public:
    static constexpr int kHelpButtonId = 1786;
    // The messages of a refused number, shared by every dialog's checks.
    static constexpr const char* kRangeMessage = "Please enter an integer between %1 and %2.";
    static constexpr const char* kIntegerMessage = "Please enter an integer.";

    CDialogWithHelp(int templateId, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    // Whether a topic was shown.
    bool ShowDialogHelp();
    // A Help button wired to the dialog's topic, for the dialog's button row.
    QPushButton* MakeHelpButton();
    // OK and Cancel (the OK button's text when given) with Help, wired to
    // the dialog's accept and reject.
    QDialogButtonBox* MakeButtonBox(const QString& okText = QString(), bool cancel = true);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_templateId;
};

}  // namespace CX
