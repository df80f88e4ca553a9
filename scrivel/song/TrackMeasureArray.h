#pragma once
// A track's measures: element i is the track measure with index i. Missing
// measures are appended on demand, each carrying the clef and key of the
// measure before it.
//
// A song of many tracks that each play a little is mostly measures of
// nothing. Where no one holds on to them (a song that a batch run
// transcribes, then dumps or draws, by itself), such a measure may be freed
// and its element keep only its state (StandInBlankMeasures): a tagged
// pointer to a record shared by every element with the same state. Reading
// the element makes the same measure again, so no reader sees the
// difference; readers that only look for what a measure holds can pass over
// them (GetHeldMeasure).
#include <atomic>
#include <cstdint>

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
    // Measures kept as their state are written as the measures they stand
    // for and stay kept.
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

    // Element `index`; a measure kept as its state is made again first (two
    // threads reading the same element get the same measure).
    CTrackMeasure* GetAt(int index) const {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetSize()))
            return static_cast<CTrackMeasure*>(CUndoableObArray::GetAt(index));  // throws
        CObject* element = ElementValue(index);
        if (IsState(element)) [[unlikely]]
            return makeMeasure(index, element);
        return static_cast<CTrackMeasure*>(element);
    }
    CTrackMeasure* operator[](int index) const { return GetAt(index); }
    // Element `index` when it is a measure object; null for a missing measure
    // and for a measure of nothing kept as its state (which holds nothing).
    CTrackMeasure* GetHeldMeasure(int index) const;
    // The same, read once, with `kept` telling a measure kept as its state
    // from a missing one.
    CTrackMeasure* GetHeldMeasure(int index, bool& kept) const {
        kept = false;
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetSize())) return nullptr;
        CObject* element = ElementValue(index);
        kept = IsState(element);
        return kept ? nullptr : static_cast<CTrackMeasure*>(element);
    }
    // The state element `index` keeps a measure of nothing as; null when it
    // holds a measure (or none).
    const SBlankMeasureState* GetState(int index) const;
    // Replaces the state element `index` keeps (it must keep one): a change
    // a measure of nothing takes alone, made without making the measure. A
    // block of elements that then keep one state throughout takes a word.
    void SetState(int index, const SBlankMeasureState& state);

    // Frees the measures of nothing in [first, last] (last < 0: to the end)
    // that no undo history refers to, keeping their state in their elements;
    // runs of one state there take a word per block of elements. The caller
    // makes sure nothing else points to them or reads the array meanwhile.
    void StandInBlankMeasures(int first = 0, int last = -1);
    // Makes every measure kept as its state again.
    void MakeAllMeasures();
    // The state a measure GetMeasure appends now, without undo, starts with.
    SBlankMeasureState GetNewMeasureState() const;
    // Appends measures up to n, without undo, each kept as `state` from the
    // start: a writer that knows what a new measure of nothing becomes need
    // not make it only to free it again.
    void AppendBlankMeasures(int n, const SBlankMeasureState& state);

    // The undoable changes: recorded elements are always measures or null.
    void SetAtUndoable(CUndoManager* manager, int index, CObject* element);
    int AddUndoable(CUndoManager* manager, CObject* element);
    void InsertAtUndoable(CUndoManager* manager, int index, CObject* element, int count = 1);
    void RemoveAtUndoable(CUndoManager* manager, int index, int count = 1);
    void RemoveAllUndoable(CUndoManager* manager);

    // Empties every element and deletes each measure through the manager.
    void DeleteContents(CUndoManager* undo);
    void OnDelete(CUndoManager* undo) override;

private:
    // An element holding a measure's state: the record's address, tagged.
    static bool IsState(const CObject* element) { return (reinterpret_cast<std::uintptr_t>(element) & 1) != 0; }
    CTrackMeasure* makeMeasure(int index, CObject* state) const;
    // The clef and written key a measure appended after the last one starts with.
    void lastClefAndKey(int& clef, CKeySigDef& key) const;
    void storeKeepingStates(CArchive& ar);
    void makeAllBeforeRecording(CUndoManager* manager);

    CTrack* m_pTrack = nullptr;
    // Set when an element may hold a measure's state; cleared by MakeAllMeasures.
    bool m_mayHoldStates = false;
};

}  // namespace KE
