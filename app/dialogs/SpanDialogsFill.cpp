// The symbol tool's dialog seam answered by the program's symbol dialog.
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/SymbolDlg.h"
#include "app/tools/SpanToolDialogs.h"

namespace CX {

void FillSpanToolDialogs(CSpanToolDialogs& dialogs) {
    if (!dialogs.selectSymbol) dialogs.selectSymbol = &CSymbolDlg::Run;
}

}  // namespace CX
