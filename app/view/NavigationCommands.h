#pragma once
// The score view's go-to, zoom and ruler-stretch commands that ask a value
// first: the dialogs answer through the view's command dialogs.
#include "app/shell/CommandId.h"
#include "scrivel/foundation/Location.h"

namespace CX {

class CCantrixView;

class CNavigationCommands {
public:
    enum ECommand {
        kCmdZoomPercentage = CommandId::ViewZoomPercentage,
        kCmdStretchSpecify = CommandId::ViewStretchSpecify,
        kCmdGoToPage = CommandId::ViewGoToPage,
        kCmdGoToMeasure = CommandId::ViewGoToMeasure,
        kCmdGoToRehearsalMark = CommandId::ViewGoToRehearsalMark,
    };

    static bool OnCommand(CCantrixView& view, int id);

    // Makes the page holding the location current (keeping the scroll
    // position) and, while stopped, puts the playback cursor there; while
    // playing, following is held off instead. False when the page could not
    // be shown.
    static bool GoToLocation(CCantrixView& view, const KE::CLocation& location);
};

}  // namespace CX
