#pragma once
// The score view's commands over the whole song: deleting measures,
// transcribing staves again, the pickup-beat options and transposition, and
// showing concert or instrument-transposed pitches.
#include <QString>

namespace CX {

class CCantrixView;

class CMeasureCommands {
public:
    static constexpr int kCmdDeleteMeasures = 35253;
    static constexpr int kCmdRetranscribe = 32796;
    static constexpr int kCmdPickupBeats = 32842;
    static constexpr int kCmdTransposeActual = 42034;
    static constexpr int kCmdTransposeInstrumentKey = 42035;
    static constexpr int kCmdShowConcertPitches = 42836;
    static constexpr int kCmdShowTransposedPitches = 42837;

    static bool OnCommand(CCantrixView& view, int id);
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text);

    static void DeleteMeasures(CCantrixView& view);
    static void Retranscribe(CCantrixView& view);
    static void ShowPitches(CCantrixView& view, bool transposed);
    // False when cancelled; `all` is left as preset with at most one part.
    static bool AskApplyToAllParts(CCantrixView& view, const QString& question, bool& all);
};

}  // namespace CX
