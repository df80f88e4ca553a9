#pragma once
// The score view's page-turn anticipation and pickup beats commands: each
// opens its dialog and applies the result to the song as one undo step.
#include <functional>

#include "app/shell/CommandId.h"

class QDialog;

namespace CX {

class CQVView;

class CPracticeCommands {
public:
    static constexpr int kCmdPageTurnAnticipation = CommandId::PlayPageTurnAnticipation;
    static constexpr int kCmdPickupBeats = CommandId::PlayPickupBeats;

    // Shows a dialog modally; QDialog::Accepted or QDialog::Rejected.
    using DialogRunner = std::function<int(QDialog&)>;

    // True when the command was one of these.
    static bool OnCommand(CQVView& view, int id);
    static void OnPageTurnAnticipation(CQVView& view);
    static void OnPickupBeats(CQVView& view);

    // Tests answer the dialogs themselves; an empty runner restores exec().
    static void SetDialogRunner(DialogRunner runner);
};

}  // namespace CX
