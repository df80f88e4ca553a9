/*
 * Adds value fields to the shared region dialog and turns what the user types into members that
 * the opener reads after Accepted. Each constructor passes the base the staff combos and beat
 * fields it wants, then adds its own widgets to BodyLayout(). On OK the base accept() calls the
 * virtual ReadControls(), where an override first lets CRangeDlg read the region and then reads
 * its own fields, stopping at the first refusal. The volume and controller dialogs share one
 * implementation, which relies on their constructors setting the values before the rows are built.
 */
#include "app/dialogs/RangeValueDlgs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "scrivel/events/ControllerTable.h"
#include "scrivel/foundation/PitchName.h"

namespace CX {

namespace {

// Measure index 0, tick 0: the "from" location of the two dialogs that run from the start of the
// song to the current location.
const KE::CLocation kSongStart(0, KE::CSlice::FromTicks(0));

// The parent owns the field, so the dialogs keep plain pointers and never delete them.
QLineEdit* smallEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(70);
    return edit;
}

}  // namespace

// ---- bars per line ----

CBarsPerLineDlg::CBarsPerLineDlg(KE::CSong* song, const KE::CLocation& current, QWidget* parent)
    : CRangeDlg(kTemplateId, song, false, false, nullptr, nullptr, kSongStart, current, false, parent) {
    setWindowTitle(QStringLiteral("Number of Bars Per Line"));
    auto* row = new QHBoxLayout;
    // The field shows the default of m_bars, so pressing OK without typing hands back 4.
    m_edit = smallEdit(this);
    m_edit->setText(QString::number(m_bars));
    row->addWidget(new QLabel(QStringLiteral("Number of bars per line:"), this));
    row->addWidget(m_edit);
    row->addStretch();
    BodyLayout()->addLayout(row);
}

// The && matters: when the region is refused, the bars field is not read, so the user gets one
// message at a time. This overload has no limits, so the opener receives whatever integer was
// typed.
bool CBarsPerLineDlg::ReadControls() { return CRangeDlg::ReadControls() && ReadIntegerField(m_edit, m_bars, this); }

// ---- default layout ----

CLayoutDefaultDlg::CLayoutDefaultDlg(KE::CSong* song, const KE::CLocation& current, QWidget* parent)
    : CRangeDlg(kTemplateId, song, false, false, nullptr, nullptr, kSongStart, current, false, parent) {
    setWindowTitle(QStringLiteral("Set Default Layout"));
    // The order must match kBits in ReadControls(), because the index of a check box picks the
    // bits it clears. A new kind needs an entry in both arrays and a larger kKindCount.
    const char* const names[kKindCount] = {"Page breaks",
                                           "System breaks",
                                           "Keep measure with previous controls",
                                           "Keep system with previous controls",
                                           "Control of vertical positions of staves and systems",
                                           "Horizontal adjustment of barlines"};
    auto* box = new QVBoxLayout;
    for (int i = 0; i < kKindCount; ++i) {
        m_checks[i] = new QCheckBox(QString::fromLatin1(names[i]), this);
        // Everything starts checked, which agrees with the initial mask of all ones.
        m_checks[i]->setChecked(true);
        box->addWidget(m_checks[i]);
    }
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select all types"), this);
    auto* none = new QPushButton(QStringLiteral("Unselect all types"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter
    // could press one of these two instead of OK.
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] { SelectAllKinds(true); });
    connect(none, &QPushButton::clicked, this, [this] { SelectAllKinds(false); });
    buttons->addWidget(all);
    buttons->addWidget(none);
    box->addLayout(buttons);
    BodyLayout()->addLayout(box);
}

// Changes only the check boxes; the mask follows when ReadControls() runs.
void CLayoutDefaultDlg::SelectAllKinds(bool on) {
    for (QCheckBox* check : m_checks) check->setChecked(on);
}

bool CLayoutDefaultDlg::ReadControls() {
    if (!CRangeDlg::ReadControls()) return false;
    // The mask starts as all ones; each unchecked kind clears its bits.
    static constexpr unsigned kBits[kKindCount] = {0x01, 0x02, 0x04, 0x08, 0x10 | 0x20 | 0x80, 0x40};
    // Rebuilt from all ones on each reading, so a kind unchecked in an attempt that failed later
    // does not stay cleared. Unchecking only page breaks gives 0xFFFE; unchecking only the
    // vertical positions clears 0xB0 and gives 0xFF4F; unchecking all six gives 0xFF00.
    m_mask = 0xFFFF;
    for (int i = 0; i < kKindCount; ++i)
        if (!m_checks[i]->isChecked()) m_mask &= ~kBits[i];
    return true;
}

