#pragma once
// "Select Region": the staves and the from and to places (measure number,
// beat from 1, tick) of the score view's region. On OK the dialog writes the
// region into the view and shows the page of its first measure.
#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/Location.h"

class QComboBox;
class QLineEdit;

namespace KE {
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CSelectRangeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2009;

    // The view's complete region is the preset; without one, the part's
    // shown staves from the first measure to the score's current place.
    explicit CSelectRangeDlg(CCantrixView& view, QWidget* parent = nullptr);

    QComboBox* FromCombo() const { return m_fromCombo; }
    QComboBox* ToCombo() const { return m_toCombo; }
    // Measure, beat and tick: 0..2 the "from" row, 3..5 the "to" row.
    QLineEdit* Field(int index) const { return m_fields[index]; }

    // "Select All Staves": the first and the last shown staff.
    void SelectAllStaves();
    void accept() override;

private:
    void showLocation(const KE::CLocation& location, int first);

    CCantrixView& m_view;
    QComboBox* m_fromCombo = nullptr;
    QComboBox* m_toCombo = nullptr;
    QLineEdit* m_fields[6] = {};
};

}  // namespace CX
