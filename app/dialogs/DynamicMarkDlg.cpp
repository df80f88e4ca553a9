/*
 * Shows the type and the position of a dynamic mark as two groups of radio buttons and gives the
 * choice back as codes. Two tables tie each radio to its label and code, and a radio's id in its
 * group is its table index, so the static functions can convert both ways. TypeCode() and
 * PositionCode() read the radios at the time of the call, whether or not the dialog was accepted,
 * so the opener must check the dialog's result first.
 */
#include "app/dialogs/DynamicMarkDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"

namespace CX {
namespace {

// The order of the entries is the order of the radios on screen. A new entry needs the matching
// count in the header raised as well; a count that is too high would leave entries with a null
// label and code 0.
struct SDynamicMarkChoice {
    const char* label;
    int code;
};

// 17 is no mark of its own: "dim" follows "cresc" at 18.
constexpr SDynamicMarkChoice kDynamicTypes[CDynamicMarkDlg::kTypeCount] = {
    {"pppp", 1},  {"ppp", 2}, {"pp", 3},  {"p", 4},    {"mp", 5},  {"mf", 6},  {"f", 7},      {"ff", 8},  {"fff", 9},
    {"ffff", 10}, {"sp", 11}, {"sf", 12}, {"sfz", 13}, {"fz", 14}, {"fp", 15}, {"cresc", 16}, {"dim", 18}};
constexpr SDynamicMarkChoice kDynamicPositions[CDynamicMarkDlg::kPositionCount] = {
    {"Above Chord", 1}, {"Below Chord", 2}, {"Above Staff", 3}, {"Below Staff", 4}, {"Between Staves", 5}};

}  // namespace

// An index out of range gives 0, a code that no entry uses.
int CDynamicMarkDlg::TypeCodeOf(int index) { return index >= 0 && index < kTypeCount ? kDynamicTypes[index].code : 0; }

int CDynamicMarkDlg::PositionCodeOf(int index) {
    return index >= 0 && index < kPositionCount ? kDynamicPositions[index].code : 0;
}

// The code has to be searched for, as it is not always index + 1: code 16 is at index 15, but 18
// is at index 16, and 17 gives -1.
int CDynamicMarkDlg::TypeIndexOf(int code) {
    for (int i = 0; i < kTypeCount; ++i)
        if (kDynamicTypes[i].code == code) return i;
    return -1;
}

int CDynamicMarkDlg::PositionIndexOf(int code) {
    for (int i = 0; i < kPositionCount; ++i)
        if (kDynamicPositions[i].code == code) return i;
    return -1;
}

CDynamicMarkDlg::CDynamicMarkDlg(int typeCode, int positionCode, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_typeCode(typeCode), m_positionCode(positionCode) {
    setWindowTitle(QStringLiteral("Dynamic Mark Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* typeBox = new QGroupBox(QStringLiteral("Type of Dynamic Mark"), this);
    auto* typeGrid = new QGridLayout(typeBox);
    m_types = new QButtonGroup(this);
    for (int i = 0; i < kTypeCount; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kDynamicTypes[i].label), typeBox);
        m_types->addButton(radio, i);
        // Nine radios to a column: "sp" at index 10 goes to row 1 of the second column.
        typeGrid->addWidget(radio, i % 9, i / 9);
    }
    row->addWidget(typeBox);
    auto* positionBox = new QGroupBox(QStringLiteral("Vertical Position"), this);
    auto* positionColumn = new QVBoxLayout(positionBox);
    m_positions = new QButtonGroup(this);
    for (int i = 0; i < kPositionCount; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kDynamicPositions[i].label), positionBox);
        m_positions->addButton(radio, i);
        positionColumn->addWidget(radio);
    }
    positionColumn->addStretch();
    row->addWidget(positionBox);
    // A code missing from the table leaves its group with no radio checked, which TypeCode() and
    // PositionCode() rely on.
    if (const int t = TypeIndexOf(typeCode); t >= 0) m_types->button(t)->setChecked(true);
    if (const int p = PositionIndexOf(positionCode); p >= 0) m_positions->button(p)->setChecked(true);
    AddDialogButtons(this, layout);
}

int CDynamicMarkDlg::TypeCode() const {
    // checkedId() is -1 while no radio is checked. A mark opened with type 17 therefore keeps 17
    // unless the user picks another type.
    const int index = m_types->checkedId();
    return index >= 0 ? TypeCodeOf(index) : m_typeCode;
}

int CDynamicMarkDlg::PositionCode() const {
    const int index = m_positions->checkedId();
    return index >= 0 ? PositionCodeOf(index) : m_positionCode;
}

// The cast holds because the constructor puts only radio buttons in the group; an unknown index
// gives null.
QRadioButton* CDynamicMarkDlg::TypeRadio(int index) const { return static_cast<QRadioButton*>(m_types->button(index)); }

QRadioButton* CDynamicMarkDlg::PositionRadio(int index) const {
    return static_cast<QRadioButton*>(m_positions->button(index));
}

}  // namespace CX
