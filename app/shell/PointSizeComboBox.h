#pragma once
// CPointSizeComboBox: an editable combo box of font sizes, kept in tenths of
// a point; nothing is accepted until a range is set.
#include <QComboBox>

namespace CX {

class CPointSizeComboBox : public QComboBox {
public:
    explicit CPointSizeComboBox(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    // 0 shows the current size.
    void ShowPointSize(int size = 0);
    void SetCurrentSize(int size) { m_size = size; }
    int CurrentSize() const { return m_size; }
    // Reads the text; `size` is set whenever a number was read, `message`
    // when the answer is false.
    bool ParsePointSize(int& size, QString& message) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_size = 0;
    int m_min = 1;
    int m_max = 0;
};

}  // namespace CX
