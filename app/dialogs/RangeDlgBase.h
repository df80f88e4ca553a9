#pragma once
// The base of the dialogs that ask for a region of the song before a command
// acts on it: a "from" and a "to" position as measure number, beat and tick,
// and optionally a "from" and a "to" staff. The opener reads the results after
// exec() returns Accepted; only the tempo dialog changes the song itself.
//
// Subclasses add their fields to BodyLayout() in their constructor, extend
// ReadControls()/WriteControls(), and keep accept() (read, validate, close)
// or call ReadControls() and ValidateRange() from their own.
#include <QString>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/Location.h"

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

// Reads an integer field the way every dialog of the program does: a text
// that is no integer gives "Please enter an integer.", one outside
// [minimum, maximum] "Please enter an integer between %1 and %2." (only when
// `checkRange`). A refusal is shown, the focus goes to the field and false
// comes back with `value` unchanged.
bool ReadIntegerField(QLineEdit* edit, int& value, int minimum, int maximum, bool checkRange, QWidget* dialog);
bool ReadIntegerField(QLineEdit* edit, int& value, QWidget* dialog);
// Shows the refusal and puts the focus (with the text selected) on the field.
void RefuseField(const QString& message, QWidget* field, QWidget* dialog);

class CRangeDlg : public CDialogWithHelp {
public:
    static constexpr int kFromMeasureId = 1022;
    static constexpr int kToMeasureId = 1023;
    static const char* const kBeatMessage;     // beat below 1
    static const char* const kOrderMessage;    // from after to
    static const char* const kStaffMessage;    // no from staff
    static const char* const kToStaffMessage;  // no to staff

    // The region and staves given; the "to" location shows as the end of the
    // measure before when it lies at the start of a measure after the first.
    CRangeDlg(int templateId, KE::CSong* song, bool fromStaffWanted, bool toStaffWanted, KE::CTrack* fromStaff,
              KE::CTrack* toStaff, const KE::CLocation& from, const KE::CLocation& to, bool beatAndTickWanted,
              QWidget* parent = nullptr);
    // The whole song on one staff (from-staff combo, beats and ticks).
    CRangeDlg(int templateId, KE::CSong* song, KE::CTrack* staff, QWidget* parent = nullptr);
    ~CRangeDlg() override;

    // ---- results after Accepted ----
    const KE::CLocation& FromLocation() const { return m_from; }
    const KE::CLocation& ToLocation() const { return m_to; }
    KE::CTrack* FromStaff() const { return m_fromStaff; }
    KE::CTrack* ToStaff() const { return m_toStaff; }
    // Displayed measure numbers (first measure number + index).
    int FromMeasure() const { return m_fromMeasure; }
    int ToMeasure() const { return m_toMeasure; }
    int FromBeat() const { return m_fromBeat; }
    int FromTick() const { return m_fromTick; }
    int ToBeat() const { return m_toBeat; }
    int ToTick() const { return m_toTick; }
    int FirstMeasureNumber() const { return m_firstNumber; }
    int LastMeasureNumber() const { return m_lastNumber; }
    KE::CSong* Song() const { return m_song; }
    KE::CStaffArrangement* Part() const { return m_part; }

    // ---- the fields (tests drive them) ----
    QLineEdit* FromMeasureEdit() const { return m_fromMeasureEdit; }
    QLineEdit* ToMeasureEdit() const { return m_toMeasureEdit; }
    QLineEdit* FromBeatEdit() const { return m_fromBeatEdit; }
    QLineEdit* FromTickEdit() const { return m_fromTickEdit; }
    QLineEdit* ToBeatEdit() const { return m_toBeatEdit; }
    QLineEdit* ToTickEdit() const { return m_toTickEdit; }
    // Null when not wanted.
    QComboBox* FromStaffCombo() const { return m_fromStaffCombo; }
    QComboBox* ToStaffCombo() const { return m_toStaffCombo; }

    // Reads the fields, validates the region and closes; a refusal keeps the
    // dialog open with the fields as typed.
    void accept() override;

    // The song's first and last displayed measure numbers (the numbering is
    // built first when the song has none yet).
    static void GetMeasureNumbers(KE::CSong& song, int& first, int& last);
    // Location <-> shown numbers, through the song's conductor.
    static void LocationToNumbers(KE::CSong& song, const KE::CLocation& location, bool isEnd, int& measure, int& beat,
                                  int& tick);
    static KE::CLocation NumbersToLocation(KE::CSong& song, int measure, int beat, int tick);

protected:
    // Where subclasses put their own fields (between the region and the buttons).
    QVBoxLayout* BodyLayout() const { return m_body; }
    QDialogButtonBox* ButtonBox() const { return m_buttons; }
    // Labels of the two measure fields when there are no beats and ticks
    // ("From measure:"/"to:" by default).
    void SetMeasureLabels(const QString& from, const QString& to);
    void SetStaffLabel(const QString& text);

    // Fields to members; a refusal has been shown when false comes back.
    virtual bool ReadControls();
    // Members to fields.
    virtual void WriteControls();
    // Converts the numbers, checks the order and the staves; swaps the staves
    // so that "from" is the upper one. Shows the refusal when false.
    bool ValidateRange();

    bool BeatAndTickWanted() const { return m_beatAndTick; }

private:
    void build();
    void fillStaffCombos();

    KE::CSong* m_song = nullptr;
    KE::CStaffArrangement* m_part = nullptr;
    bool m_fromStaffWanted = false;
    bool m_toStaffWanted = false;
    bool m_beatAndTick = true;
    KE::CTrack* m_fromStaff = nullptr;
    KE::CTrack* m_toStaff = nullptr;
    KE::CLocation m_from;
    KE::CLocation m_to;
    int m_fromMeasure = 0, m_fromBeat = 1, m_fromTick = 0;
    int m_toMeasure = 0, m_toBeat = 1, m_toTick = 0;
    int m_firstNumber = 1;
    int m_lastNumber = 1;

    QLineEdit* m_fromMeasureEdit = nullptr;
    QLineEdit* m_toMeasureEdit = nullptr;
    QLineEdit* m_fromBeatEdit = nullptr;
    QLineEdit* m_fromTickEdit = nullptr;
    QLineEdit* m_toBeatEdit = nullptr;
    QLineEdit* m_toTickEdit = nullptr;
    QLabel* m_fromMeasureLabel = nullptr;
    QLabel* m_toMeasureLabel = nullptr;
    QLabel* m_staffLabel = nullptr;
    QComboBox* m_fromStaffCombo = nullptr;
    QComboBox* m_toStaffCombo = nullptr;
    QVBoxLayout* m_body = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace CX
