#pragma once
// The score view's commands that replace a staff by staves the transcription
// computes anew (hands, drums, voices, melody and accompaniment), convert
// staves to single notes, and apply the fix-ups recommended after a MIDI
// file was opened.
#include <vector>

#include "app/shell/CommandId.h"
#include "scrivel/transcribe/ImportFixUp.h"

namespace KE {
class CTrack;
class CTranscriptionOptions;
}  // namespace KE

namespace CX {

class CCantrixView;

class CSplitCommands {
public:
    using SFixUpSwitches = KE::CImportFixUp::SSwitches;
    static constexpr int kCmdSplitHands = CommandId::StaffSplitHands;
    static constexpr int kCmdSplitDrums = CommandId::StaffSplitDrums;
    static constexpr int kCmdSplitVoices = CommandId::StaffSplitVoices;
    static constexpr int kCmdSplitMelody = CommandId::StaffSplitMelody;
    static constexpr int kCmdConvertToSoloNotes = CommandId::StaffConvertToSoloNotes;

    static bool OnCommand(CCantrixView& view, int id);

    static void SplitHands(CCantrixView& view);
    static void SplitDrums(CCantrixView& view);
    static void SplitVoices(CCantrixView& view, bool melody);
    static void ConvertToSoloNotes(CCantrixView& view);
    // After a MIDI file opened: offers the fix-ups the settings ask to be
    // recommended and applies the chosen ones.
    static void OfferImportFixUps(CCantrixView& view);
    static void OfferImportFixUps(CCantrixView& view, const SFixUpSwitches& switches);

    // The program's transcription options (defaults without settings).
    static void ReadTranscriptionOptions(KE::CTranscriptionOptions& options);
};

}  // namespace CX
