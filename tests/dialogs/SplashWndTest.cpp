/*
 * Exercises the splash window: its look and position, the ways it can be closed, and its
 * independence from other splash windows. Each test creates it through the static Create function
 * and holds it in a QPointer, since the window deletes itself after closing and the pointer then
 * turns null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "app/dialogs/SplashWnd.h"

namespace CX {
namespace {

// Runs the event loop until the window is deleted, and returns false if that does not happen
// before the wait times out.
bool splashGone(const QPointer<CSplashWnd>& splash) {
    return QTest::qWaitFor([&] { return splash.isNull(); });
}

TEST(SplashWnd, FramelessOnTopAndCentred) {
    QPointer<CSplashWnd> splash = CSplashWnd::Create(0);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_EQ(splash->size(), CSplashWnd::Picture().size());
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/splash.png");
    EXPECT_TRUE(splash->grab().save(path));
    splash->close();
    EXPECT_TRUE(splashGone(splash));
}

// A key, either button or the timer closes it; the window deletes itself.
TEST(SplashWnd, ClosesOnKeyClickOrTimer) {
    for (int way = 0; way < 4; ++way) {
        // Only the last round passes a nonzero time, so in the first three the window can close
        // only through the key or button sent to it.
        QPointer<CSplashWnd> splash = CSplashWnd::Create(way == 3 ? 1 : 0);
        ASSERT_TRUE(splash);
        if (way == 0) QTest::keyClick(splash.data(), Qt::Key_Space);
        if (way == 1) QTest::mouseClick(splash.data(), Qt::LeftButton);
        if (way == 2) QTest::mouseClick(splash.data(), Qt::RightButton);
        EXPECT_TRUE(splashGone(splash)) << way;
    }
}

// Holding the pointer, it closes on a click in another window too.
TEST(SplashWnd, ClickElsewhereClosesIt) {
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QPointer<CSplashWnd> splash = CSplashWnd::Create(0);
    // The splash must hold the mouse grab first, because that is how it learns of a click aimed at
    // the other window.
    EXPECT_EQ(QWidget::mouseGrabber(), splash.data());
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(splashGone(splash));
    // The grab has to be released with the window, or later clicks would have no proper receiver.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(SplashWnd, EachCreateMakesItsOwnWindow) {
    QPointer<CSplashWnd> first = CSplashWnd::Create(0);
    QPointer<CSplashWnd> second = CSplashWnd::Create(0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    // The windows are closed in the reverse order of their creation, and both must still delete
    // themselves.
    second->close();
    first->close();
    EXPECT_TRUE(splashGone(first) && splashGone(second));
}

}  // namespace
}  // namespace CX
