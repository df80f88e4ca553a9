/*
 * Builds the drawn symbol for each engraved text kind through a table of plain functions.
 * RegisterDrawnTextTwins enters one maker per EDrawnText value. Each maker casts the common base
 * to its own engraved class and constructs the matching symbol at the slice's value in the given
 * measure. The makers share one signature so that they fit the same table, which is why some leave
 * parameters unused.
 */
#include "scrivel/engravedraw/DrawnTextTwins.h"

#include "scrivel/engrave/DrawnTextMakers.h"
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
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/BiabStyle.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Marker.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Spelling.h"
#include "scrivel/symbols/Tempo.h"

namespace KE {

namespace {

// The new symbol's pointer is not kept: the constructor gets the score, track, place and engraved
// object, and has to attach the symbol itself. The same holds for the other makers here.
void MakeMarker(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    // The cast is unchecked; it is right only because the maker is registered under the marker
    // kind.
    auto& engraved = static_cast<CEngraveMarker&>(base);
    new CMarker(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

// The one maker that reads the filter. A hidden lyric still gets a symbol, and only its flag
// differs: with m_bRevealHiddenLyrics on it is kOndrelRevealedHidden, otherwise
// kOndrelLeftOutByLayout. A lyric that is not hidden gets neither flag from here.
void MakeLyric(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
               const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    auto& engraved = static_cast<CEngraveLyric&>(base);
    auto* lyric = new CLyric(undo, score, track, measureIndex, slice->GetValue(), &engraved);
    // A lyric the user hid is left out, or shown apart while the part reveals hidden lyrics.
    if (engraved.IsHiddenCell())
        lyric->SetFlags(filter.m_bRevealHiddenLyrics ? kOndrelRevealedHidden : kOndrelLeftOutByLayout, kFlagsSet);
}

// For kinds kept by the conductor, BuildDrawnSliceObjects passes the conductor as the track, so
// the track here need not be the one whose staff shows the text.
void MakeTempo(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
               const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveTempo&>(base);
    new CTempo(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

// The filter is not consulted because BuildDrawnSliceObjects has already skipped objects hidden by
// the staff description or the filter.
void MakeSpelling(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                  const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveSpelling&>(base);
    new CSpelling(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

void MakeRehearsalMark(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                       const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveRehearsalMark&>(base);
    // The symbol receives the slice's value, not the slice, so the slice must not be null here.
    new CRehearsalMark(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

// The measure index and the slice's value together give the place; the value alone would not say
// which measure is meant.
void MakeChordName(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                   const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveChordName&>(base);
    new CChordName(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

// Clearing recognises CDynamicMark by its class, so the type built here must stay in line with
// IsSliceObjectTwin.
void MakeDynamicMark(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                     const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveDynamicMark&>(base);
    new CDynamicMark(undo, score, track, measureIndex, slice->GetValue(), &engraved);
}

// The CFingering constructor takes no undo manager, so nothing is handed on to it; the parameter
// stays only to fit the table.
void MakeFingering(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                   const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)undo;
    (void)filter;
    auto& engraved = static_cast<CEngraveFingering&>(base);
    new CFingering(score, track, measureIndex, slice->GetValue(), &engraved);
}

void MakeBiabStyle(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                   const CEngravingFilter& filter, CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveBiabStyle&>(base);
    // Two of the constructor's arguments are left null here, and the engraved object must stay
    // last, after them.
    new CBiabStyle(undo, score, track, measureIndex, slice->GetValue(), nullptr, nullptr, &engraved);
}

void MakeInstrumentSoundChange(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                               CTrackMeasureSlice* slice, const CEngravingFilter& filter,
                               CTrackMeasureSliceEngrave& base) {
    (void)filter;
    auto& engraved = static_cast<CEngraveInstrumentSoundChange&>(base);
    // The cast picks the link type the constructor is to receive; with several base classes it
    // also moves the pointer to the right part of the object, which a reinterpreting cast would
    // not do.
    new CInstrumentSoundChange(undo, score, track, measureIndex, slice->GetValue(),
                               static_cast<CEngraveSoundChangeLink*>(&engraved));
}

}  // namespace

// All makers have the same type, so the compiler cannot notice a maker entered under the wrong
// kind; its static_cast would then treat the object as a class it is not. Keep each value beside
// the maker that casts to its class.
void RegisterDrawnTextTwins() {
    CDrawnTextMakers::Register(EDrawnText::Marker, &MakeMarker);
    CDrawnTextMakers::Register(EDrawnText::Lyric, &MakeLyric);
    CDrawnTextMakers::Register(EDrawnText::Tempo, &MakeTempo);
    CDrawnTextMakers::Register(EDrawnText::Spelling, &MakeSpelling);
    CDrawnTextMakers::Register(EDrawnText::RehearsalMark, &MakeRehearsalMark);
    CDrawnTextMakers::Register(EDrawnText::ChordName, &MakeChordName);
    CDrawnTextMakers::Register(EDrawnText::DynamicMark, &MakeDynamicMark);
    CDrawnTextMakers::Register(EDrawnText::Fingering, &MakeFingering);
    CDrawnTextMakers::Register(EDrawnText::BiabStyle, &MakeBiabStyle);
    CDrawnTextMakers::Register(EDrawnText::InstrumentSoundChange, &MakeInstrumentSoundChange);
}

}  // namespace KE
