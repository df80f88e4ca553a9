#pragma once
// "Dynamic Mark Properties": the type and vertical position of a dynamic
// mark, as the dynamic-mark tool's codes.
#include "app/shell/DialogWithHelp.h"

class QButtonGroup;
class QRadioButton;

namespace CX {

class CDynamicMarkDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1552;
    static constexpr int kTypeCount = 17;
    static constexpr int kPositionCount = 5;

    // A code that no radio stands for selects none.
    CDynamicMarkDlg(int typeCode, int positionCode, QWidget* parent = nullptr);

    static int TypeCodeOf(int index);
    static int PositionCodeOf(int index);
    // The radio of a code; -1 when none.
    static int TypeIndexOf(int code);
    static int PositionIndexOf(int code);

    // With no radio chosen the code given stays.
    int TypeCode() const;
    int PositionCode() const;
    QRadioButton* TypeRadio(int index) const;
    QRadioButton* PositionRadio(int index) const;

private:
    int m_typeCode;
    int m_positionCode;
    QButtonGroup* m_types = nullptr;
    QButtonGroup* m_positions = nullptr;
};

}  // namespace CX
