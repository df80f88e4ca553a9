#pragma once
// The grid of a bank's 128 patches, in pairs of columns (number, name): the
// sound dialogs pick a patch in it and the patch-name dialogs edit names in
// it. Its shape is fixed by the height it has at the first fill.
#include <QTableWidget>

#include <functional>

namespace KE {
class CListMidiProgram;
class CMidiBank;
}  // namespace KE

namespace CX {

class CPatchesCtl : public QTableWidget {
public:
    static constexpr int kPatchCount = 128;

    explicit CPatchesCtl(QWidget* parent = nullptr);

    // Grid columns for a number of rows: a pair per started run of rows.
    static int ColumnsFor(int rows) { return 2 * (127 / rows) + 2; }
    // Zero-based row and column of a patch's number cell (its name is one to the right).
    static int RowOf(int patch, int rows) { return patch % rows; }
    static int NumberColumnOf(int patch, int rows) { return 2 * (patch / rows); }
    // The patch of a cell, or -1 beyond the last patch.
    static int PatchAt(int row, int column, int rows);

    // The first call sizes the grid to the widget's height; every call shows
    // the list's names (null: none). Read-only grids cannot be edited.
    void Fill(bool readOnly, const KE::CListMidiProgram* programs);
    // Writes the names back: a cleared name deletes its program, a new one adds it.
    void SaveToBank(KE::CMidiBank& bank) const;
    // Zero-based patch of the current cell.
    int GetCurrentPatch() const;
    QString GetPatchName(int patch) const;
    void SetPatchName(int patch, const QString& name);
    // Makes the patch's name current (outside 0..127: patch 0).
    void ScrollToPatch(int patch);
    bool IsInitialised() const { return m_initialised; }
    int Rows() const { return m_rows; }

    // Told whenever the current patch changes.
    std::function<void(int patch)> onCurrentPatchChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUp();
    QTableWidgetItem* nameItem(int patch) const;
    QTableWidgetItem* numberItem(int patch) const;
    void moveToPatch(int patch);
    // The next name after the current patch starting with the letter, else
    // the first in the grid; -1 when none does.
    int nextNameStartingWith(QChar letter) const;

    bool m_initialised = false;
    bool m_readOnly = false;
    int m_rows = 1;
    int m_lastPatch = -1;
};

}  // namespace CX
