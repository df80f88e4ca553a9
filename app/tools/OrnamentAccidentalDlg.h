#pragma once
// The dialog that edits the accidentals above and below an ornament: one
// group of radio buttons for each side the ornament has (none, sharp,
// natural, flat, double sharp, double flat, each beside its glyph) and a
// check box whether the played notes follow.
#include <QButtonGroup>

#include "app/shell/DialogWithHelp.h"
#include "app/tools/SignToolDialogs.h"

class QCheckBox;

namespace CX {

class COrnamentAccidentalDlg : public CDialogWithHelp {
public:
    COrnamentAccidentalDlg(const QString& title, const SOrnamentAccidentals& accidentals, QWidget* parent = nullptr);

    // The dialog's answer after OK.
    SOrnamentAccidentals Result() const;
    // Radio index 0..5 of an accidental code and back (none, sharp, natural,
    // flat, double sharp, double flat).
    static int IndexOfCode(int code);
    static int CodeOfIndex(int index);

    QButtonGroup* AboveGroup() const { return m_above; }
    QButtonGroup* BelowGroup() const { return m_below; }
    QCheckBox* RegenerateBox() const { return m_regenerate; }

    // Runs the dialog modally; false when cancelled.
    static bool Run(const QString& title, SOrnamentAccidentals& accidentals);

private:
    SOrnamentAccidentals m_start;
    QButtonGroup* m_above = nullptr;
    QButtonGroup* m_below = nullptr;
    QCheckBox* m_regenerate = nullptr;
};

}  // namespace CX
