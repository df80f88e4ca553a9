#pragma once
// "Ending": the numbers of a repeat ending (bit k of the mask is ending
// k + 1), its length in measures and whether its line is closed.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace CX {

class CEndingDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 147;
    static constexpr int kNumberCount = 16;

    // `measureNumber` is shown as it reads in the score; `closed` is the line end (1 closed).
    CEndingDlg(int measureNumber, int length, int closed, unsigned mask, QWidget* parent = nullptr);

    // "1, 3" for mask 5.
    static QString NumbersText(unsigned mask);

    unsigned Mask() const { return m_mask; }
    int Length() const { return m_length; }
    int LineEnd() const { return m_closed; }

    QCheckBox* NumberBox(int number) const { return m_numbers[number - 1]; }
    QLabel* NumbersLabel() const { return m_numbersText; }
    QLineEdit* LengthEdit() const { return m_lengthEdit; }
    QRadioButton* OpenRadio() const { return m_open; }
    QRadioButton* ClosedRadio() const { return m_closedRadio; }

    void accept() override;

private:
    unsigned checkedMask() const;

    unsigned m_mask;
    int m_length;
    int m_closed;
    QCheckBox* m_numbers[kNumberCount] = {};
    QLabel* m_numbersText = nullptr;
    QLineEdit* m_lengthEdit = nullptr;
    QRadioButton* m_open = nullptr;
    QRadioButton* m_closedRadio = nullptr;
};

}  // namespace CX
