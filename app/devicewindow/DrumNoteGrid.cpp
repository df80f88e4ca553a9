/*
 * Shows a program's drum notes as table rows and writes accepted cell edits straight back into the
 * note behind them. The list in m_list is the data and the cells only a view, rewritten from it
 * when notes are added, removed, moved or given a new pitch or notehead. The table signals
 * program-made changes just like user edits, so m_filling is raised around them to keep them from
 * being stored or reported. Row arguments and m_currentRow count from 1, with 0 for none, while
 * the table and the list count from 0. Init has to run before ShowList, because it ends by
 * emptying the grid.
 */
#include "app/devicewindow/DrumNoteGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cstdlib>

#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/foundation/PitchName.h"

namespace CX {

namespace {

// The notehead cell is a drop-down list of the six names.
class CNoteheadDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->addItems(CDrumNoteGridCtl::NoteheadNames());
        // A pick is stored at once, as a drop-down cell does.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int) {
            // Both signals are non-const members while createEditor is const, hence the cast.
            // commitData has to come first: it makes the view call setModelData with the combo,
            // which closeEditor then gives up.
            auto* self = const_cast<CNoteheadDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // findText gives -1 for a name that is not in the list; the clamp then shows the first
        // entry, X, instead of an empty box.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Setting the model data raises itemChanged, and through it storeCell puts the new
        // notehead into the note.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

}  // namespace

const QStringList& CDrumNoteGridCtl::NoteheadNames() {
    static const QStringList names{QStringLiteral("X"),      QStringLiteral("+"),       QStringLiteral("triangle"),
                                   QStringLiteral("square"), QStringLiteral("diamond"), QStringLiteral("notehead")};
    return names;
}

int CDrumNoteGridCtl::NoteheadCode(const QString& name) {
    // The description files read "notehead" as an X; the grid offers it as the plain head.
    if (name.compare(QStringLiteral("notehead"), Qt::CaseInsensitive) == 0) return 4;
    return KE::ParseDrumNoteheadName(name.toStdString());
}

QString CDrumNoteGridCtl::FormatPitch(int pitch) {
    // The number goes first so that ParsePitch can read the displayed text back when a cell is
    // opened and stored unchanged.
    return QStringLiteral("%1 (%2)").arg(pitch).arg(QString::fromStdString(KE::FormatPitchName(pitch, false)));
}

int CDrumNoteGridCtl::ParsePitch(const QString& text) {
    // strtol stops at the first character after the number, so "60 (C4)" gives 60. Text without a
    // leading number gives 0, while -5 and 200 both give 127.
    const long value = std::strtol(text.toLatin1().constData(), nullptr, 10);
    return value < 0 || value > 127 ? 127 : int(value);
}

// Integer division rounds each width down, so 500 gives 38, 222, 64, 86 and 86, which is 496 in
// all and still fits. The divisor 231 is the sum of the weights and has to follow when one of them
// changes.
QList<int> CDrumNoteGridCtl::DefaultWidths(int width) {
    static constexpr int kWeights[5] = {18, 103, 30, 40, 40};
    QList<int> widths;
    for (int weight : kWeights) widths << width * weight / 231;
    return widths;
}

CDrumNoteGridCtl::CDrumNoteGridCtl(KE::CMidiBank& bank, QWidget* parent) : QTableWidget(parent), m_bank(bank) {
    setObjectName(QStringLiteral("DrumNoteGrid"));
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Drum Name"), QStringLiteral("Notehead"),
                               QStringLiteral("Playback Pitch"), QStringLiteral("Recording Pitch")});
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // A view does not own its delegates; the grid as parent deletes this one.
    setItemDelegateForColumn(kNoteheadColumn, new CNoteheadDelegate(this));
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { storeCell(item); });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        // A move within the same row is no change of row, and selectRow reports its own changes.
        // The table gives -1 for no current cell, which becomes 0 here.
        if (m_filling || row == previousRow) return;
        m_currentRow = row < 0 ? 0 : row + 1;
        if (onCurrentRowChanged) onCurrentRowChanged(m_currentRow);
    });
}

void CDrumNoteGridCtl::Init(const QString& savedWidths) {
    QList<int> widths;
    const QStringList parts = savedWidths.split(QLatin1Char(','));
    if (!savedWidths.trimmed().isEmpty() && parts.size() == 5) {
        for (const QString& part : parts) {
            bool ok = false;
            const int width = part.trimmed().toInt(&ok);
            // A bad or negative number ends the loop early, so the list stays short of five and
            // the defaults replace the whole set: "20,100,x,40,40" stops at two widths.
            if (!ok || width < 0) break;
            widths << width;
        }
    }
    // The viewport is not laid out yet: the control's own width less its frame and scroll bar.
    if (widths.size() != 5)
        widths = DefaultWidths(width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width());
    for (int column = 0; column < 5; ++column) setColumnWidth(column, widths[column]);
    ShowList(nullptr);
}

KE::CDrumNote* CDrumNoteGridCtl::NoteAt(int row) const { return m_list ? m_list->GetAt(row - 1) : nullptr; }

