#pragma once
// "Note Velocity": one velocity for the selected notes, optionally kept for
// the notes added next.
#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QLineEdit;

namespace CX {

class CNoteVelocityConstantDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2015;

    CNoteVelocityConstantDlg(int velocity = 0, bool useForNewNotes = false, QWidget* parent = nullptr);

    int Velocity() const { return m_velocity; }
    bool UseForNewNotes() const { return m_useForNew; }
    QLineEdit* VelocityEdit() const { return m_edit; }
    QCheckBox* UseForNewNotesBox() const { return m_useBox; }

    void accept() override;

private:
    int m_velocity;
    bool m_useForNew;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_useBox = nullptr;
};

}  // namespace CX
