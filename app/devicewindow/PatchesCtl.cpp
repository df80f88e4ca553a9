/*
 * Lays 128 patches out column by column and maps between patch numbers and cells with the row
 * count m_rows. The first Fill() fixes that count from the widget's height and creates the items;
 * later calls only change their text and flags. Edits stay in the items until SaveToBank()
 * compares them with the bank's programs. Mouse and keyboard moves both end in the current-cell
 * handler, which settles on a name cell and reports a patch once through onCurrentPatchChanged.
 */
#include "app/devicewindow/PatchesCtl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiProgram.h"

namespace CX {

CPatchesCtl::CPatchesCtl(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("PatchesCtl"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // One line per patch: as many rows fit as the font allows.
    setWordWrap(false);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row < 0 || column < 0) return;
        const int patch = PatchAt(row, column, m_rows);
        if (patch < 0) return;
        // The current cell is always a name: a number cell hands over to its name.
        if (column % 2 == 0) {
            // This call re-enters the handler with the name column, and that inner run does the
            // reporting.
            setCurrentCell(row, column + 1);
            return;
        }
        // Landing on the patch already reported, for instance by clicking its number cell, stays
        // silent.
        if (patch == m_lastPatch) return;
        m_lastPatch = patch;
        if (onCurrentPatchChanged && patch <= kPatchCount) onCurrentPatchChanged(patch);
    });
}

// Halving the column gives a number cell and its name the same patch: with 16 rows, row 3 of
// column 5 is (5 / 2) * 16 + 3 = 35. With 10 rows the last pair holds only patches 120 to 127, so
// its rows 8 and 9 give -1.
int CPatchesCtl::PatchAt(int row, int column, int rows) {
    if (row < 0 || column < 0 || rows <= 0 || row >= rows) return -1;
    const int patch = (column / 2) * rows + row;
    return patch < kPatchCount ? patch : -1;
}

void CPatchesCtl::setUp() {
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int usable = height() - 2 * frameWidth() - horizontalScrollBar()->sizeHint().height();
    // At least one row, however low the widget is, because m_rows is the divisor in the cell
    // arithmetic.
    m_rows = std::max(1, usable / std::max(1, rowHeight));
    setRowCount(m_rows);
    const int columns = ColumnsFor(m_rows);
    setColumnCount(columns);
    // Four characters fit the longest number text, "128d" for a last patch with drum notes.
    const int numberWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("XXXX")) + 6;
    for (int column = 0; column < columns; ++column) {
        if (column % 2 == 0)
            setColumnWidth(column, numberWidth);
        else
            setColumnWidth(column, QFontMetrics(font()).horizontalAdvance(QStringLiteral("Acoustic Grand Piano")) + 12);
    }
    // The table owns these items. Each patch gets both of them here, and Fill() relies on that
    // when it uses them without a null check.
    for (int patch = 0; patch < kPatchCount; ++patch) {
        auto* number = new QTableWidgetItem;
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(RowOf(patch, m_rows), NumberColumnOf(patch, m_rows), number);
        setItem(RowOf(patch, m_rows), NumberColumnOf(patch, m_rows) + 1, new QTableWidgetItem);
    }
    // Cells past the last patch hold nothing and cannot be chosen.
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (PatchAt(row, column, m_rows) < 0) {
                auto* empty = new QTableWidgetItem;
                empty->setFlags(Qt::NoItemFlags);
                setItem(row, column, empty);
            }
}

// Like nameItem(), gives null for a patch out of range or before the first Fill(), when the cells
// do not exist yet.
QTableWidgetItem* CPatchesCtl::numberItem(int patch) const {
    if (patch < 0 || patch >= kPatchCount || !m_initialised) return nullptr;
    return item(RowOf(patch, m_rows), NumberColumnOf(patch, m_rows));
}

QTableWidgetItem* CPatchesCtl::nameItem(int patch) const {
    if (patch < 0 || patch >= kPatchCount || !m_initialised) return nullptr;
    return item(RowOf(patch, m_rows), NumberColumnOf(patch, m_rows) + 1);
}

