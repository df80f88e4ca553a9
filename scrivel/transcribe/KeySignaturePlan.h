#pragma once
// The key of every measure of a song's written tracks: taken from the
// conductor's key-signature events, detected from the written notes, or the
// caller's fixed key. The plan names the key events it consumes; the driver
// deletes them from the conductor when it writes the keys into the measures.
#include <optional>
#include <vector>

#include "scrivel/transcribe/WrittenMeasure.h"

namespace KE {

class CConductor;
class CEventKeySig;
class CEventStream;
class CTrack;
class CMeasureGrid;
class CWrittenTrack;

class CKeySignaturePlan {
public:
    // The keys of the first measures; every later measure takes `rest`.
    std::vector<SWrittenKey> measures;
    SWrittenKey rest;
    std::vector<CEventKeySig*> consumedEvents;

    const SWrittenKey& GetKey(int measure) const;
    void ApplyTo(CWrittenTrack& written) const;

    // One key for every measure; with keyChangeFlag every measure after the
    // first is marked as a key change, the first never.
    static CKeySignaturePlan Uniform(const CKeySigDef& key, bool keyChangeFlag);
    // Each key event from its own measure on (the measures before the first
    // event in C major), every measure marked as a key change; the events are
    // consumed. concertPitch: the keys are sounding keys.
    static CKeySignaturePlan FromKeyEvents(const CConductor& conductor, const CMeasureGrid& grid, bool concertPitch);
    static CKeySignaturePlan FromKeyEvents(const CEventStream* stream, const CMeasureGrid& grid, bool concertPitch);
};

// C major: no accidentals.
CKeySigDef GetKeyWithoutAccidentals();

// The major key that needs the fewest accidentals in the tracks' measures;
// on equal counts the one whose scale holds the most written note length,
// then the lower tonic (C major without notes).
CKeySigDef DetectKeySignature(const std::vector<const CWrittenTrack*>& tracks);

// The song's keys at the end of a run: the file's key events when it had
// some (a single event without accidentals is consumed and the key detected
// instead); else the detected key when keyCount is negative; else the
// caller's key.
CKeySignaturePlan PlanSongKeySignatures(const CConductor& conductor, const CMeasureGrid& grid,
                                        const std::vector<const CWrittenTrack*>& tracks, int keyCount, int keyKind,
                                        bool keyChangeFlag, bool concertPitch);

// The keys of a track that has key events of its own (a transposing
// instrument's key read from its track chunk): they hold on its staff in
// place of the song's. None when the track has no key events.
std::optional<CKeySignaturePlan> PlanTrackKeySignatures(const CTrack& track, const CMeasureGrid& grid,
                                                        bool concertPitch);

}  // namespace KE
