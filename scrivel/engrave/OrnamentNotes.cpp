/*
 * Answers questions about the notes of a slice and writes new played notes. The slice tests treat
 * a null slice as an empty one. Adding a note works out its end and ticks first, then obtains the
 * measure and slice, creates the note and settles its ties before marking the measures dirty.
 */
#include "scrivel/engrave/OrnamentNotes.h"

#include <algorithm>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

CEngraveNote* TopNoteOf(const CTrackMeasureSlice* slice) {
    return slice ? dynamic_cast<CEngraveNote*>(slice->GetFirstNote()) : nullptr;
}

bool HasStartingNoteOfVoices01(const CTrackMeasureSlice* slice) {
    for (CTrackMeasureNote* n = slice ? slice->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
        if (n->GetVoice() != kVoiceLower && !n->IsTieContinuation()) return true;
    return false;
}

LONG LongestUntiedLength(const CTrackMeasureSlice* slice) {
    LONG longest = 0;
    for (CTrackMeasureNote* n = slice ? slice->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n); note && !note->GetPrevPiece())
            longest = std::max(longest, note->GetWrittenLength(1));
    return longest;
}

// A result of 0 covers both a plain note value and a length that is no note value; 160 ticks, a
// triplet eighth, gives 3.
int TupletKindOf(LONG length) {
    LONG level = 0, dots = 0, tuplet = 0;
    if (length <= 0 || !FactorTupletRatio(length, level, dots, tuplet)) return 0;
    return int(tuplet);
}

CEngraveNote* AddOrnamentNote(CUndoManager* undo, CTrack& track, const SOrnamentNote& note) {
    CConductor* conductor = track.GetConductor();
    if (!conductor || note.length <= 0) KE_INTERNAL_ERROR();
    CLocation end = note.at;
    conductor->OffsetLocation(end, note.length);
    // Ticks not given follow the written place: a length of 480 written at tick 1920 attacks at
    // 1920 and releases at 2400.
    const LONG attack = note.attackTick == kTickNotGiven ? conductor->GetTickOfLocation(note.at) : note.attackTick;
    const LONG release = note.releaseTick == kTickNotGiven ? conductor->GetTickOfLocation(end) : note.releaseTick;
    CTrackMeasure* measure = track.GetMeasure(note.at.m_measure, undo, CreateMissing::Yes);
    if (!measure) KE_INTERNAL_ERROR();
    CTrackMeasureSlice* slice = measure->FindOrCreateSlice(note.at.m_slice, undo, CreateMissing::Yes,
                                                           /*carrySoundingNotes=*/true);
    if (!slice) KE_INTERNAL_ERROR();
    CEngraveNote* piece = CEngraveNote::CreateNote(undo, slice, end, note.voice, note.pitch, attack, note.velocity,
                                                   release, note.releaseVelocity);
    piece->NormaliseTies(undo);
    // The end measure is included even when the note stops on its barline: a note filling measure
    // 3 marks 4 as well.
    track.MarkMeasuresDirty(note.at.m_measure, end.m_measure);
    return piece;
}

CLocation FindFirstSplitPoint(CTrack& track, const CLocation& from, const CLocation& to) {
    (void)track;
    // When the end is itself the next barline the result is that end, so a caller stepping through
    // the splits gets no empty last piece.
    const CLocation next(from.m_measure + 1, g_sliceZero);
    return next < to ? next : to;
}

}  // namespace KE
