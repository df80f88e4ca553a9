#pragma once
// Lists and buttons shared by the property dialogs: the song's parts in a
// list, the dialog's button row, and the view a seam's dialog set belongs to.
// Integer fields are read with the range dialogs' ReadIntegerField.
#include <QString>

#include <vector>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CAppSettings;
class CCantrixView;
struct CViewCommandDialogs;
class CDialogWithHelp;

// The song's parts in list order, each with its part as item data; a part
// without a name is left out unless it is the current one, which is listed
// as "Currently Selected Part" and selected.
void FillFontPartsList(QListWidget* list, KE::CSong& song);
// The selected parts in list order; the current part when none is selected.
std::vector<KE::CStaffArrangement*> ChosenFontParts(QListWidget* list, KE::CSong& song);

// OK, Cancel and Help at the foot of the layout, wired to the dialog's accept
// and reject; more buttons can be added to the box.
QDialogButtonBox* AddDialogButtons(CDialogWithHelp* dialog, QBoxLayout* layout);

// The region dialogs' "From Staff:" and "To Staff:" rows (rows 0 and 1 of
// the grid returned).
QGridLayout* MakeStaffCombos(QWidget* parent, QComboBox*& from, QComboBox*& to);
// The region dialogs' "Range" box: From and To rows of measure, beat and
// tick fields, filled into `fields` in that order.
QGroupBox* MakeRangeFields(QWidget* parent, QLineEdit* (&fields)[6]);
// Reads the six fields as integers; the first field that holds none, else null.
QLineEdit* ReadRangeFields(QLineEdit* const (&fields)[6], int (&values)[6]);

// The program's settings; null without an application (some tests).
CAppSettings* ProgramSettings();
// The score view whose command dialogs these are; null when none is open.
CCantrixView* ViewOfDialogs(const CViewCommandDialogs& dialogs);

}  // namespace CX
