#pragma once
// Find-or-add of the objects attached to a slice: at most one object of each
// class is kept per slice, found by its exact class (a lyric is no plain
// text cell), and made only when asked. The track-level forms find or create
// the measure and slice first; a slice made for a lyric or a spelling does
// not take the notes sounding across it, a slice made for any other kind does.
#include "scrivel/foundation/Slice.h"

namespace KE {

class CEngraveBiabStyle;
class CEngraveChordName;
class CEngraveDynamicMark;
class CEngraveFingering;
class CEngraveInstrumentSoundChange;
class CEngraveLyric;
class CEngraveMarker;
class CEngraveRehearsalMark;
class CEngraveSpelling;
class CEngraveTempo;
class CEngraveTie;
class CTrack;
class CTrackMeasureSlice;
class CUndoManager;

CEngraveChordName* FindOrAddEngraveChordName(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveLyric* FindOrAddEngraveLyric(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveSpelling* FindOrAddEngraveSpelling(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveTempo* FindOrAddEngraveTempo(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveMarker* FindOrAddEngraveMarker(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveInstrumentSoundChange* FindOrAddEngraveInstrumentSoundChange(CTrackMeasureSlice* slice, CUndoManager* undo,
                                                                     int create);
CEngraveDynamicMark* FindOrAddEngraveDynamicMark(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveRehearsalMark* FindOrAddEngraveRehearsalMark(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveTie* FindOrAddEngraveTie(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveFingering* FindOrAddEngraveFingering(CTrackMeasureSlice* slice, CUndoManager* undo, int create);
CEngraveBiabStyle* FindOrAddEngraveBiabStyle(CTrackMeasureSlice* slice, CUndoManager* undo, int create);

CEngraveChordName* FindOrAddEngraveChordNameAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                               int create);
CEngraveLyric* FindOrAddEngraveLyricAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo, int create);
CEngraveSpelling* FindOrAddEngraveSpellingAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                             int create);
CEngraveTempo* FindOrAddEngraveTempoAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo, int create);
CEngraveMarker* FindOrAddEngraveMarkerAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo, int create);
CEngraveInstrumentSoundChange* FindOrAddEngraveInstrumentSoundChangeAt(CTrack* track, int measure, const CSlice& at,
                                                                       CUndoManager* undo, int create);
CEngraveDynamicMark* FindOrAddEngraveDynamicMarkAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                                   int create);
CEngraveRehearsalMark* FindOrAddEngraveRehearsalMarkAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                                       int create);
CEngraveFingering* FindOrAddEngraveFingeringAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                               int create);
CEngraveBiabStyle* FindOrAddEngraveBiabStyleAt(CTrack* track, int measure, const CSlice& at, CUndoManager* undo,
                                               int create);

}  // namespace KE
