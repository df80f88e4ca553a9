#pragma once
// The clef tool's two small dialogs: a spin button steps through the clefs
// while a sample shows the current one on a short staff. "Clef" picks one
// clef; "Set Clef In Range" picks a clef with a staff and a measure range.
// Both only return the choice.
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/DialogWithHelp.h"

namespace CX {

class CMusicPicture;
class CRuleSpinBox;

namespace ClefSpin {
// The clef codes of the spin positions 0..7 (percussion at both ends).
int CodeAt(int position);
// The first position showing the clef, 0 when none does.
int PositionOf(int clefCode);
// One step of the spin button: wraps round past either end.
int Step(int position, int delta);
QString Name(int clefCode);
}  // namespace ClefSpin

class CClefDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1548;
    explicit CClefDlg(int clefCode, QWidget* parent = nullptr);

    int ClefCode() const { return m_clef; }
    CRuleSpinBox* Spin() const { return m_spin; }
    CMusicPicture* Picture() const { return m_picture; }

private:
    int m_clef;
    CRuleSpinBox* m_spin = nullptr;
    CMusicPicture* m_picture = nullptr;
};

class CSetClefInRangeDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 2051;
    // The staff preselected; the clef starts as the staff's at the from
    // location (treble when the staff has no measure there).
    CSetClefInRangeDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to,
                       QWidget* parent = nullptr);

    int ClefCode() const { return m_clef; }
    CRuleSpinBox* Spin() const { return m_spin; }
    CMusicPicture* Picture() const { return m_picture; }

private:
    int m_clef;
    CRuleSpinBox* m_spin = nullptr;
    CMusicPicture* m_picture = nullptr;
};

}  // namespace CX
