#pragma once
// "Key Signature": a spin control that steps between 7 flats and 7 sharps
// with a drawn preview, the two key-name lists, the staves it applies to,
// the naturals switch and the measure range. The key tool applies the result.
#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CBarToolDialogs;
class CKeyNameComboBox;
class CMusicPicture;
class CRuleSpinBox;

namespace KeySpin {
// One step of the spin: past 7 sharps comes 7 flats and past 7 flats 7 sharps.
int Step(int position, int delta);
// Spin positions are negative for flats.
int PositionOf(int count, int kind);
void KeyOf(int position, int& count, int& kind);
}  // namespace KeySpin

class CKeySigDialog : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 155;
    static constexpr const char* kOrderMessage = "Last measure must be greater than first measure.";

    // Measures are indexes from 0; `track` null when the key has no staff;
    // `concertPitches` false when the score shows transposed pitches.
    CKeySigDialog(int count, int kind, KE::CSong* song, KE::CTrack* track, bool concertPitches, bool naturals,
                  long first, long last, QWidget* parent = nullptr);

    int Count() const { return m_count; }
    int Kind() const { return m_kind; }
    bool AllStaves() const { return m_allStaves; }
    bool Naturals() const { return m_naturals; }
    long First() const { return m_first; }
    long Last() const { return m_last; }

    CRuleSpinBox* Spin() const { return m_spin; }
    CKeyNameComboBox* MajorList() const { return m_majorList; }
    CKeyNameComboBox* MinorList() const { return m_minorList; }
    CMusicPicture* Preview() const { return m_preview; }
    QRadioButton* AllStavesButton() const { return m_allButton; }
    QRadioButton* SelectedStaffButton() const { return m_staffButton; }
    QLabel* StaffName() const { return m_staffName; }
    QLabel* TransposedNote() const { return m_note; }
    QCheckBox* NaturalsBox() const { return m_naturalsBox; }
    QLineEdit* FromEdit() const { return m_fromEdit; }
    QLineEdit* ToEdit() const { return m_toEdit; }

    void accept() override;

private:
    void setKey(int count, int kind, CKeyNameComboBox* chosenIn);

    int m_count;
    int m_kind;
    bool m_allStaves = true;
    bool m_naturals;
    long m_first;
    long m_last;
    int m_lowest = 1;
    int m_highest = 1;
    CRuleSpinBox* m_spin = nullptr;
    CKeyNameComboBox* m_majorList = nullptr;
    CKeyNameComboBox* m_minorList = nullptr;
    CMusicPicture* m_preview = nullptr;
    QRadioButton* m_allButton = nullptr;
    QRadioButton* m_staffButton = nullptr;
    QLabel* m_staffName = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_naturalsBox = nullptr;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
};

// Puts this dialog behind the key tool's seam.
void FillKeySignatureDialog(CBarToolDialogs& dialogs);

}  // namespace CX
