#pragma once
// The music font's symbols sorted into categories, and the grid that shows
// one category's glyphs to choose from (the symbol dialog's and the mixed
// text dialog's). The grid is a table view over the symbol table; a click or
// the arrow keys choose a symbol, and the chosen cell is filled yellow.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QComboBox;

namespace CX {

// The categories of the combo, "All Symbols" (0) to "Pedal Mark" (11); 12
// stands for the category of a given code.
constexpr int kSymbolCategoryCount = 12;
constexpr int kCategoryOfCode = 12;
constexpr int kSymbolCount = 110;
// What an empty cell after the last symbol gives.
constexpr int kEmptySymbolCell = 32;

const char* SymbolCategoryName(int category);
// How many symbols the category holds (0: all 110).
int CountSymbolsInCategory(int category);
// The n-th symbol of the category in table order; -1 past the end.
int SymbolOfCategory(int category, int n);
// The code's index among the category's symbols; -1 when absent.
int FindSymbolIndex(int category, int code);
// The category of the first entry with the code; 0 when absent.
int GetSymbolCategory(int code);
// The twelve names, each with its id as item data; the first selected.
void FillSymbolCategoryCombo(QComboBox& combo);

class CSymbolGridModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reset(int category, int columns);
    int Category() const { return m_category; }
    int Columns() const { return m_columns; }
    // The code in the cell (rows and columns from 0); 32 for an empty cell.
    int SymbolAt(int row, int column) const;

private:
    int m_category = 0;
    int m_columns = 1;
    int m_rows = 0;
};

class CSymbolGridCtl : public QTableView {
public:
    explicit CSymbolGridCtl(QWidget* parent = nullptr);

    // Font size in tenths of a point; highlight: the chosen cell is filled
    // and the current cell follows the choice; clicked: told each code a
    // click chooses; combo: shows the category.
    void Init(int category, int code, int fontSize, bool highlight, std::function<void(int)> clicked, QComboBox* combo);
    // Shows the category (12: the code's own), selecting it in the combo.
    void ShowCategory(int category, QComboBox* combo, int code);
    // Rows and columns from 1, as the dialogs count them.
    int GetSymbolAt(int row, int column) const;
    void GetCellOfSymbol(int code, int& row, int& column) const;
    int SelectedCode() const { return m_selected; }
    int Columns() const { return m_model.Columns(); }
    int Category() const { return m_model.Category(); }
    int FontSize() const { return m_fontSize; }
    bool Highlight() const { return m_highlight; }
    QSize CellSize() const { return m_cell; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Relayout(int code);

    CSymbolGridModel m_model;
    int m_fontSize = 120;
    bool m_highlight = true;
    int m_selected = 37;
    QSize m_cell{40, 40};
    std::function<void(int)> m_clicked;
    QComboBox* m_combo = nullptr;
};

// Draws one cell: the glyph centred, on yellow when it is the chosen one.
class CSymbolGridDelegate : public QStyledItemDelegate {
public:
    explicit CSymbolGridDelegate(CSymbolGridCtl& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CSymbolGridCtl& m_grid;
};

// The music font's glyph of a code at a font size (tenths of a point) for a
// device of the given vertical resolution, drawn centred in the rectangle.
void DrawSymbolGlyph(QPainter& painter, const QRect& rect, int code, int fontSize, int dpi);
// The size of glyph 97's cell at that size, in device pixels.
QSize SymbolGlyphCell(int fontSize, int dpi);

}  // namespace CX
