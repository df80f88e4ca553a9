/*
 * Shows the music font's symbols in a table for choosing one. A fixed table of category and code
 * pairs decides which symbols exist and their order; the model lays a category out row by row, and
 * the delegate paints each cell by its code. Init stores the settings and calls ShowCategory,
 * which resets the model and calls Relayout to fit the columns to the width; a resize calls
 * Relayout again. Clicks and moves of the current cell set m_selected, and only a click runs the
 * callback. Model positions count from 0, while GetSymbolAt and GetCellOfSymbol count from 1.
 */
#include "app/tools/SymbolGrid.h"

#include <QComboBox>
#include <QGlyphRun>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>

#include "scrivel/draw/MusicFont.h"

namespace CX {

namespace {

struct SSymbol {
    int category;
    int code;
};

const std::vector<SSymbol>& symbolTable() {
    // Built on first use and then shared. The order of the entries is the order in the grid, and
    // kSymbolCount must equal their number, 110 as listed here, because category 0 is counted by
    // that constant.
    static const std::vector<SSymbol> table = [] {
        std::vector<SSymbol> t;
        const auto add = [&](int category, std::initializer_list<int> codes) {
            for (int c : codes) t.push_back({category, c});
        };
        const auto range = [&](int category, int from, int to) {
            for (int c = from; c <= to; ++c) t.push_back({category, c});
        };
        add(1, {37, 38});
        add(2, {237, 238, 211, 212, 213, 214, 215, 216});
        add(3, {163, 164, 165, 166, 44, 167, 168, 169, 170, 171, 172, 174, 175, 176, 177, 178, 107, 108, 110, 111});
        add(4, {179, 180, 181, 182});
        range(5, 239, 254);
        range(5, 219, 228);
        add(6, {102, 109, 112, 115, 122});
        range(7, 76, 85);
        add(8, {96, 97, 98, 99, 100, 101, 206, 207, 208, 209, 210});
        add(9, {116, 117, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57});
        range(10, 58, 67);
        add(11, {113, 114});
        return t;
    }();
    return table;
}

constexpr const char* kCategoryNames[kSymbolCategoryCount] = {"All Symbols",
                                                              "Repeats",
                                                              "Rhythms and Tempo Unit",
                                                              "Accents and Articulations",
                                                              "Ornaments",
                                                              "Drum Symbols",
                                                              "Dynamic Marks",
                                                              "Accidentals",
                                                              "Clefs",
                                                              "Meters",
                                                              "Numbers",
                                                              "Pedal Mark"};

// Pixel size of the music font at a size in tenths of a point.
int pixelSize(int fontSize, int dpi) { return std::max(1, int(std::lround(fontSize / 10.0 * dpi / 72.0))); }

}  // namespace

const char* SymbolCategoryName(int category) {
    return category >= 0 && category < kSymbolCategoryCount ? kCategoryNames[category] : "";
}

int CountSymbolsInCategory(int category) {
    if (category == 0) return kSymbolCount;
    return int(std::count_if(symbolTable().begin(), symbolTable().end(),
                             [&](const SSymbol& s) { return s.category == category; }));
}

int SymbolOfCategory(int category, int n) {
    // n counts down over the matching entries: in category 2, n = 2 passes 237 and 238 and returns
    // 211. A position past the end gives -1.
    if (n < 0) return -1;
    for (const SSymbol& s : symbolTable())
        if (category == 0 || s.category == category)
            if (n-- == 0) return s.code;
    return -1;
}

// The reverse of SymbolOfCategory: the position counts only the category's entries, so 211 is at 2
// in category 2 but at 4 in category 0.
int FindSymbolIndex(int category, int code) {
    int i = 0;
    for (const SSymbol& s : symbolTable()) {
        if (category != 0 && s.category != category) continue;
        if (s.code == code) return i;
        ++i;
    }
    return -1;
}

// A code not in the table gives 0, which is the category of all symbols.
int GetSymbolCategory(int code) {
    for (const SSymbol& s : symbolTable())
        if (s.code == code) return s.category;
    return 0;
}

void FillSymbolCategoryCombo(QComboBox& combo) {
    combo.clear();
    for (int i = 0; i < kSymbolCategoryCount; ++i) combo.addItem(QString::fromLatin1(kCategoryNames[i]), i);
    combo.setCurrentIndex(0);
}

// ---- glyphs ----

QSize SymbolGlyphCell(int fontSize, int dpi) {
    std::shared_ptr<const KE::CMusicFont> font = KE::CMusicFont::Get();
    const QRawFont raw = font->Load(pixelSize(fontSize, dpi));
    const QRectF box = raw.boundingRect(font->GlyphIndex(97));
    // The cell of a glyph runs from the font's ascent to its descent.
    const int height = int(std::ceil(raw.ascent() + raw.descent()));
    return QSize(std::max(1, int(std::ceil(box.width()))), std::max(1, height));
}

void DrawSymbolGlyph(QPainter& painter, const QRect& rect, int code, int fontSize, int dpi) {
    // The cast to BYTE would wrap larger codes, turning 353 into 97, so they are turned away
    // first.
    if (code < 0 || code > 255) return;
    std::shared_ptr<const KE::CMusicFont> font = KE::CMusicFont::Get();
    const quint32 glyph = font->GlyphIndex(BYTE(code));
    if (glyph == 0) return;
    const QRawFont raw = font->Load(pixelSize(fontSize, dpi));
    const QRectF box = raw.boundingRect(glyph);
    // The glyph's ink centred both ways.
    const QPointF origin(rect.center().x() + 0.5 - box.center().x(), rect.center().y() + 0.5 - box.center().y());
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    painter.save();
    painter.setPen(Qt::black);
    painter.drawGlyphRun(origin, run);
    painter.restore();
}

// ---- model ----

void CSymbolGridModel::Reset(int category, int columns) {
    beginResetModel();
    m_category = category;
    m_columns = std::max(1, columns);
    const int count = CountSymbolsInCategory(category);
    // Rounds up so that a partly filled last row counts: 20 symbols in 6 columns make (20 + 5) / 6
    // = 4 rows. m_columns is at least 1, which keeps the division valid.
    m_rows = (count + m_columns - 1) / m_columns;
    endResetModel();
}

// Cells are numbered row by row from 0; with 20 symbols in 6 columns, row 3, column 2 is position
// 20, past the last symbol, and counts as empty.
int CSymbolGridModel::SymbolAt(int row, int column) const {
    const int code = SymbolOfCategory(m_category, row * m_columns + column);
    return code < 0 ? kEmptySymbolCell : code;
}

QVariant CSymbolGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int code = SymbolAt(index.row(), index.column());
    if (role == Qt::UserRole) return code;
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return code == kEmptySymbolCell ? QString() : QString::number(code);
    return {};
}

