// Parts the start leaves for later (pictures of hidden bars, the takeover of
// a socket a killed copy left) must be whole once the user reaches them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstring>
#include <initializer_list>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PaletteIcons.h"
#include "app/shell/SingleInstance.h"

namespace CX::test {
namespace {

bool HasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

TEST(StartLeavesForLaterTest, PalettePicturesAreDrawnWhenAskedForAtEverySizeAndMode) {
    const QIcon icons[] = {CPaletteIcons::ButtonIcon(CommandId::PaletteAddNotes), CPaletteIcons::ButtonIcon(-1),
                           CPaletteIcons::TabIcon(0), CPaletteIcons::OptionIcon(-1, 3)};
    for (const QIcon& icon : icons) {
        ASSERT_FALSE(icon.isNull());
        // Never larger than drawn (the tabs' pictures are smaller), and fitted into a smaller box.
        const QSize natural = icon.actualSize(QSize(64, 64));
        EXPECT_LE(natural.width(), CPaletteIcons::kSize);
        EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
        for (qreal scale : {1.0, 2.0})
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                const QPixmap pm = icon.pixmap(natural, scale, mode);
                EXPECT_EQ(pm.size(), natural * scale);
                EXPECT_TRUE(HasInk(pm.toImage())) << scale << " " << mode;
            }
        // A copy drawn into by a painter shows the same picture.
        QImage painted(natural, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        QPainter p(&painted);
        QIcon(icon).paint(&p, QRect(QPoint(0, 0), natural));
        p.end();
        EXPECT_EQ(painted, icon.pixmap(natural).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(StartLeavesForLaterTest, TheHiddenToolbarHasItsPicturesOnceShown) {
    CCantrixMainFrame frame;
    CMainToolBar* bar = frame.MainToolBar();
    ASSERT_NE(bar, nullptr);
    bar->show();
    // Each plain button shows a picture, or its text where none was found.
    for (int id :
         std::initializer_list<int>{CommandId::ToolbarPlay, CommandId::ToolbarStop, CommandId::ToolbarRegionSelectMode,
                                    CMainToolBar::kMetronome, CommandId::ToolbarUndo, CommandId::ToolbarZoomIn}) {
        SCOPED_TRACE(id);
        QAction* action = bar->Action(id);
        ASSERT_NE(action, nullptr);
        QToolButton* button = bar->Button(id);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(!action->icon().isNull() || button->toolButtonStyle() == Qt::ToolButtonTextOnly);
    }
    EXPECT_FALSE(bar->Action(CMainToolBar::kMetronome)->icon().isNull());
    EXPECT_FALSE(bar->Action(CommandId::ToolbarRegionSelectMode)->icon().isNull());
}

// A socket file nobody listens on, as a killed copy leaves it.
void LeaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

TEST(StartLeavesForLaterTest, ASocketAKilledCopyLeftIsTakenOver) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cantrix.socket");
    ASSERT_NO_FATAL_FAILURE(LeaveDeadSocket(path));
    CSingleInstance first;
    ASSERT_TRUE(first.Listen(path));
    // A later copy finds the running one, not the dead socket.
    CSingleInstance second;
    EXPECT_FALSE(second.Listen(path));
    EXPECT_TRUE(first.IsListening());
}

}  // namespace
}  // namespace CX::test
