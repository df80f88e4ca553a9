#pragma once
// The editing grids of a chord-recognition option profile: the weight of
// each chord member in each chord type, and the list of chord-progression
// rules (from chord, to chord, weight).
#include <QTableWidget>

#include <vector>

#include "scrivel/chords/ChordAnalysisOptions.h"

namespace CX {

class CChordMemberGrid : public QTableWidget {
public:
    explicit CChordMemberGrid(QWidget* parent = nullptr);
    // Cells show the weights with up to seven significant digits.
    void Fill(const KE::CChordAnalysisOptions::MemberWeights& weights);
    void Read(KE::CChordAnalysisOptions::MemberWeights& weights) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class CChordProgressionGrid : public QTableWidget {
public:
    explicit CChordProgressionGrid(QWidget* parent = nullptr);
    // Weights show with two decimals.
    void Fill(const std::vector<KE::ChordProgressionRule>& rules);
    void Read(std::vector<KE::ChordProgressionRule>& rules) const;
    // An empty row after the current one when it is the last (or none is
    // current), else in its place; the new row becomes current.
    void AddRow();
    void RemoveRow();
    void MoveRow(int row, bool up);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace CX
