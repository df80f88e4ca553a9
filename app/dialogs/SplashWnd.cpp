/*
 * Builds a picture in code and shows it as a small window over the screen. Create() constructs,
 * centres and shows the window, then grabs mouse and keyboard so that input reaches its handlers.
 * A key, a left or right click or the optional timer calls close(), which also deletes the window,
 * and the destructor gives back the grabs. The picture is drawn once at construction, and painting
 * merely copies it.
 */
#include "app/dialogs/SplashWnd.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/shell/FileVersionInfo.h"
#include "scrivel/draw/MusicFont.h"

namespace CX {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;
// Character codes, which drawGlyph() turns into glyph indexes through the font.
constexpr unsigned char kTrebleClef = 97;
constexpr unsigned char kFilledHead = 71;

// Draws one music character in the painter's current pen colour, with its origin at the baseline
// point. Any failure to load the font is swallowed, so the rest of the picture still gets drawn.
void drawGlyph(QPainter& painter, unsigned char code, int pixelSize, QPointF baseline) {
    try {
        const auto font = KE::CMusicFont::Get();
        QGlyphRun run;
        run.setRawFont(font->Load(pixelSize));
        run.setGlyphIndexes({font->GlyphIndex(code)});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(baseline, run);
    } catch (...) {
        // Without the music font the picture is only text.
    }
}

}  // namespace

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(Picture()) {
    setObjectName(QStringLiteral("OndrelSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is in device-independent pixels, so the window fits the picture at any pixel ratio.
    setFixedSize(m_picture.deviceIndependentSize().toSize());
}

CSplashWnd::~CSplashWnd() {
    // Another widget may have taken the grab since, so it is released just when this window still
    // holds it.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
}

// The returned pointer is valid until the window closes, because closing deletes it.
CSplashWnd* CSplashWnd::Create(int elapseMs, QWidget* parent) {
    auto* splash = new CSplashWnd(parent);
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centres on the full screen, not the area left by panels. On a 1920 by 1080 screen at the
        // origin, the 480 by 300 window goes to (720, 390).
        const QRect area = screen->geometry();
        splash->move(area.x() + (area.width() - splash->width()) / 2,
                     area.y() + (area.height() - splash->height()) / 2);
    }
    splash->show();
    splash->raise();
    splash->activateWindow();
    // Holding the pointer and the keys, a click or key anywhere closes it.
    splash->grabMouse();
    splash->grabKeyboard();
    // Zero or a negative time starts no timer, and m_timer stays 0.
    if (elapseMs > 0) splash->m_timer = splash->startTimer(elapseMs);
    return splash;
}

QPixmap CSplashWnd::Picture() {
    QPixmap picture(kWidth, kHeight);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
    sky.setColorAt(1, QColor(0x2f, 0x6d, 0xb5));
    painter.fillRect(picture.rect(), sky);

    // A staff with a clef along the left, as on the title page of a score.
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1.5));
    // The five lines fall at y = 70, 84, 98, 112 and 126.
    const int staffTop = 70, space = 14;
    for (int line = 0; line < 5; ++line)
        painter.drawLine(24, staffTop + line * space, kWidth - 24, staffTop + line * space);
    painter.setPen(QColor(255, 255, 255, 220));
    // The clef's reference line is the G line, the second from the bottom.
    // One em of the music font is two staff spaces.
    drawGlyph(painter, kTrebleClef, space * 2, QPointF(34, staffTop + 3 * space));
    // A rising scale of quarter notes, from the bottom line up.
    const double head = 884.0 / 1500 * 2 * space;
    for (int step = 0; step < 8; ++step) {
        // A step is half a staff space, or 7 pixels: step 0 is centred on the bottom line at 126
        // and step 7 at 77. The stem rises 3.5 spaces, or 49 pixels, above the centre.
        const double middle = staffTop + 4 * space - step * space / 2.0;
        const double x = 110 + step * 42;
        drawGlyph(painter, kFilledHead, space * 2, QPointF(x, middle + space / 2.0));
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.6));
        painter.drawLine(QPointF(x + head - 0.8, middle - 1), QPointF(x + head - 0.8, middle - 3.5 * space));
    }

    QFont title = painter.font();
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 150, kWidth, 56), Qt::AlignCenter, QStringLiteral("Ondrel Cantrix"));

    QFont small = painter.font();
    small.setPixelSize(14);
    // painter.font() is now the bold title font, so bold has to be switched off again.
    small.setBold(false);
    painter.setFont(small);
    CFileVersionInfo version;
    QString line = QStringLiteral("MIDI files to sheet music");
    // The version is left out when the module has no version information or its text is empty.
    if (version.CreateFromModule() && !version.GetFileVersionText().isEmpty())
        line += QStringLiteral("  \u2022  Version ") + version.GetFileVersionText();
    painter.drawText(QRect(0, 208, kWidth, 24), Qt::AlignCenter, line);
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(QRect(0, kHeight - 36, kWidth, 24), Qt::AlignCenter,
                     QStringLiteral("Press a key or click to continue"));
    painter.setPen(QColor(255, 255, 255, 60));
    // A one-pixel outline extends one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom edges would fall outside the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void CSplashWnd::keyPressEvent(QKeyEvent* event) {
    event->accept();
    close();
}

void CSplashWnd::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Other buttons are accepted too, but leave the window open.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) close();
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer) return QWidget::timerEvent(event);
    // Qt timers repeat, so this one is stopped before closing. Timers with another id go to the
    // base class above.
    killTimer(m_timer);
    m_timer = 0;
    close();
}

}  // namespace CX
