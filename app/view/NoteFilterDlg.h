#pragma once
// The note selection filter: which staves, which span of measures and beats,
// and which notes (all, melody, accompaniment, one voice, an accent mark).
#include "app/shell/DialogWithHelp.h"
#include "app/view/ViewDialogs.h"

class QButtonGroup;
class QListWidget;
class QSpinBox;

namespace CX {

class CNoteFilterDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2016;

    explicit CNoteFilterDlg(const CViewDialogs::SNoteFilterChoice& preset, QWidget* parent = nullptr);

    // What the controls hold now.
    CViewDialogs::SNoteFilterChoice Choice() const;
    // Refusals keep the dialog open with their message.
    void accept() override;

    QListWidget* Staves() const { return m_staves; }
    QButtonGroup* Criteria() const { return m_criteria; }
    QButtonGroup* Articulations() const { return m_articulations; }
    QSpinBox* FromMeasure() const { return m_fromMeasure; }
    QSpinBox* FromBeat() const { return m_fromBeat; }
    QSpinBox* ToMeasure() const { return m_toMeasure; }
    QSpinBox* ToBeat() const { return m_toBeat; }

private:
    CViewDialogs::SNoteFilterChoice m_preset;
    QListWidget* m_staves = nullptr;
    QButtonGroup* m_criteria = nullptr;
    QButtonGroup* m_articulations = nullptr;
    QSpinBox* m_fromMeasure = nullptr;
    QSpinBox* m_fromBeat = nullptr;
    QSpinBox* m_toMeasure = nullptr;
    QSpinBox* m_toBeat = nullptr;
};

}  // namespace CX
