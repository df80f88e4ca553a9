// The start page's pictures: every one the page names is there, and none is
// looked up in the desktop's icon theme (that lookup reads the theme's whole
// index and was the largest cost of the start before the window showed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include "app/shell/FrontPanelView.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// An icon theme whose every picture is plain red, made current while it lives.
class RedIconTheme {
public:
    RedIconTheme() : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName()) {
        const QString dir = m_root.filePath(QStringLiteral("red/32x32/any"));
        QDir().mkpath(dir);
        QFile index(m_root.filePath(QStringLiteral("red/index.theme")));
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=red\nDirectories=32x32/any\n\n[32x32/any]\nSize=32\nType=Fixed\n");
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        // The names the style asks the theme for the page's kinds of picture.
        for (const char* name : {"help-contents", "dialog-information", "network-workgroup", "media-playback-start",
                                 "text-x-generic", "go-down", "document-open"})
            red.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        QIcon::setThemeSearchPaths({m_root.path()});
        QIcon::setThemeName(QStringLiteral("red"));
    }
    ~RedIconTheme() {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }

private:
    QTemporaryDir m_root;
    QStringList m_paths;
    QString m_name;
};

bool IsRed(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return argb.pixelColor(argb.width() / 2, argb.height() / 2) == QColor(Qt::red);
}

TEST(StartPageImages, EveryNamedPictureIsThereAndNoneComesFromTheIconTheme) {
    SettingsFiles files;
    SettingsRun run{files};
    run.settings.SetDisplayFirstTip(true);
    RedIconTheme theme;
    // A style of its own, so that the page makes its pictures anew under the red theme.
    QApplication::setStyle(QStyleFactory::create(QApplication::style()->name()));

    CFrontPanelView view(&run.settings);
    const QString page = CFrontPanelView::FillPlaceholders(CFrontPanelView::PageTemplate(), {}, true, 0);
    QStringList names;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("src='RES:(\\w+)'")).globalMatch(page))
        if (!names.contains(m.captured(1))) names << m.captured(1);
    ASSERT_GE(names.size(), 7) << page.toStdString();
    for (const QString& name : names) {
        const QImage image = view.Browser()
                                 ->document()
                                 ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("RES:") + name))
                                 .value<QImage>();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GE(image.width(), 16) << name.toStdString();
        EXPECT_FALSE(IsRed(image)) << name.toStdString() << " came from the icon theme";
    }
}

}  // namespace
}  // namespace CX
