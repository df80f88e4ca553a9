/*
 * Turns rows of measure ranges into branch instructions on the song's conductor, and a chain's
 * play order back into rows. The dialog opens an edit on the view, compiles the default
 * instructions inside it and shows both chains as grids. OK sends the upper grid through
 * WriteInstructions() and commits the edit, but only if something changed; the other ways of
 * closing roll it back. finish() ends the edit on every path, and m_editOpen makes sure that
 * happens once.
 */
#include "app/dialogs/RepeatInstructionsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/PromptService.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace RepeatInstructions {

namespace {

// Blanks around the number are allowed; empty text or anything that is no integer gives false and
// sets value to 0.
bool readNumber(const QString& text, int& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

}  // namespace

// Needs the whole list, not just one row, because a row's `next` is the start of the row after it.
// With first number 1 and rows 1-8 and 1-4, row 0 reads as from 0, thru 7, next 0.
bool ReadRow(const std::vector<SRow>& rows, int r, int firstNumber, int lastNumber, SReadRow& out, QString& error) {
    const SRow& row = rows.at(size_t(r));
    const int shown = r + 1;
    int from = 0, thru = 0;
    // A song numbered from 0 has a measure 0: only a non-number is refused.
    if (!readNumber(row.from, from)) {
        error = QStringLiteral("Invalid 'from' measure at row %1").arg(shown);
        return false;
    }
    if (!readNumber(row.thru, thru)) {
        error = QStringLiteral("Invalid 'to' measure at row %1").arg(shown);
        return false;
    }
    if (from < firstNumber || from > lastNumber || thru < firstNumber || thru > lastNumber) {
        error = QStringLiteral("Measure must be between first measure %1 and last measure %2 of song.")
                    .arg(firstNumber)
                    .arg(lastNumber);
        return false;
    }
    if (thru < from) {
        error = QStringLiteral("The 'to' measure must be greater then the 'from' measure in row %1").arg(shown);
        return false;
    }
    out.from = from - firstNumber;
    out.thru = thru - firstNumber;
    int verse = 0;
    // Verses are shown from 1 and kept from 0, so "2" gives 1. Empty text, a non-number or a value
    // below 1 counts as the first verse and does not refuse the row.
    out.verse = readNumber(row.verse, verse) && verse > 0 ? verse - 1 : 0;
    if (size_t(r) + 1 < rows.size()) {
        int next = 0;
        // An unreadable start in the following row gives 0 for now and no error here;
        // WriteInstructions() reads that row next and refuses it under its own row number.
        out.next = readNumber(rows[size_t(r) + 1].from, next) && next >= firstNumber ? next - firstNumber : 0;
    } else {
        out.next = KE::kContinueAtSongEnd;
    }
    out.comment = row.comment.toStdString();
    return true;
}

// Walks the measures in the order the rows would play them, counting visits, and adds an
// instruction each time a row's last measure is reached. In an 8-measure song numbered from 1,
// rows 1-4 and 1-8 add one at index 3 on visit 0 that continues at 0; the second pass goes through
// index 3 on visit 1 and adds the other at index 7.
bool WriteInstructions(KE::CSong& song, KE::CUndoManager* undo, const std::vector<SRow>& rows, QString& error) {
    // Tested before the chains are cleared, so an empty list leaves the song's instructions alone.
    if (rows.empty()) {
        error = QString::fromLatin1(CRepeatInstructionsDlg::kNoRowsMessage);
        return false;
    }
    KE::CConductor* conductor = song.GetConductor();
    int firstNumber = 0, lastNumber = 0;
    CRangeDlg::GetMeasureNumbers(song, firstNumber, lastNumber);
    // Clearing first lets a second OK after a refused row start afresh instead of adding to the
    // rows already written.
    conductor->ClearInstructionChains(undo, KE::kActiveChain);
    conductor->ClearInstructionChains(undo, KE::kCompiledChain);
    const int count = conductor->GetMeasureCount();
    // Starting at -1 makes the first pass over a measure count as visit 0.
    for (int i = 0; i < count; ++i) conductor->GetMeasureAt(i)->SetVisitCounter(-1);
    SReadRow row;
    int r = 0;
    if (!ReadRow(rows, r, firstNumber, lastNumber, row, error)) return false;
    int i = 0;
    while (i >= 0 && i < count) {
        KE::CConductorMeasure* m = conductor->GetMeasureAt(i);
        m->SetVisitCounter(m->GetVisitCounter() + 1);
        if (i != row.thru) {
            ++i;
            continue;
        }
        // The visit number tells passes over the same end measure apart: 1-4 entered twice adds
        // two instructions at index 3, for visits 0 and 1.
        conductor->AddBranchInstruction(undo, KE::kActiveChain, nullptr, row.from, row.thru, row.next, row.comment,
                                        row.verse, m->GetVisitCounter());
        // The jump is taken from the current row before ReadRow() overwrites it. After the last
        // row the loop breaks, so the song-end value is not used as a measure index.
        i = row.next;
        if (size_t(++r) >= rows.size()) break;
        if (!ReadRow(rows, r, firstNumber, lastNumber, row, error)) return false;
    }
    return true;
}

// The reverse of ReadRow(): the first number is added to the indexes and 1 to the verse, so these
// rows can be edited and written back.
std::vector<SRow> RowsOfPlayOrder(KE::CSong& song, int chain) {
    KE::CConductor* conductor = song.GetConductor();
    int firstNumber = 0, lastNumber = 0;
    CRangeDlg::GetMeasureNumbers(song, firstNumber, lastNumber);
    KE::CPlayOrderList order;
    conductor->BuildPlayOrder(song.GetActiveUndoManager(), order, false, chain);
    std::vector<SRow> rows;
    for (const KE::SPlayOrderEntry& e : order.GetEntries())
        rows.push_back({QString::number(e.first + firstNumber), QString::number(e.last + firstNumber),
                        QString::number(e.number + 1), QString::fromStdString(e.label)});
    // An empty play order is shown as the whole song played once, as verse 1.
    if (rows.empty())
        rows.push_back({QString::number(firstNumber), QString::number(lastNumber), QStringLiteral("1"),
                        QStringLiteral("end of song")});
    return rows;
}

}  // namespace RepeatInstructions

