#pragma once
// The About window: a frameless, stay-on-top picture centred on the screen
// that closes at the first key, click or when its timer fires. It owns
// itself and deletes itself on closing.
#include <QPixmap>
#include <QWidget>

namespace CX {

class CSplashWnd : public QWidget {
public:
    // A new window each call; `elapseMs` 0 keeps it until a key or a click.
    static CSplashWnd* Create(int elapseMs, QWidget* parent = nullptr);
    // The picture it shows.
    static QPixmap Picture();

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);

    QPixmap m_picture;
    int m_timer = 0;
};

}  // namespace CX
