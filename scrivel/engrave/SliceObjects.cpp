/*
 * Finds the engraving object of a given class on a slice and, when asked, creates it. The slice
 * versions search a slice already at hand; the At versions first locate the measure and slice and
 * then take the same path through FindOrAdd. KE_SLICE_OBJECT writes both versions for one kind,
 * while the tie has the slice version alone. With create at 0 no object is made, and a missing
 * track, measure, slice or object gives null.
 */
#include "scrivel/engrave/SliceObjects.h"

#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFingering.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveMarker.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
#include "scrivel/engrave/EngraveSpelling.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

template <class T>
T* Make(CUndoManager* undo, CTrackMeasureSlice* slice) {
    return new T(undo, slice);
}
// This constructor takes a third argument, so the general form does not fit; null is passed for
// it.
template <>
CEngraveInstrumentSoundChange* Make(CUndoManager* undo, CTrackMeasureSlice* slice) {
    return new CEngraveInstrumentSoundChange(undo, slice, nullptr);
}

template <class T>
T* FindOrAdd(CTrackMeasureSlice* slice, CUndoManager* undo, int create) {
    if (!slice) return nullptr;
    if (auto* found = slice->FindEngraveObjectOfClass(T::GetThisClass())) return static_cast<T*>(found);
    if (!create) return nullptr;
    T* made = Make<T>(undo, slice);
    // The constructor is expected to attach the new object to its slice; an object that the slice
    // does not report back is an internal error.
    if (slice->FindEngraveObjectOfClass(T::GetThisClass()) != made) KE_INTERNAL_ERROR();
    return made;
}

template <class T>
T* FindOrAddAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo, int create, int fill) {
    if (!track) return nullptr;
    // create governs the measure, the slice and the object alike, so a mere lookup asks for
    // nothing to be made.
    CTrackMeasure* m = track->GetMeasure(measure, undo, CreateMissing{create != 0});
    CTrackMeasureSlice* slice = m ? m->FindOrCreateSlice(at, undo, CreateMissing{create != 0}, fill != 0) : nullptr;
    return FindOrAdd<T>(slice, undo, create);
}

}  // namespace

// fill goes to FindOrCreateSlice alone; Lyric and Spelling pass 0, the other kinds 1.
#define KE_SLICE_OBJECT(Kind, fill)                                                                              \
    CEngrave##Kind* FindOrAddEngrave##Kind(CTrackMeasureSlice* slice, CUndoManager* undo, int create) {          \
        return FindOrAdd<CEngrave##Kind>(slice, undo, create);                                                   \
    }                                                                                                            \
    CEngrave##Kind* FindOrAddEngrave##Kind##At(CTrack* track, int measure, const CSlice& at, CUndoManager* undo, \
                                               int create) {                                                     \
        return FindOrAddAt<CEngrave##Kind>(track, measure, at, undo, create, fill);                              \
    }

KE_SLICE_OBJECT(ChordName, 1)
KE_SLICE_OBJECT(Lyric, 0)
KE_SLICE_OBJECT(Spelling, 0)
KE_SLICE_OBJECT(Tempo, 1)
KE_SLICE_OBJECT(Marker, 1)
KE_SLICE_OBJECT(InstrumentSoundChange, 1)
KE_SLICE_OBJECT(DynamicMark, 1)
KE_SLICE_OBJECT(RehearsalMark, 1)
KE_SLICE_OBJECT(Fingering, 1)
KE_SLICE_OBJECT(BiabStyle, 1)

#undef KE_SLICE_OBJECT

CEngraveTie* FindOrAddEngraveTie(CTrackMeasureSlice* slice, CUndoManager* undo, int create) {
    return FindOrAdd<CEngraveTie>(slice, undo, create);
}

}  // namespace KE
