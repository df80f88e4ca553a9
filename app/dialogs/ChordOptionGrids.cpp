/*
 * Shows chord member weights and progression rules in two editable tables and reads them back.
 * Fill turns values into cell texts and Read parses those texts, so in between the user's edits
 * exist only as text. The member grid has a fixed shape, while the rule grid can gain, lose and
 * swap rows. Both work out their column widths again on a resize.
 */
#include "app/dialogs/ChordOptionGrids.h"

#include <QHeaderView>
#include <QLocale>
#include <QResizeEvent>

#include <cstdio>
#include <cstdlib>

namespace CX {

namespace {

QString FormatNumber(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

// "." is the decimal point whatever the locale, as in the stored profile.
float ReadNumber(const QTableWidgetItem* item) { return item ? QLocale::c().toFloat(item->text().trimmed()) : 0.0f; }

// A row made by AddRow has no items until something is entered, so a missing item reads as empty
// text, just as ReadNumber gives 0 for it.
QString CellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// The headers follow the index order of the weights, members down and types across; moving one
// without the other would mislabel the values.
CChordMemberGrid::CChordMemberGrid(QWidget* parent) : QTableWidget(12, 5, parent) {
    setHorizontalHeaderLabels({QStringLiteral("Major"), QStringLiteral("Minor"), QStringLiteral("Dim"),
                               QStringLiteral("Aug"), QStringLiteral("Sus4")});
    setVerticalHeaderLabels({QStringLiteral("None"), QStringLiteral("Root"), QStringLiteral("3rd"),
                             QStringLiteral("Sus4"), QStringLiteral("b5"), QStringLiteral("5th"), QStringLiteral("7th"),
                             QStringLiteral("Maj7"), QStringLiteral("9th"), QStringLiteral("b9"), QStringLiteral("#9"),
                             QStringLiteral("13")});
}

void CChordMemberGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    // The row header and the five columns get a sixth each of nine tenths of the width: 600 pixels
    // give 90 apiece.
    const int share = width() * 9 / 10 / 6;
    verticalHeader()->setFixedWidth(share);
    for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, share);
}

// The weights are indexed by type first, the grid by member first, so the indices swap:
// weights[1][2] shows in row 2, column 1, the 3rd of a minor chord.
void CChordMemberGrid::Fill(const KE::CChordAnalysisOptions::MemberWeights& weights) {
    for (int member = 0; member < 12; ++member)
        for (int type = 0; type < 5; ++type)
            setItem(member, type, new QTableWidgetItem(FormatNumber("%.7g", weights[size_t(type)][size_t(member)])));
}

// Text that does not parse as a number comes back as 0.
void CChordMemberGrid::Read(KE::CChordAnalysisOptions::MemberWeights& weights) const {
    for (int member = 0; member < 12; ++member)
        for (int type = 0; type < 5; ++type) weights[size_t(type)][size_t(member)] = ReadNumber(item(member, type));
}

CChordProgressionGrid::CChordProgressionGrid(QWidget* parent) : QTableWidget(0, 3, parent) {
    setHorizontalHeaderLabels({QStringLiteral("From Chord"), QStringLiteral("To Chord"), QStringLiteral("Weight")});
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void CChordProgressionGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    const int total = width() * 9 / 10;
    // The widths are shared 20 : 60 : 60 : 30 out of 170. A grid 1000 wide has a total of 900,
    // giving 105, 317, 317 and 158.
    verticalHeader()->setFixedWidth(total * 20 / 170);
    setColumnWidth(0, total * 60 / 170);
    setColumnWidth(1, total * 60 / 170);
    setColumnWidth(2, total * 30 / 170);
}

void CChordProgressionGrid::Fill(const std::vector<KE::ChordProgressionRule>& rules) {
    // The rows must exist before setItem can fill them; rows beyond the new rules are dropped.
    setRowCount(int(rules.size()));
    for (int r = 0; r < int(rules.size()); ++r) {
        const KE::ChordProgressionRule& rule = rules[size_t(r)];
        setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rule.from)));
        setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rule.to)));
        setItem(r, 2, new QTableWidgetItem(FormatNumber("%.2f", rule.weight)));
    }
}

// Replaces the caller's list with one rule per row, blank rows included.
void CChordProgressionGrid::Read(std::vector<KE::ChordProgressionRule>& rules) const {
    rules.clear();
    for (int r = 0; r < rowCount(); ++r)
        rules.push_back(
            {CellText(*this, r, 0).toStdString(), CellText(*this, r, 1).toStdString(), ReadNumber(item(r, 2))});
}

void CChordProgressionGrid::AddRow() {
    const int current = currentRow();
    // With three rows and row 2 current, the new row is appended as 3; with row 1 current it goes
    // in at 1 and pushes the old one down.
    const int row = current < 0 || current == rowCount() - 1 ? rowCount() : current;
    insertRow(row);
    setCurrentCell(row, 0);
}

void CChordProgressionGrid::RemoveRow() {
    const int current = currentRow();
    if (current < 0) return;
    // Settled before removeRow changes the count. Of three rows, removing 2 makes 1 current, while
    // removing 0 keeps 0 current, now the row that moved up.
    const bool last = current == rowCount() - 1;
    removeRow(current);
    if (rowCount() > 0) setCurrentCell(last ? current - 1 : current, 0);
}

void CChordProgressionGrid::MoveRow(int row, bool up) {
    const int other = up ? row - 1 : row + 1;
    if (row < 0 || row >= rowCount() || other < 0 || other >= rowCount()) return;
    for (int c = 0; c < columnCount(); ++c) {
        // Both items are taken out before either is put back, because setItem deletes the item it
        // replaces and an item can belong to only one cell.
        QTableWidgetItem* a = takeItem(row, c);
        QTableWidgetItem* b = takeItem(other, c);
        setItem(row, c, b);
        setItem(other, c, a);
    }
}

}  // namespace CX
