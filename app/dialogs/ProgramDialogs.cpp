#include "app/dialogs/ProgramDialogs.h"

#include "app/view/ViewCommandDialogs.h"

namespace CX {

void InstallProgramDialogs() {
    FillToolDialogs();
    CViewCommandDialogs::ProgramFiller() = [](CViewCommandDialogs& dialogs) {
        FillRegionDialogs(dialogs);
        FillPropertyDialogs(dialogs);
        FillCleanUpDialogs(dialogs);
        FillStaffDialogs(dialogs);
        FillChordDialogs(dialogs);
        FillSoundDialogs(dialogs);
        FillPartDialogs(dialogs);
    };
}

}  // namespace CX
