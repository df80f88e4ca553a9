/*
 * Edits the transpositions of a song's listed tracks in a table with drop-down cells. The model
 * reads the tracks once on construction and splits each semitone count into three cell values with
 * Show(); Read() joins them again. Choices in the cells and the two look-up ways change these
 * cells alone, and the tracks are written when ApplyTranspositions() is called. m_tracks and
 * m_cells run in parallel, one entry per row, and the track pointers are not owned, so the tracks
 * must outlive the model's use of them.
 */
#include "app/dialogs/InstrumentKeyGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <cstdlib>

#include "app/dialogs/InstrumentKeyDlg.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace InstrumentKey {

// Asked for each painted cell: made once.
const QStringList& PitchNames() {
    // Show() and Read() calculate with the index, so the order must not change.
    static const QStringList names = {QStringLiteral("C"),  QStringLiteral("B"),  QStringLiteral("Bb"),
                                      QStringLiteral("A"),  QStringLiteral("Ab"), QStringLiteral("G"),
                                      QStringLiteral("F#"), QStringLiteral("F"),  QStringLiteral("E"),
                                      QStringLiteral("Eb"), QStringLiteral("D"),  QStringLiteral("Db")};
    return names;
}

const QStringList& Directions() {
    // Index 0 must stay the upward choice: data() and setData() both tie it to `above`.
    static const QStringList directions = {QStringLiteral("Above plus"), QStringLiteral("Below minus")};
    return directions;
}

const QStringList& Octaves() {
    // The last entry must agree with the limit in Show(), because data() uses the octave count as
    // an index into this list.
    static const QStringList octaves = [] {
        QStringList list;
        for (int i = 0; i <= 5; ++i) list << QStringLiteral("%1 octaves").arg(i);
        return list;
    }();
    return octaves;
}

// Splits t into a pitch name, a direction and whole octaves. 3 becomes index 9 ("Eb"), above, 0
// octaves; -14 becomes index 2 ("Bb"), below, 1 octave. 0 keeps the defaults: "C", below, 0
// octaves.
SCells Show(int t) {
    SCells cells;
    if (t > 0) {
        // The outer remainder turns 12 into 0 for whole octaves: t = 12 gives "C" above with 1
        // octave, not index 12 past the end of the names.
        cells.pitch = (12 - t % 12) % 12;
        cells.above = true;
        cells.octaves = t / 12;
    } else if (t < 0) {
        // The minus binds before the remainder, so both divisions work on a positive number.
        cells.pitch = -t % 12;
        cells.octaves = -t / 12;
    }
    if (cells.octaves > 5) cells.octaves = 5;
    return cells;
}

// Reverses Show() within the octave limit. e is the distance from C up to the named pitch: index 9
// above gives 3, and index 2 below with 1 octave has e = 10 and gives -12 - 2 = -14.
int Read(const SCells& cells) {
    const int e = (12 - cells.pitch) % 12;
    if (cells.above) return e + 12 * cells.octaves;
    // C needs its own case, because with e = 0 the term 12 - e would take off a further octave.
    return e > 0 ? -12 * cells.octaves - (12 - e) : -12 * cells.octaves;
}

std::vector<KE::CTrack*> ListedTracks(KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        if (t->IsConductor()) continue;
        KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(t) : nullptr;
        if (staff && staff->IsHidden()) continue;
        tracks.push_back(t);
    }
    return tracks;
}

}  // namespace InstrumentKey

namespace {

// Drop-down lists for the three transposition columns.
class CChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* combo = new QComboBox(parent);
        combo->addItems(CInstrumentKeyModel::Choices(index.column()));
        // A choice is written back at once, as a grid's list cell does.
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            // createEditor() is const, but emitting commitData needs a non-const object.
            auto* self = const_cast<CChoiceDelegate*>(this);
            emit self->commitData(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // A combo box that is not editable takes just a text from its own list; data() draws on
        // the same lists as Choices(), so the current entry is found.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// One header cell over the three transposition columns.
class CSpanningHeader : public QHeaderView {
public:
    CSpanningHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // Sections to the right of the pitch column paint nothing, as the pitch section's wide
        // cell covers them. This relies on the three columns standing side by side at the end.
        if (logicalIndex > CInstrumentKeyModel::kPitch) return;
        if (logicalIndex < CInstrumentKeyModel::kPitch) return QHeaderView::paintSection(painter, rect, logicalIndex);
        int width = 0;
        for (int column = CInstrumentKeyModel::kPitch; column < CInstrumentKeyModel::kColumnCount; ++column)
            width += sectionSize(column);
        QRect wide = rect;
        wide.setWidth(width);
        // Saved and restored so that the widened clip does not carry over to other sections.
        painter->save();
        painter->setClipRect(wide);
        QHeaderView::paintSection(painter, wide, logicalIndex);
        painter->restore();
    }
};

}  // namespace

CInstrumentKeyModel::CInstrumentKeyModel(KE::CSong& song, QObject* parent)
    : QAbstractTableModel(parent), m_tracks(InstrumentKey::ListedTracks(song)) {
    for (KE::CTrack* track : m_tracks) m_cells.push_back(InstrumentKey::Show(track->GetTransposition()));
}

int CInstrumentKeyModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tracks.size());
}

int CInstrumentKeyModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QStringList CInstrumentKeyModel::Choices(int column) {
    switch (column) {
    case kPitch:
        return InstrumentKey::PitchNames();
    case kDirection:
        return InstrumentKey::Directions();
    case kOctaves:
        return InstrumentKey::Octaves();
    default:
        return {};
    }
}

QVariant CInstrumentKeyModel::data(const QModelIndex& index, int role) const {
    // Both roles give the same text, so an editor opens on what the cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const InstrumentKey::SCells& cells = m_cells[size_t(index.row())];
    switch (index.column()) {
    case kStaff:
        return QString::fromStdString(m_tracks[size_t(index.row())]->GetName());
    case kLookUp:
        return QStringLiteral("Look Up");
    case kPitch:
        return InstrumentKey::PitchNames()[cells.pitch];
    case kDirection:
        return InstrumentKey::Directions()[cells.above ? 0 : 1];
    case kOctaves:
        return InstrumentKey::Octaves()[cells.octaves];
    default:
        return {};
    }
}

QVariant CInstrumentKeyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kStaff:
        return QStringLiteral("Staff (Instrument)");
    case kLookUp:
        return QStringLiteral("Look Up");
    case kPitch:
        return QStringLiteral("Note read as 'C' actually sounds as:");
    default:
        return QString();
    }
}

Qt::ItemFlags CInstrumentKeyModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Relies on the column order: kPitch and the columns after it are the drop-downs.
    if (index.column() >= kPitch) f |= Qt::ItemIsEditable;
    return f;
}

bool CInstrumentKeyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() < kPitch) return false;
    // The text is turned back into its list index. A text not in the list is refused, which keeps
    // the cells to indexes that data() can look up.
    const int choice = int(Choices(index.column()).indexOf(value.toString()));
    if (choice < 0) return false;
    InstrumentKey::SCells& cells = m_cells[size_t(index.row())];
    if (index.column() == kPitch) cells.pitch = choice;
    if (index.column() == kDirection) cells.above = choice == 0;
    if (index.column() == kOctaves) cells.octaves = choice;
    emit dataChanged(index, index);
    return true;
}

void CInstrumentKeyModel::ShowTransposition(int row, int transposition) {
    m_cells[size_t(row)] = InstrumentKey::Show(transposition);
    emit dataChanged(this->index(row, kPitch), this->index(row, kOctaves));
}

void CInstrumentKeyModel::LookUpAll() {
    for (int row = 0; row < rowCount(); ++row) {
        bool found = false;
        const int t = CTransposingInstrumentTypeDlg::LookUpTransposition(
            QString::fromStdString(m_tracks[size_t(row)]->GetName()), found);
        // A row without a match keeps its cells, including choices already made by hand.
        if (found) ShowTransposition(row, t);
    }
}

void CInstrumentKeyModel::ApplyTranspositions(KE::CUndoManager* undo) {
    // Values come from the cells, and rows the user left alone are written as well.
    for (size_t row = 0; row < m_tracks.size(); ++row) m_tracks[row]->SetTransposition(undo, Transposition(int(row)));
}

CInstrumentKeyGrid::CInstrumentKeyGrid(KE::CSong& song, QWidget* parent)
    : QTableView(parent), m_model(new CInstrumentKeyModel(song, this)) {
    // Installed before the alignment is set below, since that call acts on whichever header is in
    // place.
    setHorizontalHeader(new CSpanningHeader(this));
    setModel(m_model);
    // One delegate serves all three columns. A view does not own its delegates, so the grid is
    // made its parent.
    auto* delegate = new CChoiceDelegate(this);
    for (int column :
         {int(CInstrumentKeyModel::kPitch), int(CInstrumentKeyModel::kDirection), int(CInstrumentKeyModel::kOctaves)})
        setItemDelegateForColumn(column, delegate);
    // A single click or moving to a cell is enough to open its list.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto* button = new QPushButton(QStringLiteral("Look Up"), this);
        // The row number can be captured by value because the model never adds, removes or
        // reorders rows. The index widgets need the model to be set first.
        connect(button, &QPushButton::clicked, this, [this, row] { LookUpRow(row); });
        setIndexWidget(m_model->index(row, CInstrumentKeyModel::kLookUp), button);
    }
    lookUp = [this](const QString& name, int& t) {
        CTransposingInstrumentTypeDlg dialog(name, this);
        // Cancel returns false, and LookUpRow() then leaves the row's cells alone.
        if (dialog.exec() != QDialog::Accepted) return false;
        t = dialog.Transposition();
        return true;
    };
}

void CInstrumentKeyGrid::LookUpRow(int row) {
    int t = 0;
    // Calling an empty std::function would throw, so an unset lookUp is caught here with rows out
    // of range.
    if (row < 0 || row >= m_model->rowCount() || !lookUp) return;
    if (lookUp(QString::fromStdString(m_model->Track(row)->GetName()), t)) m_model->ShowTransposition(row, t);
}

void CInstrumentKeyGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The columns share the width as 213 : 50 : 38 : 67 : 81.
    static constexpr int kShares[5] = {213, 50, 38, 67, 81};
    // The shares add up to 449 but are divided by 456, so some width stays free besides the 12
    // pixels: a viewport of 468 gives columns of 213, 50, 38, 67 and 81.
    const int width = viewport()->width() - 12;
    for (int column = 0; column < 5; ++column) setColumnWidth(column, width * kShares[column] / 456);
}

}  // namespace CX
