/*
 * Checks the colour theme dialog, the conversion of stored colours, and how the main frame paints
 * with them. The dialog reports through two callbacks, one for live previews and one for storing,
 * and the fixture records both so that tests can tell a preview from a decision. The frame tests
 * install a theme from two packed colours and follow it through listeners, palettes and the pixels
 * of a grabbed window. Two of the steps also write pictures to a folder below the working
 * directory.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ColorTheme.h"
#include "app/shell/ColorThemeDlg.h"
#include "app/shell/CustomStatusBar.h"

namespace CX::test {
namespace {

const QColor kMeadowBackground(173, 217, 172);
const QColor kMeadowButton(226, 245, 225);

// The callbacks capture the fixture, so a dialog made here must not outlive it. Pairs hold the
// background first and the button colour second.
struct ThemeTest : ::testing::Test {
    std::unique_ptr<CColorThemeDlg> Dialog(const QColor& bg, const QColor& button) {
        return std::make_unique<CColorThemeDlg>(
            bg, button,
            [this](const QColor& b, const QColor& c) {
                applied.push_back({b, c});
            },
            [this](const QColor& b, const QColor& c) {
                stored.push_back({b, c});
            });
    }
    // Reads the preset name from the combo box, which shows what the dialog itself has matched to
    // the two colours.
    QString Selected(CColorThemeDlg& dlg) { return dlg.PresetCombo()->currentText(); }

    std::vector<std::pair<QColor, QColor>> applied;
    std::vector<std::pair<QColor, QColor>> stored;
};

TEST_F(ThemeTest, PresetColoursSelectThePresetAndAnyChangeGivesCustom) {
    auto dlg = Dialog(kMeadowBackground, kMeadowButton);
    EXPECT_EQ(QStringLiteral("Meadow Green"), Selected(*dlg));
    // Index 1 is the button colour and 0 the background. Blue is 226 instead of 225 here: one unit
    // off is enough to leave the preset, and setting the exact value back finds it again.
    dlg->OnColorChanged(1, QColor(226, 245, 226));
    EXPECT_EQ(QStringLiteral("Custom Color"), Selected(*dlg));
    // A size of one also proves that building the dialog previews nothing by itself.
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(kMeadowBackground, applied[0].first);  // a live preview with the other colour kept
    dlg->OnColorChanged(1, kMeadowButton);
    EXPECT_EQ(QStringLiteral("Meadow Green"), Selected(*dlg));
    dlg->OnColorChanged(0, QColor(1, 2, 3));
    EXPECT_EQ(QStringLiteral("Custom Color"), Selected(*dlg));

    // Both colours must match for a preset; the right button colour alone does not do. The
    // temporary dialog lives until the end of the statement, long enough to be read.
    EXPECT_EQ(QStringLiteral("Custom Color"), Selected(*Dialog(QColor(1, 1, 1), kMeadowButton)));
}

TEST_F(ThemeTest, ChoosingAPresetPreviewsItAndCustomKeepsTheColours) {
    auto dlg = Dialog(kMeadowBackground, kMeadowButton);
    dlg->OnPresetChosen(9);
    EXPECT_EQ(QStringLiteral("Steel Gray"), Selected(*dlg));
    ASSERT_EQ(1u, applied.size());
    EXPECT_EQ(QColor(193, 195, 195), applied[0].first);
    EXPECT_EQ(QColor(245, 248, 248), applied[0].second);
    // Entry 0 is "Custom Color" and has no colours of its own. Choosing it changes nothing, so the
    // selection returns to the preset that the colours still match.
    dlg->OnPresetChosen(0);
    EXPECT_EQ(QColor(193, 195, 195), dlg->Background());
    EXPECT_EQ(QStringLiteral("Steel Gray"), Selected(*dlg));
}

TEST_F(ThemeTest, CancelRestoresWithoutStoringAndOkAlwaysStores) {
    auto dlg = Dialog(kMeadowBackground, kMeadowButton);
    dlg->OnPresetChosen(2);
    dlg->OnColorChanged(0, QColor(10, 20, 30));
    // Rejecting applies the opening colours once more to undo the previews. The last record is
    // read because the two changes above have left theirs before it.
    dlg->reject();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(kMeadowBackground, applied.back().first);
    EXPECT_EQ(kMeadowButton, applied.back().second);

    auto unchanged = Dialog(kMeadowBackground, kMeadowButton);
    unchanged->accept();
    // Accepting stores even when nothing was changed. The count of one also covers the rejected
    // dialog above, which added nothing.
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(kMeadowBackground, stored[0].first);
}

TEST_F(ThemeTest, StoredColoursTurnIntoTheWindowsPalette) {
    // A COLORREF keeps red in the lowest byte: 15322508 is 233 * 65536 + 205 * 256 + 140, so red
    // is 140, green 205 and blue 233. Reading it as 0xRRGGBB would swap red and blue.
    EXPECT_EQ(QColor(140, 205, 233), CColorTheme::FromColorRef(15322508));
    EXPECT_EQ(QColor(192, 219, 251), CColorTheme::FromColorRef(16505792));
    EXPECT_EQ(16505792u, CColorTheme::ToColorRef(QColor(192, 219, 251)));

    CCantrixMainFrame frame;
    QColor told;
    // The listener is added before the theme is installed, since it is the installing that tells
    // it the colour.
    frame.AddThemeListener([&](const QColor& bg) { told = bg; });
    frame.InstallColorTheme(CColorTheme::ToColorRef(kMeadowBackground), CColorTheme::ToColorRef(kMeadowButton));
    EXPECT_EQ(kMeadowBackground, told);
    EXPECT_EQ(kMeadowBackground, frame.palette().color(QPalette::Window));
    EXPECT_EQ(kMeadowButton, frame.palette().color(QPalette::Button));
    // The status bar's message flash fades into the background colour.
    CCustomStatusBar* status = frame.GetStatusBar();
    EXPECT_EQ(kMeadowBackground, status->palette().color(QPalette::Window));

    frame.resize(700, 300);
    frame.ShowBarsForView(EViewKind::Score);
    frame.show();
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("shell_shots"));
    // The pictures are for looking at; the test asks just that they could be saved.
    QDir().mkpath(dir);
    EXPECT_TRUE(frame.grab().save(dir + QStringLiteral("/theme_meadow_green.png")));
    auto dlg = Dialog(kMeadowBackground, kMeadowButton);
    dlg->show();
    EXPECT_TRUE(dlg->grab().save(dir + QStringLiteral("/theme_dialog.png")));
}

TEST_F(ThemeTest, BarsAndTheirButtonsAreDrawnInTheThemesColours) {
    CCantrixMainFrame frame;
    frame.InstallColorTheme(CColorTheme::ToColorRef(kMeadowBackground), CColorTheme::ToColorRef(kMeadowButton));
    frame.resize(900, 300);
    frame.ShowBarsForView(EViewKind::Score);
    frame.show();
    // Until the layouts have run, the buttons have no final places, and the pixels read below
    // would belong to something else.
    QCoreApplication::processEvents();  // the bars' layouts
    QToolButton* checked = nullptr;
    QToolButton* plain = nullptr;
    // Takes the first checked and the first idle button that sit directly on a toolbar. Names
    // starting with "qt_" belong to buttons Qt adds itself, such as the one for overflowing items.
    for (QToolButton* b : frame.findChildren<QToolButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || !qobject_cast<QToolBar*>(b->parentWidget()) ||
            b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (b->isChecked() && !checked) checked = b;
        if (!b->isChecked() && !b->isDown() && !plain) plain = b;
    }
    ASSERT_TRUE(checked && plain);
    // One grab serves all the comparisons, so they see the same painting. Points are mapped from a
    // widget to the frame and used directly as image pixels.
    const QImage bar = frame.grab().toImage();
    const auto at = [&](QWidget* w, QPoint p) { return bar.pixelColor(w->mapTo(&frame, p)); };
    // A bar is the background colour at its top and darker further down.
    QToolBar* holder = qobject_cast<QToolBar*>(plain->parentWidget());
    EXPECT_EQ(kMeadowBackground, at(holder, QPoint(holder->width() - 2, 0)));
    // Lightness is compared rather than an exact colour, so the test holds the direction of the
    // shading and not its formula.
    EXPECT_LT(at(holder, QPoint(holder->width() - 2, holder->height() - 3)).lightness(), kMeadowBackground.lightness());
    // A checked button is filled with the darker button colour; an idle one shows the bar through.
    const QPoint inside(3, checked->height() / 2);
    EXPECT_EQ(kMeadowButton.darker(120).rgb(), at(checked, inside).rgb());
    // The bar's shade changes with height, so the button's pixel is compared with the bar just
    // right of the button in the same row.
    EXPECT_EQ(at(holder, QPoint(plain->x() + plain->width(), plain->y() + inside.y())), at(plain, inside));
    // The size the bars were laid out for: the icon, its frame, padding and air.
    EXPECT_EQ(plain->iconSize() + QSize(9, 9), plain->sizeHint());
}

}  // namespace
}  // namespace CX::test