// ---- value pairs: volume and controllers ----

CRangeValuePairDlg::CRangeValuePairDlg(int templateId, KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from,
                                       const KE::CLocation& to, QWidget* parent)
    : CRangeDlg(templateId, song, true, false, staff, nullptr, from, to, true, parent) {}

// To be called once from the subclass constructor, after m_initial and m_ending are set, since the
// last step copies them into the new fields.
void CRangeValuePairDlg::BuildValueRows(const QString& initialLabel, const QString& endingLabel,
                                        const QString& sameText, const QString& differentText,
                                        const QString& initialNote, const QString& endingNote) {
    auto* grid = new QGridLayout;
    m_initialEdit = smallEdit(this);
    m_endingEdit = smallEdit(this);
    m_same = new QRadioButton(sameText, this);
    m_differentRadio = new QRadioButton(differentText, this);
    // The explicit group makes exactly these two exclude each other, whatever other radio buttons
    // the dialog holds.
    auto* group = new QButtonGroup(this);
    group->addButton(m_same);
    group->addButton(m_differentRadio);
    grid->addWidget(new QLabel(initialLabel, this), 0, 0);
    grid->addWidget(m_initialEdit, 0, 1);
    grid->addWidget(new QLabel(initialNote, this), 0, 2);
    grid->addWidget(m_same, 1, 0, 1, 3);
    grid->addWidget(m_differentRadio, 2, 0, 1, 3);
    grid->addWidget(new QLabel(endingLabel, this), 3, 0);
    grid->addWidget(m_endingEdit, 3, 1);
    grid->addWidget(new QLabel(endingNote, this), 3, 2);
    BodyLayout()->addLayout(grid);
    // textEdited fires for typing but not for setText(), so filling the field from WriteControls()
    // does not flip the choice to "different".
    connect(m_endingEdit, &QLineEdit::textEdited, this, [this] { m_differentRadio->setChecked(true); });
    // The base constructor ran before these fields existed, so they get their first contents here.
    WriteControls();
}

void CRangeValuePairDlg::WriteControls() {
    CRangeDlg::WriteControls();
    // Until BuildValueRows() has run there are no value fields, and a call can only refresh the
    // region. Testing one pointer is enough because the rows are created together.
    if (!m_initialEdit) return;
    m_initialEdit->setText(QString::number(m_initial));
    m_endingEdit->setText(QString::number(m_ending));
    (m_different ? m_differentRadio : m_same)->setChecked(true);
}

// The ending field is read and checked under either radio button, and m_ending is not set to
// m_initial when "same" is chosen. Openers therefore have to consult EndingDifferent() before
// using EndingValue().
bool CRangeValuePairDlg::ReadControls() {
    if (!CRangeDlg::ReadControls()) return false;
    // The default limits 0 and -1 make this false, and then any integer passes. With 1 and 127 it
    // is true.
    const bool check = m_maximum >= m_minimum;
    // Locals keep the pair consistent: if the initial field holds 90 and the ending field "abc",
    // the refusal leaves both members as they were.
    int initial = m_initial;
    int ending = m_ending;
    if (!ReadIntegerField(m_initialEdit, initial, m_minimum, m_maximum, check, this)) return false;
    if (!ReadIntegerField(m_endingEdit, ending, m_minimum, m_maximum, check, this)) return false;
    m_initial = initial;
    m_ending = ending;
    m_different = m_differentRadio->isChecked();
    return true;
}

CVolumeDlg::CVolumeDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to,
                       int initialVolume, QWidget* parent)
    : CRangeValuePairDlg(kTemplateId, song, staff, from, to, parent) {
    setWindowTitle(QStringLiteral("Set Volume in Region"));
    // A volume of 0 is refused, unlike in the controller dialog, whose ranges start at 0.
    m_minimum = 1;
    m_maximum = 127;
    m_initial = initialVolume;
    m_ending = initialVolume;
    BuildValueRows(QStringLiteral("Channel Volume:"), QStringLiteral("Ending volume:"),
                   QStringLiteral("Ending volume is same as initial volume"),
                   QStringLiteral("Ending volume is different than initial volume"), QStringLiteral("(1 to 127)"),
                   QStringLiteral("(1 to 127)"));
}

