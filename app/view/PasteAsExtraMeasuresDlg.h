#pragma once
// Asks after which measure number the clipboard's measures go; the spin box
// holds the score's measure-number range.
#include "app/shell/DialogWithHelp.h"

class QSpinBox;

namespace CX {

class CPasteAsExtraMeasuresDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2253;

    CPasteAsExtraMeasuresDlg(int low, int high, QWidget* parent = nullptr);

    int Measure() const;
    QSpinBox* MeasureBox() const { return m_measure; }

private:
    QSpinBox* m_measure = nullptr;
};

}  // namespace CX
