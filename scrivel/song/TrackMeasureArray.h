#pragma once
// A track's measures: element i is the track measure with index i. Missing
// measures are appended on demand, each carrying the clef and key of the
// measure before it.
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoableObArray.h"
#include "undo/UndoableTypedPtrArray.h"

namespace KE {

class CTrack;

class CTrackMeasureArray : public CUndoableTypedPtrArray<CUndoableObArray, CTrackMeasure*> {
    DECLARE_SERIAL(CTrackMeasureArray)
public:
    CTrackMeasureArray();
    CTrackMeasureArray(CUndoManager* undo, CTrack* track);
    ~CTrackMeasureArray() override;

    // The array (count and measures as object references), then the track.
    void Serialize(CArchive& ar) override;

    // Once a song file's objects are all read (the measures reached from
    // elsewhere included), before anything walks the song: checks that the
    // array belongs to the track, that each measure names this array, its
    // own index and the conductor's measure of that index, and the contents
    // of every measure; for the conductor, every index holds a measure and
    // the start ticks are laid end to end from the meters' lengths. Engine
    // error 17230 when the file's objects disagree. The conductor first.
    void CompleteLoad(CTrack* track);

    CTrack* GetTrack() const { return m_pTrack; }
    void SetTrack(CTrack* track) { m_pTrack = track; }

    // Measure n; past the end null, unless `create` appends measures up to n.
    CTrackMeasure* GetMeasure(int n, CUndoManager* undo, CreateMissing create);

    // Empties every element and deletes each measure through the manager.
    void DeleteContents(CUndoManager* undo);
    void OnDelete(CUndoManager* undo) override;

private:
    CTrack* m_pTrack = nullptr;
};

}  // namespace KE
