#pragma once
// The slider of the tempo dialog: a plain horizontal slider that keeps its
// frame window (none until set) and handles every key as a slider does.
#include <QSlider>

namespace CX {

class CCustomSliderCtrl : public QSlider {
public:
    explicit CCustomSliderCtrl(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

    QWidget* FrameWindow() const { return m_frame; }
    void SetFrameWindow(QWidget* frame) { m_frame = frame; }

private:
    QWidget* m_frame = nullptr;
};

}  // namespace CX
