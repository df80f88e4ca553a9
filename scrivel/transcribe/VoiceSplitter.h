#pragma once
// Divides the notes of a written measure into an upper and a lower voice
// where held and newly struck notes (or ending and continuing ones) meet in a
// chord, carries the division along tie chains, marks the stretches that need
// two voices as split zones, and returns everything else to a single voice.
#include <cstdint>
#include <vector>

#include "scrivel/engrave/ScratchVector.h"

namespace KE {

class CWrittenMeasure;
class CWrittenSlice;
class CWrittenTrack;
struct CWrittenSegment;

class CVoiceSplitter {
public:
    CVoiceSplitter(CWrittenTrack& written, CWrittenMeasure& measure);

    // Nothing happens in a measure without notes.
    void SplitVoices();

    // After the clean-up: a two-voice stretch of the measure left with notes
    // in one voice only returns to a single voice; in the others each voice
    // that comes in after the stretch's start starts it with a rest.
    static void MarkLateEntryRests(CWrittenMeasure& measure);

    // The beat and sub-beat the split orders positions by.
    static void GetBeats(const CWrittenMeasure& measure, std::int32_t& beat, std::int32_t& subBeat);

private:
    void splitChords();
    void splitSliceAt(CWrittenSlice* slice, CWrittenSegment* at, int atVoice);
    void propagateForwards(CWrittenSlice* slice, CWrittenSegment* split, bool upper);
    void propagateBackwards(CWrittenSlice* slice, CWrittenSegment* split);
    int voiceByPitch(const CWrittenSegment* piece, int splitPitch, bool upper) const;
    void markTwoVoiceRegions();
    void splitTupletZones();
    void settlePlainBeats();
    void decideRemainingRuns();
    void decideRunByNeighbours(const std::vector<CWrittenSlice*>& run, const std::vector<CWrittenSlice*>& neighbours);
    std::int32_t lengthInMeasure(const CWrittenSegment* piece) const;
    bool isSplitSlice(const CWrittenSlice* slice) const;

    CWrittenMeasure& m_measure;
    CScratchVector<CWrittenSlice*> m_sliceStore;
    std::vector<CWrittenSlice*>& m_slices = *m_sliceStore;  // slices with pieces, in position order
};

}  // namespace KE
