/*
 * Connects the program's dialogs to the seams that ask for them: the tools' shared sets are filled
 * at once, the view commands' through a stored function.
 */
#include "app/dialogs/ProgramDialogs.h"

#include "app/tools/GraphToolDialogs.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/SpanToolDialogs.h"
#include "app/tools/TextToolDialogs.h"
#include "app/view/ViewCommandDialogs.h"

namespace CX {

void InstallProgramDialogs() {
    FillToolDialogs();
    FillSpanToolDialogs(CSpanToolDialogs::Current());
    FillTextToolDialogs(CTextToolDialogs::Current());
    FillGraphDialogs(CGraphToolDialogs::Current());
    FillLyricChordToolDialogs(CLyricChordToolDialogs::Current());
    // Only stored here: no view exists yet, so the function fills whichever set it is later
    // handed.
    CViewCommandDialogs::ProgramFiller() = [](CViewCommandDialogs& dialogs) {
        FillRegionDialogs(dialogs);
        FillPropertyDialogs(dialogs);
        FillCleanUpDialogs(dialogs);
        FillStaffDialogs(dialogs);
        FillChordDialogs(dialogs);
        FillSoundDialogs(dialogs);
        FillTransposeDialogs(dialogs);
        FillPartDialogs(dialogs);
    };
}

}  // namespace CX
