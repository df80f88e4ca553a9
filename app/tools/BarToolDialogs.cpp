/*
 * Keeps a non-owning pointer to the installed dialogs, which must outlive their use; installing
 * null brings back the default set.
 */
#include "app/tools/BarToolDialogs.h"

namespace CX {

namespace {
CBarToolDialogs* g_installedBarDialogs = nullptr;
}  // namespace

CBarToolDialogs& CBarToolDialogs::Current() {
    static CBarToolDialogs program;
    return g_installedBarDialogs ? *g_installedBarDialogs : program;
}

void CBarToolDialogs::Install(CBarToolDialogs* dialogs) { g_installedBarDialogs = dialogs; }

}  // namespace CX
