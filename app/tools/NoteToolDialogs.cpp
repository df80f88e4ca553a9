/*
 * Keeps one shared set of dialog slots, built on first use.
 */
#include "app/tools/NoteToolDialogs.h"

namespace CX {

CNoteToolDialogs& CNoteToolDialogs::Current() {
    static CNoteToolDialogs dialogs;
    return dialogs;
}

}  // namespace CX