CGenericControllerValueDlg::CGenericControllerValueDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from,
                                                       const KE::CLocation& to, int controller, int initialValue,
                                                       QWidget* parent)
    : CRangeValuePairDlg(kTemplateId, song, staff, from, to, parent), m_controller(controller) {
    // The table entry supplies both the title and the range. A null entry leaves the name in the
    // title empty and makes IsKnownController() false.
    const KE::SControllerInfo* info = KE::FindControllerInfo(controller);
    m_known = info != nullptr;
    setWindowTitle(QStringLiteral("Set %1 in Region").arg(info ? QString::fromLatin1(info->name) : QString()));
    QString range;
    // An unknown controller becomes -1 and so reaches the default branch, as does a known one with
    // a display type not listed. There the limits stay 0 and -1, which turns the range check off,
    // and the note beside the fields stays empty.
    switch (info ? info->displayType : -1) {
    case 0:
    case 1:
        m_minimum = 0;
        m_maximum = 127;
        range = QStringLiteral("(0 to 127)");
        break;
    case 3:
    case 4:
    case 7:
        m_minimum = 0;
        m_maximum = 16383;
        range = QStringLiteral("(0 to 16383)");
        break;
    case 8:
        // A switch: checked against 0..127 like the plain kinds.
        m_minimum = 0;
        m_maximum = 127;
        range = QStringLiteral("(0 or 127)");
        break;
    default:
        break;
    }
    // Both must be set before BuildValueRows(), which shows them; the ending value starts equal to
    // the initial one.
    m_initial = initialValue;
    m_ending = initialValue;
    BuildValueRows(QStringLiteral("Initial value:"), QStringLiteral("Ending value:"),
                   QStringLiteral("Ending value is same as initial value"),
                   QStringLiteral("Ending value is different than initial value"), range, range);
}

// ---- pan ----

void CPanDlg::SplitPan(int pan, bool& right, int& magnitude) {
    // The split lies between 63 and 64, so 0 becomes left 63, 63 left 0, 64 right 1 and 127 right
    // 64.
    right = pan >= 64;
    magnitude = right ? pan - 63 : 63 - pan;
}

// Undoes SplitPan() for 0 to 127: right 37 gives 100, left 13 gives 50. Right 0 and left 0 both
// give 63, which SplitPan() shows as left. The magnitude is not checked here; readSide() limits it
// first.
int CPanDlg::JoinPan(bool right, int magnitude) { return right ? magnitude + 63 : 63 - magnitude; }

CPanDlg::CPanDlg(KE::CSong* song, KE::CTrack* staff, const KE::CLocation& from, const KE::CLocation& to, int initialPan,
                 QWidget* parent)
    : CRangeDlg(kTemplateId, song, true, false, staff, nullptr, from, to, true, parent), m_initial(initialPan) {
    setWindowTitle(QStringLiteral("Set Pan in Region"));
    // Builds one box with field and side buttons. The pointers are taken by reference, so each
    // call fills the members it is given. Every side has its own button group, so choosing an
    // initial side leaves the ending side alone.
    auto side = [this](const QString& title, QLineEdit*& edit, QRadioButton*& left, QRadioButton*& right) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        edit = smallEdit(this);
        left = new QRadioButton(QStringLiteral("Left"), this);
        right = new QRadioButton(QStringLiteral("Right"), this);
        auto* group = new QButtonGroup(this);
        group->addButton(left);
        group->addButton(right);
        row->addWidget(edit);
        row->addWidget(left);
        row->addWidget(right);
        return box;
    };
    BodyLayout()->addWidget(side(QStringLiteral("Initial Pan"), m_initialEdit, m_initialLeft, m_initialRight));
    m_same = new QRadioButton(QStringLiteral("Ending pan is same as initial pan"), this);
    m_differentRadio = new QRadioButton(QStringLiteral("Ending pan is different than initial pan"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_same);
    group->addButton(m_differentRadio);
    BodyLayout()->addWidget(m_same);
    BodyLayout()->addWidget(m_differentRadio);
    BodyLayout()->addWidget(side(QStringLiteral("Ending Pan"), m_endingEdit, m_endingLeft, m_endingRight));
    bool right = false;
    int magnitude = 0;
    // An initial pan of 100 is shown as 37 with Right checked.
    SplitPan(m_initial, right, magnitude);
    m_initialEdit->setText(QString::number(magnitude));
    (right ? m_initialRight : m_initialLeft)->setChecked(true);
    // Left 0 is pan 63, the same as the default of m_ending; the ending side does not start from
    // the initial pan.
    m_endingEdit->setText(QStringLiteral("0"));
    m_endingLeft->setChecked(true);
    m_same->setChecked(true);
    connect(m_endingEdit, &QLineEdit::textEdited, this, [this] { m_differentRadio->setChecked(true); });
}

// Only the right button is passed, since the group guarantees that left is the opposite. On a
// refusal pan keeps its value. The limits keep the result within 0 to 127.
bool CPanDlg::readSide(QLineEdit* edit, QRadioButton* right, int& pan) {
    // Right reaches 64, so that 127 can be had; left stops at 63 (0).
    const bool isRight = right->isChecked();
    int magnitude = 0;
    if (!ReadIntegerField(edit, magnitude, 0, isRight ? 64 : 63, true, this)) return false;
    pan = JoinPan(isRight, magnitude);
    return true;
}

