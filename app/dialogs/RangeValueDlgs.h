#pragma once
// The small region dialogs of the edit tools: each adds a value or two to the
// region and hands them back; the opener applies them in its own edit.
#include "app/dialogs/RangeDlgBase.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace CX {

// "Number of Bars Per Line": from the first measure to the score's current location.
class CBarsPerLineDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 2261;
    CBarsPerLineDlg(KE::CSong* song, const KE::CLocation& current, QWidget* parent = nullptr);
    int BarsPerLine() const { return m_bars; }
    QLineEdit* BarsEdit() const { return m_edit; }

protected:
    bool ReadControls() override;

private:
    int m_bars = 4;
    QLineEdit* m_edit = nullptr;
};

// "Set Default Layout": which kinds of layout items go back to the default.
class CLayoutDefaultDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 30298;
    static constexpr int kKindCount = 6;
    CLayoutDefaultDlg(KE::CSong* song, const KE::CLocation& current, QWidget* parent = nullptr);
    // Bit 0 page breaks, 1 system breaks, 2 keep measure with previous, 3 keep
    // system with previous, 4, 5 and 7 vertical positions, 6 horizontal
    // barline adjustment; the high byte stays set.
    unsigned KindsMask() const { return m_mask; }
    QCheckBox* KindCheck(int index) const { return m_checks[index]; }
    void SelectAllKinds(bool on);

protected:
    bool ReadControls() override;

private:
    unsigned m_mask = 0xFFFF;
    QCheckBox* m_checks[kKindCount] = {};
};

// Initial value and an ending value that is the same or different: the
// volume, pan and controller dialogs share this.
class CRangeValuePairDlg : public CRangeDlg {
public:
    int InitialValue() const { return m_initial; }
    int EndingValue() const { return m_ending; }
    bool EndingDifferent() const { return m_different; }
    QLineEdit* InitialEdit() const { return m_initialEdit; }
    QLineEdit* EndingEdit() const { return m_endingEdit; }
    QRadioButton* SameRadio() const { return m_same; }
    QRadioButton* DifferentRadio() const { return m_differentRadio; }

protected:
    CRangeValuePairDlg(int templateId, KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from,
                       const KE::CLocation& to, QWidget* parent);
    // The value rows; the ending field switches the radio to "different" when typed in.
    void BuildValueRows(const QString& initialLabel, const QString& endingLabel, const QString& sameText,
                        const QString& differentText, const QString& initialNote, const QString& endingNote);
    bool ReadControls() override;
    void WriteControls() override;
    // 0..-1: no range check.
    int m_minimum = 0;
    int m_maximum = -1;
    int m_initial = 0;
    int m_ending = 0;
    bool m_different = false;
    QLineEdit* m_initialEdit = nullptr;
    QLineEdit* m_endingEdit = nullptr;
    QRadioButton* m_same = nullptr;
    QRadioButton* m_differentRadio = nullptr;
};

class CVolumeDlg : public CRangeValuePairDlg {
public:
    static constexpr int kTemplateId = 1779;
    CVolumeDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to,
               int initialVolume, QWidget* parent = nullptr);
};

class CGenericControllerValueDlg : public CRangeValuePairDlg {
public:
    static constexpr int kTemplateId = 1819;
    CGenericControllerValueDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to,
                               int controller, int initialValue, QWidget* parent = nullptr);
    // False for a controller the table does not hold: the opener does not show it.
    bool IsKnownController() const { return m_known; }
    int Controller() const { return m_controller; }

private:
    int m_controller;
    bool m_known = false;
};

// Pan 0..127 shown as a side and a magnitude (63 is the centre both ways).
class CPanDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 1794;
    CPanDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to, int initialPan,
            QWidget* parent = nullptr);

    int InitialPan() const { return m_initial; }
    int EndingPan() const { return m_ending; }
    bool EndingDifferent() const { return m_different; }

    // Side (true right) and magnitude of a pan value, and back.
    static void SplitPan(int pan, bool& right, int& magnitude);
    static int JoinPan(bool right, int magnitude);

    QLineEdit* InitialEdit() const { return m_initialEdit; }
    QLineEdit* EndingEdit() const { return m_endingEdit; }
    QRadioButton* InitialRight() const { return m_initialRight; }
    QRadioButton* InitialLeft() const { return m_initialLeft; }
    QRadioButton* EndingRight() const { return m_endingRight; }
    QRadioButton* EndingLeft() const { return m_endingLeft; }
    QRadioButton* DifferentRadio() const { return m_differentRadio; }

protected:
    bool ReadControls() override;

private:
    bool readSide(QLineEdit* edit, QRadioButton* right, int& pan);

    int m_initial;
    int m_ending = 63;
    bool m_different = false;
    QLineEdit* m_initialEdit = nullptr;
    QLineEdit* m_endingEdit = nullptr;
    QRadioButton* m_initialLeft = nullptr;
    QRadioButton* m_initialRight = nullptr;
    QRadioButton* m_endingLeft = nullptr;
    QRadioButton* m_endingRight = nullptr;
    QRadioButton* m_same = nullptr;
    QRadioButton* m_differentRadio = nullptr;
};

// "Transcribe Grace Notes": a region between two staves.
class CTranscribeGraceNotesDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 2036;
    CTranscribeGraceNotesDlg(KE::CSong* song, KE::CTrack* fromStaff, KE::CTrack* toStaff, const KE::CLocation& from,
                             const KE::CLocation& to, QWidget* parent = nullptr);
};

// "Convert Notes to Keyswitch Commands": a pitch range as numbers or names.
class CConvertNotesToKeyswitchsDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 2148;
    CConvertNotesToKeyswitchsDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to,
                                 QWidget* parent = nullptr);
    int FromPitch() const { return m_fromPitch; }
    int ToPitch() const { return m_toPitch; }
    QLineEdit* FromPitchEdit() const { return m_fromNumber; }
    QLineEdit* FromNameEdit() const { return m_fromName; }
    QLineEdit* ToPitchEdit() const { return m_toNumber; }
    QLineEdit* ToNameEdit() const { return m_toName; }

protected:
    bool ReadControls() override;

private:
    int m_fromPitch = 48;
    int m_toPitch = 52;
    QLineEdit* m_fromNumber = nullptr;
    QLineEdit* m_fromName = nullptr;
    QLineEdit* m_toNumber = nullptr;
    QLineEdit* m_toName = nullptr;
};

}  // namespace CX
