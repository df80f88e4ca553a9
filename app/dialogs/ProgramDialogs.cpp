#include "app/dialogs/ProgramDialogs.h"

#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/TextToolDialogs.h"
#include "app/view/ViewCommandDialogs.h"

namespace CX {

void InstallProgramDialogs() {
    FillToolDialogs();
    FillTextToolDialogs(CTextToolDialogs::Current());
    FillLyricChordToolDialogs(CLyricChordToolDialogs::Current());
    CViewCommandDialogs::ProgramFiller() = [](CViewCommandDialogs& dialogs) {
        FillRegionDialogs(dialogs);
        FillPropertyDialogs(dialogs);
        FillCleanUpDialogs(dialogs);
        FillStaffDialogs(dialogs);
        FillChordDialogs(dialogs);
        FillSoundDialogs(dialogs);
    };
}

}  // namespace CX