void CPatchesCtl::Fill(bool readOnly, const KE::CListMidiProgram* programs) {
    if (!m_initialised) {
        setUp();
        // Must be set before the loop below, since numberItem() and nameItem() return null until
        // then.
        m_initialised = true;
    }
    m_readOnly = readOnly;
    // Every patch is reset first, so one that the list lacks shows a blank name and not the
    // previous bank's.
    for (int patch = 0; patch < kPatchCount; ++patch) {
        numberItem(patch)->setText(QString::number(patch + 1));
        QTableWidgetItem* name = nameItem(patch);
        name->setText(QString());
        name->setToolTip(QString());
        name->setFlags(readOnly ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    if (programs) {
        for (const KE::CMidiProgram* program : *programs) {
            const int n = program->GetNumber();
            // Programs numbered outside the grid are passed over. If two share a number, the later
            // name in the list wins.
            if (n < 0 || n >= kPatchCount) continue;
            const QString text = QString::fromStdString(program->GetName());
            nameItem(n)->setText(text);
            nameItem(n)->setToolTip(text);
            // Drum notes are marked by a "d" after the one-based number: program 35 shows as
            // "36d".
            if (program->HasDrumNotes()) numberItem(n)->setText(QStringLiteral("%1d").arg(n + 1));
        }
    }
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    viewport()->update();
}

// Works through the patch numbers and not the list, so programs can be added and removed on the
// way. Nothing is written when the bank has no program list or the grid was never filled.
void CPatchesCtl::SaveToBank(KE::CMidiBank& bank) const {
    KE::CListMidiProgram* list = bank.GetPrograms();
    if (!list || !m_initialised) return;
    for (int patch = 0; patch < kPatchCount; ++patch) {
        const std::string text = GetPatchName(patch).toStdString();
        KE::CMidiProgram* program = bank.FindProgram(patch);
        if (!text.empty()) {
            if (!program)
                KE::CMidiProgram::Create(list, patch, text);
            else if (program->GetName() != text)
                program->SetName(text);
        } else if (program) {
            // Taken out of the list before it is deleted, so that the list is not left with a
            // pointer to a freed program.
            list->Remove(program);
            delete program;
            list->SetModified();
        }
    }
}

// With no current cell the row is -1 and the answer is 0, so keyboard moves start from the first
// patch.
int CPatchesCtl::GetCurrentPatch() const {
    const int patch = PatchAt(currentRow(), currentColumn(), m_rows);
    return patch < 0 ? 0 : patch;
}

QString CPatchesCtl::GetPatchName(int patch) const {
    const QTableWidgetItem* name = nameItem(patch);
    return name ? name->text() : QString();
}

void CPatchesCtl::SetPatchName(int patch, const QString& text) {
    if (QTableWidgetItem* name = nameItem(patch)) {
        name->setText(text);
        name->setToolTip(text);
    }
}

void CPatchesCtl::moveToPatch(int patch) {
    if (!m_initialised) return;
    // Wraps at both ends. Adding kPatchCount is needed because % keeps the sign in C++: -1 becomes
    // 127, and 128 becomes 0.
    patch = ((patch % kPatchCount) + kPatchCount) % kPatchCount;
    setCurrentCell(RowOf(patch, m_rows), NumberColumnOf(patch, m_rows) + 1);
    // The pair shows whole: its number as well as its name.
    scrollToItem(nameItem(patch));
    scrollToItem(numberItem(patch));
}

// Does not wrap as moveToPatch() does: -1 leads to patch 0 here, not to 127.
void CPatchesCtl::ScrollToPatch(int patch) { moveToPatch(patch < 0 || patch >= kPatchCount ? 0 : patch); }

// One pass finds both answers: the first match past the current patch returns at once, and the
// first match of all is kept for wrapping round. With matches at 3 and 40, patch 3 leads to 40 and
// patch 40 back to 3. Case is ignored and blank names are skipped.
int CPatchesCtl::nextNameStartingWith(QChar letter) const {
    const QChar wanted = letter.toUpper();
    const int current = GetCurrentPatch();
    int first = -1;
    for (int patch = 0; patch < kPatchCount; ++patch) {
        const QString name = GetPatchName(patch);
        if (name.isEmpty() || name.at(0).toUpper() != wanted) continue;
        if (patch > current) return patch;
        if (first < 0) first = patch;
    }
    return first;
}

void CPatchesCtl::keyPressEvent(QKeyEvent* event) {
    // While a name is being edited, arrows and letters must not move the current cell.
    if (state() == QAbstractItemView::EditingState || !m_initialised) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    const int patch = GetCurrentPatch();
    const int pairs = ColumnsFor(m_rows) / 2;
    switch (event->key()) {
    case Qt::Key_Up:
        moveToPatch(patch - 1);
        return;
    case Qt::Key_Down:
        moveToPatch(patch + 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Moves a whole column pair and keeps the row. With 16 rows, Left from patch 5 wraps to
        // pair 7, patch 7 * 16 + 5 = 117.
        int pair = patch / m_rows + (event->key() == Qt::Key_Left ? -1 : 1);
        const int row = patch % m_rows;
        // The last pair may be short: wrap to a pair that has this row.
        if (pair < 0) pair = pairs - 1;
        if (pair >= pairs) pair = 0;
        int target = pair * m_rows + row;
        // Only a short last pair gets here. With 10 rows, Left from patch 9 aims at 129 and lands
        // on 127, while Right from patch 119 aims at 129 and lands on patch 9.
        if (target >= kPatchCount) target = event->key() == Qt::Key_Left ? kPatchCount - 1 : row;
        moveToPatch(target);
        return;
    }
    default:
        break;
    }
    const QString text = event->text();
    // A letter or digit jumps to a matching name in place of starting an edit. Without a match, or
    // with Ctrl held, the key goes on to the table, where AnyKeyPressed can open the editor.
    if (text.size() == 1 && text.at(0).isLetterOrNumber() && !(event->modifiers() & Qt::ControlModifier)) {
        const int next = nextNameStartingWith(text.at(0));
        if (next >= 0) {
            moveToPatch(next);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace CX
