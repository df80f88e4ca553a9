#pragma once
// "Repeat Instructions": the order in which ranges of measures are played.
// Each row of the upper grid is a range (from, thru), the verse it is played
// as and a comment; the lower grid shows what the song's repeat marks and
// endings give. The dialog runs its own edit, "Edit Repeat Instructions".
#include <QString>

#include <vector>

#include "app/shell/DialogWithHelp.h"

class QPushButton;
class QTableWidget;

namespace KE {
class CSong;
class CUndoManager;
}  // namespace KE

namespace CX {

class CCantrixView;

namespace RepeatInstructions {

// One row as typed: measure numbers as shown (the song's first number up).
struct SRow {
    QString from, thru, verse, comment;
};

// What a row means, as measure indexes.
struct SReadRow {
    int from = 0, thru = 0, verse = 0, next = 0;
    std::string comment;
};

// Row `r` (from 0) of `rows`; false with the message naming the row.
bool ReadRow(const std::vector<SRow>& rows, int r, int firstNumber, int lastNumber, SReadRow& out, QString& error);

// Replaces the song's instructions by the rows' play order; false with the
// message of the first row that fails (the rows before it stay written).
bool WriteInstructions(KE::CSong& song, KE::CUndoManager* undo, const std::vector<SRow>& rows, QString& error);

// The rows of a chain's play order (0 the active chain, 1 the compiled one).
std::vector<SRow> RowsOfPlayOrder(KE::CSong& song, int chain);

}  // namespace RepeatInstructions

class CRepeatInstructionsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2030;
    static constexpr const char* kEditName = "Edit Repeat Instructions";
    static constexpr const char* kNoRowsMessage = "Please enter at least one repeat instruction.";
    static constexpr const char* kSaveQuestion = "Do you wish to save your changes to the repeat instructions?";

    // Opens the view's edit; it is ended or rolled back when the dialog closes.
    explicit CRepeatInstructionsDlg(CCantrixView& view, QWidget* parent = nullptr);
    ~CRepeatInstructionsDlg() override;

    bool IsChanged() const { return m_changed; }
    QTableWidget* Grid() const { return m_grid; }
    QTableWidget* DefaultGrid() const { return m_defaults; }
    QPushButton* InsertAboveButton() const { return m_insertAbove; }
    QPushButton* InsertBelowButton() const { return m_insertBelow; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UseDefaultButton() const { return m_useDefault; }

    void InsertRow(bool below);
    void DeleteRow();
    void UseDefault();

    void accept() override;
    void reject() override;

private:
    void fill(QTableWidget* grid, const std::vector<RepeatInstructions::SRow>& rows);
    std::vector<RepeatInstructions::SRow> rows() const;
    void finish(bool commit);

    CCantrixView& m_view;
    KE::CSong* m_song;
    bool m_editOpen = false;
    bool m_changed = false;
    bool m_filling = false;
    QTableWidget* m_grid = nullptr;
    QTableWidget* m_defaults = nullptr;
    QPushButton* m_insertAbove = nullptr;
    QPushButton* m_insertBelow = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_useDefault = nullptr;
};

}  // namespace CX
