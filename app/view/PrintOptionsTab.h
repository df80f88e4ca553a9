#pragma once
// The print dialog's extra tab: all, odd-numbered or even-numbered pages.
#include <QWidget>

class QRadioButton;

namespace CX {

class CPrintOptionsTab : public QWidget {
public:
    explicit CPrintOptionsTab(QWidget* parent = nullptr);
    int Choice() const;
    void SetChoice(int choice);

private:
    QRadioButton* m_all = nullptr;
    QRadioButton* m_odd = nullptr;
    QRadioButton* m_even = nullptr;
};

}  // namespace CX