Qt::ItemFlags CSymbolGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- grid ----

CSymbolGridCtl::CSymbolGridCtl(QWidget* parent) : QTableView(parent) {
    setModel(&m_model);
    setItemDelegate(new CSymbolGridDelegate(*this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Qt's own selection is off; the delegate paints the highlight itself by comparing codes.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
}

void CSymbolGridCtl::Init(int category, int code, int fontSize, bool highlight, std::function<void(int)> clicked,
                          QComboBox* combo) {
    m_fontSize = fontSize;
    m_highlight = highlight;
    m_clicked = std::move(clicked);
    m_combo = combo;
    // All settings are in place before ShowCategory, since Relayout reads the font size and the
    // highlight flag.
    m_selected = code;
    ShowCategory(category, combo, code);
}

void CSymbolGridCtl::ShowCategory(int category, QComboBox* combo, int code) {
    // kCategoryOfCode is replaced by the category that holds the code, or by 0 if the code is
    // unknown.
    if (category == kCategoryOfCode) category = GetSymbolCategory(code);
    if (combo) {
        const int item = combo->findData(category);
        if (item >= 0) combo->setCurrentIndex(item);
    }
    m_model.Reset(category, 1);
    Relayout(code);
}

void CSymbolGridCtl::Relayout(int code) {
    const QSize glyph = SymbolGlyphCell(m_fontSize, logicalDpiY());
    m_cell = QSize(glyph.width() + 2 * 10, glyph.height() + 2 * 10);
    // Never fewer than one column, whatever the width.
    const int columns = std::max(1, viewport()->width() / m_cell.width() - 1);
    const int category = m_model.Category();
    // The width leaves one column unused: 400 pixels with cells of 45 hold 8, giving 7. The model
    // is reset only when that number changes.
    if (columns != m_model.Columns()) m_model.Reset(category, columns);
    for (int c = 0; c < m_model.columnCount(); ++c) setColumnWidth(c, m_cell.width());
    for (int r = 0; r < m_model.rowCount(); ++r) setRowHeight(r, m_cell.height());
    if (m_highlight) {
        int row = 1, column = 1;
        GetCellOfSymbol(code, row, column);
        const QModelIndex index = m_model.index(row - 1, column - 1);
        if (index.isValid()) {
            // setCurrentIndex reaches currentChanged, which overwrites m_selected with the cell's
            // code; without the restore, showing a category that lacks the code would choose its
            // first symbol.
            const int keep = m_selected;
            setCurrentIndex(index);
            // Showing a category chooses nothing by itself.
            m_selected = keep;
        }
    }
    viewport()->update();
}

void CSymbolGridCtl::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    Relayout(m_selected);
}

int CSymbolGridCtl::GetSymbolAt(int row, int column) const {
    // The column limit matters because cells run on by rows: with 6 columns, column 7 of row 1
    // would otherwise read the first symbol of row 2. Rows past the end come back empty from
    // SymbolAt.
    if (row < 1 || column < 1 || column > m_model.Columns()) return kEmptySymbolCell;
    return m_model.SymbolAt(row - 1, column - 1);
}

void CSymbolGridCtl::GetCellOfSymbol(int code, int& row, int& column) const {
    const int i = FindSymbolIndex(m_model.Category(), code);
    if (i < 0) {
        row = column = 1;
        return;
    }
    // Position 13 with 6 columns gives row 13 / 6 + 1 = 3 and column 13 % 6 + 1 = 2.
    row = i / m_model.Columns() + 1;
    column = i % m_model.Columns() + 1;
}

void CSymbolGridCtl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    // Keyboard moves choose a symbol here without running m_clicked.
    m_selected = GetSymbolAt(current.row() + 1, current.column() + 1);
    viewport()->update();
}

void CSymbolGridCtl::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) return QTableView::mouseReleaseEvent(event);
    m_selected = GetSymbolAt(index.row() + 1, index.column() + 1);
    if (m_highlight) setCurrentIndex(index);
    viewport()->update();
    // The callback is optional and comes last, when m_selected already holds the new code.
    if (m_selected != 0 && m_clicked) m_clicked(m_selected);
    event->accept();
}

void CSymbolGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int code = index.data(Qt::UserRole).toInt();
    // The yellow goes down first so that the glyph lies on top of it.
    if (m_grid.Highlight() && code == m_grid.SelectedCode()) painter->fillRect(option.rect, QColor(255, 255, 0));
    if (code != kEmptySymbolCell) DrawSymbolGlyph(*painter, option.rect, code, m_grid.FontSize(), m_grid.logicalDpiY());
}

}  // namespace CX
