/*
 * Keeps an unowned pointer to the installed dialog set; while it is null, callers share one
 * function-local static set instead.
 */
#include "app/tools/TextToolDialogs.h"

namespace CX {

namespace {
CTextToolDialogs* g_installedTextDialogs = nullptr;
}  // namespace

CTextToolDialogs& CTextToolDialogs::Current() {
    static CTextToolDialogs program;
    return g_installedTextDialogs ? *g_installedTextDialogs : program;
}

void CTextToolDialogs::Install(CTextToolDialogs* dialogs) { g_installedTextDialogs = dialogs; }

}  // namespace CX
