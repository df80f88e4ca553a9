#pragma once
// The Region menu's clean-up commands (stray rests, overlaps, inaudible notes)
// and the selection of notes by criteria.
#include <QString>

#include "app/shell/CommandId.h"

namespace CX {

class CCantrixView;

class CCleanUpCommands {
public:
    enum ECommand {
        kCmdRemoveRests = CommandId::RegionRemoveRests,
        kCmdRemoveRestsSmallerThan8th = CommandId::RegionRemoveRestsSmallerThan8th,
        kCmdSelectByCriteria = CommandId::RegionSelectByCriteria,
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
