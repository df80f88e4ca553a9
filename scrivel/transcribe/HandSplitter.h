#pragma once
// Splitting a transcribed keyboard track into a right-hand and a left-hand
// track. Every chord can be divided between the hands at any point of its
// notes; a beam search over the chords, whose cost rewards small leaps inside
// a hand, keeps the hands apart and within a span, and punishes moving held
// notes between hands, chooses one division per chord. Two new tracks named
// after the source (" RH", " LH") receive the notes as new events and are
// transcribed; the source track stays as it is.
#include <cstdint>
#include <memory>

namespace KE {

class CTrack;
class CTranscriptionOptions;
class CUndoManager;
class CWrittenTrack;

struct SHandSplitResult {
    CTrack* rightHand = nullptr;
    CTrack* leftHand = nullptr;
    // Their written forms; none when the source had no chord to divide.
    std::unique_ptr<CWrittenTrack> rightWritten;
    std::unique_ptr<CWrittenTrack> leftWritten;
};

class CHandSplitter {
public:
    // At most this many paths survive each chord.
    static constexpr int kSurvivingPaths = 20;
    // Divisions keep at most this many notes in the right hand (besides all of them).
    static constexpr int kMaxRightHandNotes = 15;

    // source: the track's written form (held notes continued into every
    // slice). 1 on success; 0 after an engine error, whose stored message
    // then begins "Cannot split hands. ".
    static int SplitHands(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options,
                          CWrittenTrack& source, SHandSplitResult& result);
};

}  // namespace KE
