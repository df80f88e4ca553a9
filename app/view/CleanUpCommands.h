#pragma once
// The Region menu's clean-up commands (stray rests, overlaps, inaudible notes)
// and the selection of notes by criteria.
#include <QString>

namespace CX {

class CCantrixView;

class CCleanUpCommands {
public:
    enum ECommand {
        kCmdRemoveOverlaps = 43162,
        kCmdRemoveRestsAndOverlaps = 43163,
        kCmdRemoveRests = 43161,
        kCmdRemoveRestsSmallerThan16th = 43164,
        kCmdRemoveRestsSmallerThan8th = 43165,
        kCmdRemoveRestsSmallerThanQuarter = 43166,
        kCmdRemoveRestsSmallerThanHalf = 42815,
        kCmdRemoveInaudibleNotes = 43185,
        kCmdSelectByCriteria = 42814,
        kCmdSelectTopMelody = 42822,
        kCmdSelectAccompaniment = 42818,
        kCmdSelectUpperVoice = 42819,
        kCmdSelectLowerVoice = 42820,
    };
    static constexpr int kDefaultMinRest = 7680;
    static constexpr int kDefaultInaudibleTicks = 30;
    static constexpr int kDefaultInaudibleVelocity = 20;

    static bool OnCommand(CCantrixView& view, int id);
    // Enabled, checked and text of the rest items; false when not one of these.
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text);

    static void RemoveRestsAndOverlaps(CCantrixView& view, bool rests, bool overlaps, const QString& name);
    static void RemoveInaudibleNotes(CCantrixView& view);
    static void SelectNotesByCriteria(CCantrixView& view, int criterion, bool direct);

    // The stored minimum rest kept, in ticks.
    static int MinRestKept();
    static void SetMinRestKept(int ticks);
};

}  // namespace CX