bool CPanDlg::ReadControls() {
    if (!CRangeDlg::ReadControls()) return false;
    // Both sides go to locals first, so a refused ending pan does not leave a new initial pan
    // behind. As with the value pairs, the ending side is checked even when "same" is selected.
    int initial = m_initial;
    int ending = m_ending;
    if (!readSide(m_initialEdit, m_initialRight, initial) || !readSide(m_endingEdit, m_endingRight, ending))
        return false;
    m_initial = initial;
    m_ending = ending;
    m_different = m_differentRadio->isChecked();
    return true;
}

// ---- grace notes and keyswitches ----

CTranscribeGraceNotesDlg::CTranscribeGraceNotesDlg(KE::CSong* song, KE::CTrack* fromStaff, KE::CTrack* toStaff,
                                                   const KE::CLocation& from, const KE::CLocation& to, QWidget* parent)
    : CRangeDlg(kTemplateId, song, true, true, fromStaff, toStaff, from, to, true, parent) {
    // No fields are added, so the inherited reading and validation suffice; asking for both staff
    // combos is what sets this dialog apart.
    setWindowTitle(QStringLiteral("Transcribe Grace Notes"));
}

// Shows each pitch twice, as a number and as a name, and keeps the two in step while the user
// types.
CConvertNotesToKeyswitchsDlg::CConvertNotesToKeyswitchsDlg(KE::CSong* song, KE::CTrack* staff,
                                                           const KE::CLocation& from, const KE::CLocation& to,
                                                           QWidget* parent)
    : CRangeDlg(kTemplateId, song, true, false, staff, nullptr, from, to, true, parent) {
    setWindowTitle(QStringLiteral("Convert Notes to Keyswitch Commands"));
    auto* box = new QGroupBox(QStringLiteral("Convert notes pitches in range"), this);
    auto* grid = new QGridLayout(box);
    m_fromNumber = smallEdit(this);
    m_fromName = smallEdit(this);
    m_toNumber = smallEdit(this);
    m_toName = smallEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("from pitch:"), this), 0, 0);
    grid->addWidget(m_fromNumber, 0, 1);
    grid->addWidget(m_fromName, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("to pitch:"), this), 1, 0);
    grid->addWidget(m_toNumber, 1, 1);
    grid->addWidget(m_toName, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(middle-C = 60)"), this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("(middle-C = C4)"), this), 2, 2);
    BodyLayout()->addWidget(box);
    m_fromNumber->setText(QString::number(m_fromPitch));
    m_fromName->setText(QStringLiteral("C4"));
    m_toNumber->setText(QString::number(m_toPitch));
    m_toName->setText(QStringLiteral("E4"));
    // Each face of a pitch rewrites the other.
    auto link = [this](QLineEdit* number, QLineEdit* name) {
        // textEdited is needed here: the setText() on the partner field does not emit it, so the
        // two handlers cannot trigger each other or rewrite text under the cursor. The pointers
        // are captured by value because link's parameters are gone when the signal arrives.
        connect(number, &QLineEdit::textEdited, this, [number, name] {
            bool ok = false;
            const int pitch = number->text().trimmed().toInt(&ok);
            std::string text;
            // Half-typed or out-of-range numbers leave the name as it was. The range test has to
            // come before the cast to BYTE, which would turn 300 into 44.
            if (ok && pitch >= 0 && pitch <= 127 && KE::FormatPitchShort(BYTE(pitch), text))
                name->setText(QString::fromStdString(text));
        });
        connect(name, &QLineEdit::textEdited, this, [number, name] {
            int pitch = 0;
            // A name that does not parse leaves the number field at its last value.
            if (KE::ParsePitchShort(name->text().trimmed().toStdString(), pitch))
                number->setText(QString::number(pitch));
        });
    };
    link(m_fromNumber, m_fromName);
    link(m_toNumber, m_toName);
}

// Only the number fields are read. A name counts through the number it wrote while being typed, so
// one that never parsed has no effect on the result.
bool CConvertNotesToKeyswitchsDlg::ReadControls() {
    if (!CRangeDlg::ReadControls()) return false;
    int from = m_fromPitch;
    int to = m_toPitch;
    if (!ReadIntegerField(m_fromNumber, from, 0, 127, true, this)) return false;
    if (!ReadIntegerField(m_toNumber, to, 0, 127, true, this)) return false;
    m_fromPitch = from;
    m_toPitch = to;
    return true;
}

}  // namespace CX
