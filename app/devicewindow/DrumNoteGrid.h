#pragma once
// The drum map of one program in a grid: a row per drum note with its name,
// notehead, playback pitch and recording pitch. Edits go into the program's
// drum notes as soon as a cell is stored.
#include <QTableWidget>

#include <functional>

namespace KE {
class CDrumNote;
class CListDrumNote;
class CMidiBank;
class CMidiProgram;
}  // namespace KE

namespace CX {

class CDrumNoteGridCtl : public QTableWidget {
public:
    enum EColumn { kHeaderColumn = 0, kNameColumn = 1, kNoteheadColumn = 2, kPlaybackColumn = 3, kRecordingColumn = 4 };
    // The notehead choices, in the drop-down's order.
    static const QStringList& NoteheadNames();
    // The notehead code of a name the grid shows ("notehead" is 4); any other name is 220.
    static int NoteheadCode(const QString& name);
    // "60 (C4)": the pitch and its name.
    static QString FormatPitch(int pitch);
    // The leading digits of the text as a pitch; anything outside 0..127 is 127.
    static int ParsePitch(const QString& text);
    // Widths of the five columns for a control width, by the weights 18:103:30:40:40.
    static QList<int> DefaultWidths(int width);

    explicit CDrumNoteGridCtl(KE::CMidiBank& bank, QWidget* parent = nullptr);

    // Sets the columns up; savedWidths ("%i,%i,%i,%i,%i") overrides the default widths.
    void Init(const QString& savedWidths = QString());
    // The program's drum notes (none for null); the first row becomes current.
    void ShowList(KE::CMidiProgram* program);
    KE::CListDrumNote* List() const { return m_list; }
    // 1-based; 0 when there is no note.
    int CurrentRow() const { return m_currentRow; }
    KE::CDrumNote* NoteAt(int row) const;

    // A new note before the current row (at the end from the last row or
    // none); without a list shown, the bank's default patch takes it.
    void AddNote();
    void RemoveNote();
    void MoveNote(int row, bool up);
    // A key played while a pitch cell is current becomes its pitch.
    void SetPitchFromKey(int key);

    // Told on every change of the current row.
    std::function<void(int row)> onCurrentRowChanged;

private:
    void fillRow(int row);
    void storeCell(QTableWidgetItem* item);
    void selectRow(int row);

    KE::CMidiBank& m_bank;
    KE::CListDrumNote* m_list = nullptr;
    int m_currentRow = 0;
    bool m_filling = false;
};

}  // namespace CX