namespace {

QTableWidget* makeGrid(QWidget* parent) {
    auto* grid = new QTableWidget(0, 4, parent);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("From"), QStringLiteral("Thru"), QStringLiteral("Verse"), QStringLiteral("Comment")});
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const QFontMetrics metrics = grid->fontMetrics();
    const int pad = 12;
    const int number = std::max(metrics.horizontalAdvance(QStringLiteral("From")),
                                metrics.horizontalAdvance(QStringLiteral("8888"))) +
                       pad;
    grid->setColumnWidth(0, number);
    grid->setColumnWidth(1, number);
    grid->setColumnWidth(2, metrics.horizontalAdvance(QStringLiteral("Verse")) + pad);
    grid->setColumnWidth(3, metrics.horizontalAdvance(QString(44, QLatin1Char('x'))) + pad);
    // Comes to the four column widths plus 48 pixels, since `number` already contains its own pad.
    grid->setMinimumWidth(2 * number + metrics.horizontalAdvance(QStringLiteral("Verse")) +
                          metrics.horizontalAdvance(QString(44, QLatin1Char('x'))) + 4 * pad + 24);
    return grid;
}

}  // namespace

CRepeatInstructionsDlg::CRepeatInstructionsDlg(CCantrixView& view, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view), m_song(view.GetSong()) {
    setWindowTitle(QStringLiteral("Repeat Instructions"));
    // Stays false without a song or when the view refuses the edit; the grids are then empty, and
    // OK and "Use Default" leave the song alone.
    m_editOpen = m_song && m_view.BeginEdit(QString::fromLatin1(kEditName), false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Specify instructions for playing and repeating ranges of measures:"), this));
    m_grid = makeGrid(this);
    layout->addWidget(m_grid, 2);
    auto* buttons = new QHBoxLayout;
    m_insertAbove = new QPushButton(QStringLiteral("Insert Above"), this);
    m_insertBelow = new QPushButton(QStringLiteral("Insert Below"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_useDefault = new QPushButton(QStringLiteral("Use Default"), this);
    for (QPushButton* b : {m_insertAbove, m_insertBelow, m_delete, m_useDefault}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(
        new QLabel(QStringLiteral("These are the default repeat instructions for repeat marks and endings:"), this));
    m_defaults = makeGrid(this);
    m_defaults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_defaults, 1);
    layout->addWidget(MakeButtonBox());

    if (m_editOpen && m_song->GetConductor()->GetMeasureCount() > 0) {
        // The defaults are compiled inside the edit: OK without changes rolls them back.
        m_song->GetConductor()->CompileBranchInstructions(m_song->GetActiveUndoManager(), false);
        fill(m_defaults, RepeatInstructions::RowsOfPlayOrder(*m_song, KE::kCompiledChain));
        fill(m_grid, RepeatInstructions::RowsOfPlayOrder(*m_song, KE::kActiveChain));
    }
    // Cells set by code also raise this signal, so m_filling keeps them from counting as the
    // user's changes.
    connect(m_grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling) m_changed = true;
    });
    connect(m_insertAbove, &QPushButton::clicked, this, [this] { InsertRow(false); });
    connect(m_insertBelow, &QPushButton::clicked, this, [this] { InsertRow(true); });
    connect(m_delete, &QPushButton::clicked, this, &CRepeatInstructionsDlg::DeleteRow);
    connect(m_useDefault, &QPushButton::clicked, this, &CRepeatInstructionsDlg::UseDefault);
}

// Rolls back an edit still open when the dialog is destroyed without OK or Cancel; after either of
// them this does nothing.
CRepeatInstructionsDlg::~CRepeatInstructionsDlg() { finish(false); }

void CRepeatInstructionsDlg::finish(bool commit) {
    if (!m_editOpen) return;
    m_editOpen = false;
    if (commit)
        m_view.EndEditAt(KE::kAllMeasures);
    else
        m_view.EndEdit(false);
}

// The texts go in the column order From, Thru, Verse, Comment, which rows() relies on when reading
// them back.
void CRepeatInstructionsDlg::fill(QTableWidget* grid, const std::vector<RepeatInstructions::SRow>& rows) {
    m_filling = true;
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const RepeatInstructions::SRow& row = rows[size_t(r)];
        int c = 0;
        for (const QString& text : {row.from, row.thru, row.verse, row.comment})
            grid->setItem(r, c++, new QTableWidgetItem(text));
    }
    m_filling = false;
}

