#pragma once
// "Enter Number": one integer within a range, for the numeric commands
// chosen from a menu (typed ones take the number after the operator).
#include <functional>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QLineEdit;

namespace CX {

class CNumericEntryDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2255;

    CNumericEntryDlg(const QString& title, const QString& prompt, const QString& note, int initial, int minimum,
                     int maximum, QWidget* parent = nullptr);

    int Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }
    // Checks the field; a refusal tells the user and keeps the focus there.
    void accept() override;

    // Runs the dialog; true and the value on OK. Tests may answer in its place.
    static bool RunNumericEntry(const QString& title, const QString& prompt, const QString& note, int initial,
                                int minimum, int maximum, int& value, QWidget* parent = nullptr);
    using CAnswer = std::function<bool(CNumericEntryDlg& dialog)>;
    static void SetTestAnswer(CAnswer answer);

private:
    int m_value;
    int m_minimum;
    int m_maximum;
    QLineEdit* m_edit = nullptr;
};

}  // namespace CX
