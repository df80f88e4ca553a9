// The symbol dialog and its grid offscreen: the category it opens on, where
// a code's cell is, empty cells, arrow keys and a grid too narrow for a row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include "app/dialogs/SymbolDlg.h"
#include "app/tools/SymbolGrid.h"

namespace CX {
namespace {

// The centre of a grid cell (rows and columns from 1), on the viewport.
QPoint SymbolCellCentre(CSymbolGridCtl& grid, int row, int column) {
    // The model counts from 0, so cell (1, 3) is index (0, 2). visualRect gives viewport
    // coordinates, which is why the clicks go to viewport() and not to the grid.
    return grid.visualRect(grid.model()->index(row - 1, column - 1)).center();
}

TEST(SymbolDlg, TheTableHoldsItsCategoriesInOrder) {
    EXPECT_EQ(CountSymbolsInCategory(0), 110);
    int sum = 0;
    // Category 0 stands for the whole table, so the sum starts at 1 and must come to the same 110.
    for (int c = 1; c < kSymbolCategoryCount; ++c) sum += CountSymbolsInCategory(c);
    EXPECT_EQ(sum, 110);
    EXPECT_EQ(CountSymbolsInCategory(5), 26);
    // A code's index depends on the category asked: 44 is fifth in category 3 but fifteenth in the
    // whole table. A category that lacks the code gives -1, and GetSymbolCategory gives 0 for a
    // code the table lacks.
    EXPECT_EQ(FindSymbolIndex(3, 44), 4);
    EXPECT_EQ(FindSymbolIndex(0, 44), 14);
    EXPECT_EQ(FindSymbolIndex(5, 219), 16);
    EXPECT_EQ(FindSymbolIndex(3, 37), -1);
    EXPECT_EQ(GetSymbolCategory(113), 11);
    EXPECT_EQ(GetSymbolCategory(1), 0);
    EXPECT_STREQ(SymbolCategoryName(2), "Rhythms and Tempo Unit");
}

TEST(SymbolDlg, AddModeOpensOnAllSymbolsWithTheCodeChosen) {
    // With true the dialog opens on the whole table, where 37 is the first cell. The list has
    // twelve entries: all symbols and the eleven categories.
    CSymbolDlg dialog(37, true);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Select Symbol");
    EXPECT_EQ(dialog.Categories()->currentText(), "All Symbols");
    EXPECT_EQ(dialog.Categories()->count(), 12);
    EXPECT_EQ(dialog.Grid()->currentIndex(), dialog.Grid()->model()->index(0, 0));
    EXPECT_EQ(dialog.GetSymbol(), 37);
    dialog.grab().save(QCoreApplication::applicationDirPath() + "/symbol-dialog.png");
}

TEST(SymbolDlg, ASymbolsOwnCategoryShowsItHighlightedInItsCell) {
    CSymbolDlg dialog(44, false);
    dialog.show();
    QCoreApplication::processEvents();
    CSymbolGridCtl& grid = *dialog.Grid();
    // With fewer than five columns the fifth symbol would wrap to the next row, and the cell
    // checked below would be wrong.
    ASSERT_GE(grid.Columns(), 5);
    EXPECT_EQ(dialog.Categories()->currentText(), "Accents and Articulations");
    int row = 0, column = 0;
    grid.GetCellOfSymbol(44, row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 4));
    EXPECT_EQ(dialog.GetSymbol(), 44);
    dialog.grab().save(QCoreApplication::applicationDirPath() + "/symbol-dialog-accents.png");

    // A code the table lacks opens on all symbols with the first cell current.
    CSymbolDlg unknown(1, false);
    unknown.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(unknown.Categories()->currentText(), "All Symbols");
    EXPECT_EQ(unknown.Grid()->currentIndex(), unknown.Grid()->model()->index(0, 0));
}

TEST(SymbolDlg, ClicksArrowsAndEmptyCellsChooseTheCode) {
    CSymbolDlg dialog(37, true);
    dialog.show();
    QCoreApplication::processEvents();
    // "Pedal Mark" holds two symbols: the row's other cells are empty.
    dialog.Categories()->setCurrentIndex(dialog.Categories()->findData(11));
    CSymbolGridCtl& grid = *dialog.Grid();
    ASSERT_GE(grid.Columns(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, SymbolCellCentre(grid, 1, 2));
    EXPECT_EQ(dialog.GetSymbol(), 114);
    // An empty cell can be clicked and gives 32, the code of a space.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, SymbolCellCentre(grid, 1, 3));
    EXPECT_EQ(dialog.GetSymbol(), 32);
    EXPECT_EQ(grid.GetSymbolAt(1, 3), 32);

    // The arrow keys move the chosen cell.
    dialog.Categories()->setCurrentIndex(dialog.Categories()->findData(7));
    // The click sets the cell the keys start from: 76, then 77 and 78 to the right. Accepting
    // keeps the last one.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, SymbolCellCentre(grid, 1, 1));
    EXPECT_EQ(dialog.GetSymbol(), 76);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(dialog.GetSymbol(), 77);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(dialog.GetSymbol(), 78);
    dialog.accept();
    EXPECT_EQ(dialog.GetSymbol(), 78);
}

TEST(SymbolDlg, AGridNarrowerThanTwoCellsKeepsOneColumn) {
    CSymbolGridCtl grid;
    grid.resize(30, 200);
    // A width of 30 still leaves one column, so the 110 symbols take 110 rows and the second
    // symbol, 38, is in row 2.
    grid.Init(0, 37, 120, true, nullptr, nullptr);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.Columns(), 1);
    EXPECT_EQ(grid.model()->rowCount(), 110);
    EXPECT_EQ(grid.GetSymbolAt(2, 1), 38);
}

TEST(SymbolDlg, TheOwnerHearsOfEachClickedCode) {
    CSymbolGridCtl grid;
    grid.resize(600, 200);
    std::vector<int> heard;
    // Opening on 116 must not be reported to the owner. The one code heard is that of the clicked
    // third cell.
    grid.Init(
        9, 116, 120, false, [&](int code) { heard.push_back(code); }, nullptr);
    grid.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, SymbolCellCentre(grid, 1, 3));
    EXPECT_EQ(heard, std::vector<int>{48});
}

}  // namespace
}  // namespace CX
