/*
 * Keeps one set of dialog slots for the whole program; filling skips a set slot, so scripted
 * answers survive.
 */
#include "app/tools/SignToolDialogs.h"

#include "app/tools/OrnamentAccidentalDlg.h"

namespace CX {

CSignToolDialogs& CSignToolDialogs::Current() {
    static CSignToolDialogs dialogs;
    return dialogs;
}

void CSignToolDialogs::FillProgramDialogs() {
    CSignToolDialogs& d = Current();
    if (!d.ornamentAccidental) d.ornamentAccidental = &COrnamentAccidentalDlg::Run;
}

}  // namespace CX
