#pragma once
// The instrument-key grid: one row per listed staff with its transposition t
// (sounding minus written pitch, semitones) shown as three drop-down cells:
// the pitch a written C sounds as, above or below, and further octaves.
// The show and read rules are plain functions; the model and view wrap them.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

namespace KE {
class CSong;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

namespace InstrumentKey {
// "C", "B", "Bb", ... "Db": index i is i semitones below a C.
const QStringList& PitchNames();
const QStringList& Directions();  // "Above plus", "Below minus"
const QStringList& Octaves();     // "0 octaves" .. "5 octaves"

struct SCells {
    int pitch = 0;       // index into PitchNames
    bool above = false;  // "Above plus"
    int octaves = 0;     // shown limited to 5
};
SCells Show(int transposition);
int Read(const SCells& cells);

// The song's tracks the page lists, in track-list order: not the conductor,
// and without a staff in the current part or with one not hidden (1, 2).
std::vector<KE::CTrack*> ListedTracks(KE::CSong& song);
}  // namespace InstrumentKey

class CInstrumentKeyModel : public QAbstractTableModel {
public:
    enum EColumn { kStaff = 0, kLookUp = 1, kPitch = 2, kDirection = 3, kOctaves = 4, kColumnCount = 5 };

    explicit CInstrumentKeyModel(KE::CSong& song, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The drop-down columns take one of their texts.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The choices of a drop-down column.
    static QStringList Choices(int column);
    KE::CTrack* Track(int row) const { return m_tracks[size_t(row)]; }
    const InstrumentKey::SCells& Cells(int row) const { return m_cells[size_t(row)]; }
    void ShowTransposition(int row, int transposition);
    int Transposition(int row) const { return InstrumentKey::Read(m_cells[size_t(row)]); }
    // Every row whose staff name matches an instrument shows its transposition.
    void LookUpAll();
    // Every row written into its track.
    void ApplyTranspositions(KE::CUndoManager* undo);

private:
    std::vector<KE::CTrack*> m_tracks;
    std::vector<InstrumentKey::SCells> m_cells;
};

class CInstrumentKeyGrid : public QTableView {
public:
    explicit CInstrumentKeyGrid(KE::CSong& song, QWidget* parent = nullptr);

    CInstrumentKeyModel* Model() const { return m_model; }
    // Opens the instrument dialog for a row (tests may replace it).
    std::function<bool(const QString& staffName, int& transposition)> lookUp;
    void LookUpRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CInstrumentKeyModel* m_model;
};

}  // namespace CX
