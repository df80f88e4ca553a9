#pragma once
// "View Measure Range": the first and last measure the score shows, as
// measure numbers within the song's.
#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QPushButton;

namespace CX {

class CViewMeasureRangeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 472;

    // The song's first and last measure number, and the shown range (clamped into them).
    CViewMeasureRangeDlg(int songFirst, int songLast, int first, int last, QWidget* parent = nullptr);

    int FirstNumber() const { return m_first; }
    int LastNumber() const { return m_last; }
    int FirstIndex() const { return m_first - m_songFirst; }
    int LastIndex() const { return m_last - m_songFirst; }

    QLineEdit* FirstEdit() const { return m_firstEdit; }
    QLineEdit* LastEdit() const { return m_lastEdit; }
    QPushButton* ViewAllButton() const { return m_viewAll; }

    void accept() override;

private:
    int m_songFirst;
    int m_songLast;
    int m_first;
    int m_last;
    QLineEdit* m_firstEdit = nullptr;
    QLineEdit* m_lastEdit = nullptr;
    QPushButton* m_viewAll = nullptr;
};

}  // namespace CX
