#pragma once
// The text events a MIDI file brings (lyrics on the tracks, chord names on
// the conductor) become objects on the slices at their locations, and the
// events leave the stream; re-transcription turns lyrics back into events
// first, so that they find the notes' new slices.
#include <cstdint>

#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CUndoManager;

// A lyric with a verse longer than `longestShown` characters is made hidden. True when the
// track had a lyric event.
bool ConvertLyricEventsToEngraved(CTrack& track, std::int32_t longestShown, CUndoManager* undo);

// The conductor's chord-name events become engraved chord names.
void ConvertChordNameEventsToEngraved(CTrack& track, CUndoManager* undo);

// Every engraved lyric of the track becomes a lyric event at its slice's
// tick, its text as it stands (all verses, the hyphens kept), and leaves its slice.
void ConvertEngravedLyricsToEvents(CTrack& track, CUndoManager* undo);

}  // namespace KE
