#pragma once
// The score view's commands over the whole song: deleting measures,
// transcribing staves again, transposition, and
// showing concert or instrument-transposed pitches.
#include <QString>

#include "app/shell/CommandId.h"

namespace CX {

class CCantrixView;

class CMeasureCommands {
public:
    static constexpr int kCmdDeleteMeasures = CommandId::MeasuresDelete;
    static constexpr int kCmdRetranscribe = CommandId::StaffRetranscribe;
    static constexpr int kCmdShowConcertPitches = CommandId::StaffShowConcertPitches;
    static constexpr int kCmdShowTransposedPitches = CommandId::StaffShowTransposedPitches;

    static bool OnCommand(CCantrixView& view, int id);
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text);

    static void DeleteMeasures(CCantrixView& view);
    static void Retranscribe(CCantrixView& view);
    static void ShowPitches(CCantrixView& view, bool transposed);
    // False when cancelled; `all` is left as preset with at most one part.
    static bool AskApplyToAllParts(CCantrixView& view, const QString& question, bool& all);
};

}  // namespace CX
