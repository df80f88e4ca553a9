/*
 * Holds one program-wide set of dialog slots, created on first use.
 */
#include "app/tools/GraphToolDialogs.h"

namespace CX {

CGraphToolDialogs& CGraphToolDialogs::Current() {
    static CGraphToolDialogs dialogs;
    return dialogs;
}

}  // namespace CX