void CDrumNoteGridCtl::fillRow(int row) {
    const KE::CDrumNote* note = NoteAt(row);
    if (!note) return;
    // fillRow runs on its own and also inside ShowList, AddNote and RemoveNote, which hold the
    // flag for longer; putting the old value back leaves their hold intact.
    const bool wasFilling = m_filling;
    m_filling = true;
    const int r = row - 1;
    // Cells are rewritten in place: a stored cell is redisplayed from inside its own change.
    auto cell = [this, r](int column, const QString& text) {
        QTableWidgetItem* current = item(r, column);
        if (!current) {
            current = new QTableWidgetItem;
            if (column == kHeaderColumn) {
                // Without Qt::ItemIsEditable the row number cannot be opened for editing, whatever
                // the edit triggers.
                current->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                current->setTextAlignment(Qt::AlignCenter);
            }
            setItem(r, column, current);
        }
        current->setText(text);
    };
    cell(kHeaderColumn, QString::number(row));
    cell(kNameColumn, QString::fromStdString(note->GetName()));
    cell(kNoteheadColumn, QString::fromLatin1(KE::GetDrumNoteheadName(note->GetSymbol())));
    cell(kPlaybackColumn, FormatPitch(note->GetPlaybackPitch()));
    cell(kRecordingColumn, FormatPitch(note->GetRecordingPitch()));
    m_filling = wasFilling;
}

// Dropping all rows first removes the old cells, so fillRow makes fresh ones for the new list. A
// null program, or one without a list, leaves the grid empty. The closing selectRow reports row 1,
// or 0 for an empty list, even when the number is the same as before.
void CDrumNoteGridCtl::ShowList(KE::CMidiProgram* program) {
    m_filling = true;
    setRowCount(0);
    m_list = program ? program->GetDrumNotes() : nullptr;
    const int count = m_list ? m_list->GetCount() : 0;
    setRowCount(count);
    for (int row = 1; row <= count; ++row) fillRow(row);
    m_filling = false;
    selectRow(count > 0 ? 1 : 0);
}

// The flag silences the currentCellChanged handler during the table calls; the callback then runs
// once, after m_currentRow has its new value.
void CDrumNoteGridCtl::selectRow(int row) {
    m_filling = true;
    if (row > 0) {
        setCurrentCell(row - 1, kHeaderColumn);
        QTableWidget::selectRow(row - 1);
    } else {
        setCurrentCell(-1, -1);
    }
    m_filling = false;
    m_currentRow = row;
    if (onCurrentRowChanged) onCurrentRowChanged(m_currentRow);
}

// Runs for user edits and for the text SetPitchFromKey sets. A name is kept as typed, so its case
// returns at once; the other cells are shown again from the note, which gives a typed 60 its pitch
// name and turns 200 into 127.
void CDrumNoteGridCtl::storeCell(QTableWidgetItem* item) {
    if (m_filling || !item) return;
    KE::CDrumNote* note = NoteAt(item->row() + 1);
    if (!note) return;
    const QString text = item->text();
    switch (item->column()) {
    case kNameColumn:
        note->SetName(text.toStdString());
        return;
    case kNoteheadColumn:
        note->SetSymbol(NoteheadCode(text));
        break;
    case kPlaybackColumn:
        note->SetPlaybackPitch(ParsePitch(text));
        break;
    case kRecordingColumn:
        note->SetRecordingPitch(ParsePitch(text));
        break;
    default:
        return;
    }
    fillRow(item->row() + 1);
}

void CDrumNoteGridCtl::AddNote() {
    if (!m_list) {
        KE::CMidiProgram* fallback = m_bank.GetDefaultProgram(true);
        if (!fallback || !fallback->GetDrumNotes()) return;
        m_list = fallback->GetDrumNotes();
    }
    const int count = m_list->GetCount();
    // With five notes and row 3 current, the new note becomes row 3 and goes before index 2. With
    // row 5 or none current it becomes row 6, and the null argument puts it at the end.
    const int row = m_currentRow <= 0 || m_currentRow >= count ? count + 1 : m_currentRow;
    m_list->InsertBefore(row <= count ? m_list->GetAt(row - 1) : nullptr);
    m_filling = true;
    insertRow(row - 1);
    // The row numbers below the new one move down.
    for (int r = row; r <= m_list->GetCount(); ++r) fillRow(r);
    m_filling = false;
    selectRow(row);
}

void CDrumNoteGridCtl::RemoveNote() {
    KE::CDrumNote* note = NoteAt(m_currentRow);
    if (!note) return;
    const int row = m_currentRow;
    m_list->Delete(note);
    m_filling = true;
    removeRow(row - 1);
    // The count is read after the deletion, so the loop renumbers the rows below the gap and does
    // nothing when the last one was removed.
    for (int r = row; r <= m_list->GetCount(); ++r) fillRow(r);
    m_filling = false;
    // The note that moved up into the gap becomes current. Removing the last of five selects row
    // 4, and removing the only note gives 0.
    selectRow(std::min(row, m_list->GetCount()));
}

void CDrumNoteGridCtl::MoveNote(int row, bool up) {
    KE::CDrumNote* note = NoteAt(row);
    if (!note || (up && row <= 1) || (!up && row >= m_list->GetCount())) return;
    // The two neighbours trade places, so only their rows are rewritten. The selection goes along
    // with the note, and a repeated press keeps moving the same one.
    if (!m_list->MoveDrumNote(note, up)) return;
    const int other = up ? row - 1 : row + 1;
    fillRow(row);
    fillRow(other);
    selectRow(other);
}

void CDrumNoteGridCtl::SetPitchFromKey(int key) {
    const int column = currentColumn();
    const int row = currentRow();
    if (row < 0 || (column != kPlaybackColumn && column != kRecordingColumn)) return;
    // Setting the text raises itemChanged, so storeCell stores the key and redisplays the cell as
    // if the number had been typed.
    if (QTableWidgetItem* cell = item(row, column)) cell->setText(QString::number(key));
}

}  // namespace CX
