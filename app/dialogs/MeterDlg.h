#pragma once
// The meter dialogs: "Change Meter" (a meter and its beam grouping, on a
// measure range or alone), "Insert Measures" (the same with where and how
// many) and "Scale Meter" (two note values). They only collect values; the
// opener runs the edit.
#include <QString>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/MeterDef.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace KE {
class CConductor;
class CSong;
}  // namespace KE

namespace CX {

class CMusicPicture;
class CRuleSpinBox;

class CMeterDlg : public CDialogWithHelp {
public:
    static constexpr int kChangeMeterTemplate = 162;
    static constexpr int kMeterOnlyTemplate = 2156;
    static constexpr int kInsertTemplate = 1604;
    static constexpr int kChoiceCount = 8;
    static constexpr int kOtherChoice = 7;
    static const char* const kNumeratorMessage;
    static const char* const kBeamMessage;
    static const char* const kBeamLengthMessage;

    // "Change Meter" over the measure range (indexes) of the song.
    CMeterDlg(int fromIndex, int toIndex, KE::CSong* song, bool split, const KE::CMeterDef& meter,
              const KE::CMeterDef& grouping, QWidget* parent = nullptr);
    // "Change Meter" with the meter and beam groups only.
    CMeterDlg(const KE::CMeterDef& meter, const KE::CMeterDef& grouping, QWidget* parent = nullptr);

    // ---- results after Accepted ----
    const KE::CMeterDef& Meter() const { return m_meter; }
    const KE::CMeterDef& Grouping() const { return m_grouping; }
    // Measure indexes (the range dialog only).
    int FromIndex() const { return m_from; }
    int ToIndex() const { return m_to; }
    bool Upbeat() const { return m_upbeat; }
    bool Split() const { return m_split; }
    // 0 automatic, 1 show, 2 hide.
    int ShowMode() const { return m_showMode; }

    // ---- fields ----
    QRadioButton* MeterRadio(int choice) const;
    CMusicPicture* MeterPicture(int choice) const;  // null for "Other:"
    QLineEdit* NumeratorEdit() const { return m_numeratorEdit; }
    QComboBox* DenominatorCombo() const { return m_denominatorCombo; }
    QLineEdit* BeamEdit() const { return m_beamEdit; }
    CMusicPicture* BeatUnitPicture() const { return m_unitPicture; }
    QLineEdit* FromEdit() const { return m_fromEdit; }
    QLineEdit* ToEdit() const { return m_toEdit; }
    QCheckBox* UpbeatCheck() const { return m_upbeatCheck; }
    QCheckBox* SplitCheck() const { return m_splitCheck; }
    QRadioButton* ShowRadio(int mode) const;

    void accept() override;

    // ---- the rules, without widgets ----
    // The radio of a meter (the symbol flag tells 4/4 from common time).
    static int ChoiceOf(const KE::CMeterDef& meter);
    static KE::CMeterDef MeterOfChoice(int choice);
    // One to four groups of nonzero numbers joined by "+"; `into` keeps its
    // denominator and is unchanged on failure.
    static bool ParseGroups(const QString& text, KE::CMeterDef& into);

protected:
    // Insert Measures: 4/4 with its default grouping.
    CMeterDlg(int templateId, KE::CSong* song, QWidget* parent);

    QVBoxLayout* TopLayout() const { return m_top; }
    // Puts the meter and beam groups, then the buttons, below what the
    // subclass has added.
    void FinishLayout();
    // Meter and grouping from the fields, silently.
    void ReadMeter();
    // Meter and grouping to the fields.
    void WriteMeter();
    void SetMeterAndGrouping(const KE::CMeterDef& meter, const KE::CMeterDef& grouping);
    // The numerator and beam text checks shared with Insert Measures.
    bool CheckNumeratorAndBeams();
    // The grouping's length against the meter's; `additiveFallback` lets an
    // additive meter take its own groups as beams.
    bool CheckBeamLength(const QString& message, bool additiveFallback);

    KE::CSong* m_song = nullptr;
    KE::CConductor* m_conductor = nullptr;
    int m_firstNumber = 1;
    int m_lastNumber = 1;

private:
    void buildMeterGroup();
    void buildRangeGroups();
    void onChoiceClicked(int choice);
    void onPictureClicked(int choice);
    void onOtherEdited();
    void onFromChanged();
    void resetGrouping();
    void showBeamControls();

    int m_templateId;
    KE::CMeterDef m_meter;
    KE::CMeterDef m_grouping;
    int m_choice = 0;
    QString m_numeratorText = QStringLiteral("3");
    QString m_denominatorText = QStringLiteral("8");
    bool m_numeratorParsed = true;
    int m_from = 0;
    int m_to = 0;
    bool m_upbeat = false;
    bool m_split = false;
    // Set once the answers are read: leaving the "From" field as the dialog
    // closes must not change them.
    bool m_answered = false;
    int m_showMode = 0;

    QVBoxLayout* m_top = nullptr;
    QButtonGroup* m_choices = nullptr;
    QButtonGroup* m_showModes = nullptr;
    CMusicPicture* m_pictures[kChoiceCount] = {};
    QLineEdit* m_numeratorEdit = nullptr;
    QComboBox* m_denominatorCombo = nullptr;
    QLineEdit* m_beamEdit = nullptr;
    CMusicPicture* m_unitPicture = nullptr;
    QGroupBox* m_beamGroup = nullptr;
    QLabel* m_ofLabel = nullptr;
    QLabel* m_example = nullptr;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
    QCheckBox* m_upbeatCheck = nullptr;
    QCheckBox* m_splitCheck = nullptr;
};

class CInsertMeasureDlg : public CMeterDlg {
public:
    static const char* const kInsertBeamMessage;

    // The opener sets the meter, grouping, where, number and count before exec().
    explicit CInsertMeasureDlg(KE::CSong* song, QWidget* parent = nullptr);

    void SetMeter(const KE::CMeterDef& meter, const KE::CMeterDef& grouping);
    // `insert`: at the displayed measure number, else at the end.
    void SetWhere(bool insert, int number);
    void SetCount(int count);

    // ---- results after Accepted ----
    bool Insert() const { return m_insert; }
    // Measure index the new measures go before (the measure count when appending).
    int Position() const { return m_position; }
    int Count() const { return m_count; }

    QRadioButton* AddAtEndRadio() const { return m_addRadio; }
    QRadioButton* InsertRadio() const { return m_insertRadio; }
    QLineEdit* NumberEdit() const { return m_numberEdit; }
    QLineEdit* CountEdit() const { return m_countEdit; }

    void accept() override;

private:
    bool m_insert = false;
    int m_number = 1;
    int m_count = 1;
    int m_position = 0;
    int m_confirmAbove = 100;
    QRadioButton* m_addRadio = nullptr;
    QRadioButton* m_insertRadio = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QLineEdit* m_countEdit = nullptr;
};

class CScaleMeterDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 30301;
    explicit CScaleMeterDlg(QWidget* parent = nullptr);

    // Ticks of the two note values (480 a quarter).
    int FromTicks() const;
    int ToTicks() const;
    CRuleSpinBox* FromSpin() const { return m_fromSpin; }
    CRuleSpinBox* ToSpin() const { return m_toSpin; }

    // Positions 0..4: triplet eighth, eighth, quarter, dotted quarter, half.
    static int TicksAt(int position);
    // A step that would leave 0..4 is ignored.
    static int Step(int position, int delta);

private:
    CRuleSpinBox* m_fromSpin = nullptr;
    CRuleSpinBox* m_toSpin = nullptr;
};

}  // namespace CX
