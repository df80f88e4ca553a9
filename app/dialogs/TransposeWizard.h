#pragma once
// The transpose wizard: step 1 chooses actual pitches or instrument key;
// step 2 either moves the heard pitches and keys of all staves over a range
// of measures ("Transpose As-Heard Pitches") or sets each staff's
// transposing-instrument key ("Set Instrument Transpositions"). The song
// changes only on Finish, in one named undo step. Back validates the page
// as Next does.
#include <QWizard>
#include <QWizardPage>

#include "scrivel/foundation/KeySigDef.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace KE {
class CSong;
}

namespace CX {

class CCantrixView;
class CInstrumentKeyGrid;
class CKeyNameComboBox;
class CMusicPicture;
class CRuleSpinBox;

namespace TransposeKeys {
// Pitch class (C = 0) of the key's major tonic.
int PitchClass(const KE::CKeySigDef& key);
// The transposition from one key to another: up to 6 half-steps up, else down.
void Interval(const KE::CKeySigDef& from, const KE::CKeySigDef& to, int& halfSteps, bool& down);
// The same chosen key the other way round: Up 3 becomes Down 9; multiples of 12 stay.
int Flip(int halfSteps);
}  // namespace TransposeKeys

class CTransposeWizard;

class CTransposeTypePage : public QWizardPage {
public:
    static constexpr int kId = 2026;
    explicit CTransposeTypePage(CTransposeWizard& wizard);
    int Type() const;
    void SetType(int type);
    int nextId() const override;
    QRadioButton* ActualButton() const { return m_actual; }
    QRadioButton* InstrumentButton() const { return m_instrument; }

private:
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_actual = nullptr;
    QRadioButton* m_instrument = nullptr;
};

class CTransposeActualPitchesPage : public QWizardPage {
public:
    static constexpr int kId = 2027;
    static constexpr const char* kRespellEdit = "Change Key Signature (no pitch change)";
    static constexpr const char* kTransposeEdit = "Transpose As-Heard Pitches";

    explicit CTransposeActualPitchesPage(CTransposeWizard& wizard);
    void initializePage() override;
    int nextId() const override { return -1; }
    // Finish: the edit; false keeps the wizard open.
    bool validatePage() override;
    // The controls read; a refusal is shown and false returned.
    bool ReadControls();

    int HalfSteps() const { return m_halfSteps; }
    bool Down() const { return m_down; }
    const KE::CKeySigDef& CurrentKey() const { return m_current; }
    const KE::CKeySigDef& ChosenKey() const { return m_chosen; }
    int From() const { return m_from; }
    int To() const { return m_to; }

    QLineEdit* HalfStepsEdit() const { return m_halfStepsEdit; }
    QRadioButton* UpButton() const { return m_up; }
    QRadioButton* DownButton() const { return m_downButton; }
    QLineEdit* FromEdit() const { return m_fromEdit; }
    QLineEdit* ToEdit() const { return m_toEdit; }
    CRuleSpinBox* Spin() const { return m_spin; }
    CKeyNameComboBox* MajorList() const { return m_major; }
    CKeyNameComboBox* MinorList() const { return m_minor; }
    CMusicPicture* Preview() const { return m_preview; }

private:
    void refresh();
    void chooseKey(const KE::CKeySigDef& key, CKeyNameComboBox* chosenIn);
    void halfStepsEdited();
    void directionClicked(bool down);

    CTransposeWizard& m_wizard;
    int m_halfSteps = 0;
    bool m_down = true;
    int m_from = 1;
    int m_to = 1;
    int m_firstNumber = 1;
    int m_lastNumber = 1;
    KE::CKeySigDef m_current{0, KE::kKeyFlats};
    KE::CKeySigDef m_chosen{0, KE::kKeyFlats};
    QLineEdit* m_halfStepsEdit = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_downButton = nullptr;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
    CRuleSpinBox* m_spin = nullptr;
    CKeyNameComboBox* m_major = nullptr;
    CKeyNameComboBox* m_minor = nullptr;
    CMusicPicture* m_preview = nullptr;
};

class CTransposeInstrumentKeyPage : public QWizardPage {
public:
    static constexpr int kId = 2028;
    static constexpr const char* kEdit = "Set Instrument Transpositions";

    explicit CTransposeInstrumentKeyPage(CTransposeWizard& wizard);
    void initializePage() override;
    int nextId() const override { return -1; }
    bool validatePage() override;

    CInstrumentKeyGrid* Grid() const { return m_grid; }
    QPushButton* LookUpAllButton() const { return m_lookUpAll; }

private:
    CTransposeWizard& m_wizard;
    CInstrumentKeyGrid* m_grid = nullptr;
    QPushButton* m_lookUpAll = nullptr;
};

class CTransposeWizard : public QWizard {
public:
    // actualPitches: the first page starts on "Transpose Actual Pitches".
    CTransposeWizard(CCantrixView& view, bool actualPitches, QWidget* parent = nullptr);

    CCantrixView& View() const { return m_view; }
    KE::CSong& Song() const;
    CTransposeTypePage* TypePage() const { return m_type; }
    CTransposeActualPitchesPage* ActualPage() const { return m_actual; }
    CTransposeInstrumentKeyPage* InstrumentPage() const { return m_instrument; }

    // Back, after the page's controls read without refusal.
    void Back();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CCantrixView& m_view;
    CTransposeTypePage* m_type;
    CTransposeActualPitchesPage* m_actual;
    CTransposeInstrumentKeyPage* m_instrument;
};

}  // namespace CX
