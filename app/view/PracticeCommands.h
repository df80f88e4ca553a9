#pragma once
// The score view's practice loops, page-turn anticipation and pickup beats
// commands: practice plays a stretch of the song several times with a
// count-down and a tempo that moves from a start to an end percentage; the
// other two open their dialogs and apply the result as one undo step.
#include <QString>
#include <functional>

#include "app/shell/CommandId.h"

class QDialog;

namespace CX {

class CQVView;

class CPracticeCommands {
public:
    static constexpr int kCmdPageTurnAnticipation = CommandId::PlayPageTurnAnticipation;
    static constexpr int kCmdPickupBeats = CommandId::PlayPickupBeats;
    static constexpr int kCmdSetup = CommandId::PlayPracticeSetup;
    static constexpr int kCmdStart = CommandId::PlayPracticeStart;
    static constexpr int kCmdLoopSelectedRegion = CommandId::PlayPracticeSelectedRegion;
    static constexpr int kCmdLoopPreviousMark = CommandId::PlayPracticeLoopPreviousMark;
    static constexpr int kCmdLoopNextMark = CommandId::PlayPracticeLoopNextMark;
    static constexpr int kCmdSetPositionHelp = CommandId::PlaySetPositionHelp;

    // The set-up dialog's two closing buttons (its end codes).
    static constexpr int kSaveAndExit = 1810;
    static constexpr int kSaveAndBegin = 1811;
    static constexpr const char* kTickPrefix = "~tick~";
    static constexpr const char* kPositionHelp =
        "Hold down the 'P' key while clicking the mouse button at the location where you want to set the new "
        "playback position.";

    // A view's practice range and loop settings; the loop settings start as
    // the program's defaults ("Practice").
    struct SPractice {
        // "~tick~" and a song tick, or a rehearsal mark's text; empty: not set up.
        QString startText;
        QString endText;
        int loops = 3;
        int initialPause = 5;
        int pauseBetween = 4;
        int startPercent = 100;
        int endPercent = 100;
    };
    static SPractice& Practice(CQVView& view);
    // The same without making one: null before the view's first practice use.
    static const SPractice* FindPractice(const CQVView& view);

    // Shows a dialog modally; its end code (QDialog::Rejected when cancelled).
    using DialogRunner = std::function<int(QDialog&)>;

    // True when the command was one of these.
    static bool OnCommand(CQVView& view, int id);
    static void OnPageTurnAnticipation(CQVView& view);
    static void OnPickupBeats(CQVView& view);
    static void OnPracticeSetup(CQVView& view);
    // With `regionOption` a complete region becomes the range first.
    static void StartPractice(CQVView& view, bool regionOption);
    static void OnLoopSelectedRegion(CQVView& view);
    static void OnLoopAtRehearsalMark(CQVView& view, bool next);

    // A location text as a song tick: the start's is -1 when it names a mark
    // that is gone; the end falls back to the score's current location.
    static long StartTickOf(CQVView& view, const QString& text);
    static long EndTickOf(CQVView& view, const QString& text);
    static QString TickText(long tick) { return QStringLiteral("~tick~%1").arg(tick); }

    // Tests answer the dialogs themselves; an empty runner restores exec().
    static void SetDialogRunner(DialogRunner runner);
};

}  // namespace CX