std::vector<RepeatInstructions::SRow> CRepeatInstructionsDlg::rows() const {
    std::vector<RepeatInstructions::SRow> out;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* item = m_grid->item(r, c);
        // A cell without an item reads as empty text.
        return item ? item->text() : QString();
    };
    for (int r = 0; r < m_grid->rowCount(); ++r) out.push_back({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
    return out;
}

void CRepeatInstructionsDlg::InsertRow(bool below) {
    const int current = m_grid->currentRow();
    // With row 2 current, above inserts at 2 and below at 3. With no current row, above means the
    // top and below the end.
    const int at = current < 0 ? (below ? m_grid->rowCount() : 0) : current + (below ? 1 : 0);
    m_filling = true;
    m_grid->insertRow(at);
    for (int c = 0; c < 4; ++c) m_grid->setItem(at, c, new QTableWidgetItem);
    m_filling = false;
    m_grid->setCurrentCell(at, 0);
    m_changed = true;
}

// The last row may go too; WriteInstructions() then refuses the empty grid on OK.
void CRepeatInstructionsDlg::DeleteRow() {
    const int current = m_grid->currentRow();
    if (current < 0) return;
    m_grid->removeRow(current);
    m_changed = true;
}

void CRepeatInstructionsDlg::UseDefault() {
    if (!m_editOpen) return;
    KE::CConductor* conductor = m_song->GetConductor();
    conductor->CompileBranchInstructions(m_song->GetActiveUndoManager(), true);
    // Set by hand because fill() mutes the change handler; without it OK would roll back and the
    // defaults would not be written.
    m_changed = true;
    fill(m_grid, RepeatInstructions::RowsOfPlayOrder(*m_song, KE::kCompiledChain));
}

void CRepeatInstructionsDlg::accept() {
    // The dialog still closes as accepted here, although nothing is kept.
    if (!m_changed || !m_editOpen) {
        finish(false);
        CDialogWithHelp::accept();
        return;
    }
    QString error;
    // On failure the edit stays open with its partial writes; the user can correct the row and
    // press OK again, or cancel to roll everything back.
    if (!RepeatInstructions::WriteInstructions(*m_song, m_song->GetActiveUndoManager(), rows(), error)) {
        CPromptService::Current().Ask(error, EPromptButtons::Ok, EPromptIcon::Warning, this);
        return;
    }
    finish(true);
    CDialogWithHelp::accept();
}

void CRepeatInstructionsDlg::reject() {
    if (m_changed && CPromptService::Current().Ask(QString::fromLatin1(kSaveQuestion), EPromptButtons::YesNo,
                                                   EPromptIcon::Question, this) == EPromptAnswer::Yes) {
        // Goes through the same checks as OK, so a bad row leaves the dialog open even though the
        // user was cancelling.
        accept();
        return;
    }
    finish(false);
    CDialogWithHelp::reject();
}

}  // namespace CX
