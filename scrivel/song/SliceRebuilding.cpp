// Keeping the chains of engraved pieces in written form: a played note is
// split at every barline and zone boundary it crosses and wherever another
// note of its voice ends while it sounds, and merged back everywhere else.
// Also the region clearing of a measure and a few queries on its slices.
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureFreeText.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE {

// ---------------------------------------------------------------------------
// Carrying notes into slices

int CTrackMeasureSlice::carriedVoice(int noteVoice, int pitch) const {
    // A note leaving single-voice writing is assigned by pitch: with split pitch 60, pitch 59 goes
    // to the lower voice and 60 to the upper. A note already in one of the two voices keeps it.
    if (!IsInSplitZone()) return kVoiceSingle;
    if (noteVoice == kVoiceUpper || noteVoice == kVoiceLower) return noteVoice;
    return pitch < GetSplitPitch() ? kVoiceLower : kVoiceUpper;
}

// Ties notes that ring over the barline into this slice. The previous measure is walked from its
// last slice back, so of several open notes of one pitch the latest start is the one carried.
void CTrackMeasureSlice::CarryFromPreviousMeasure(CUndoManager* undo, CTrackMeasure* previous) {
    const CLocation here = GetLocation();
    bool done[128] = {};
    // The walks read the slices' note lists in place: a carried piece goes
    // into this slice and an end moved keeps its note where it is.
    for (CTrackMeasureSlice* s = previous->GetLastSlice(); s; s = s->GetPrev()) {
        for (CTrackMeasureNote *n = s->GetFirstNote(), *following = nullptr; n; n = following) {
            following = n->GetNextInSlice();
            // A note with a further piece is already carried on, and one ending exactly at the
            // barline needs no piece.
            if (n->GetNextPiece() || !(n->GetEndLocation() > here)) continue;
            const int pitch = n->GetPitch();
            const int entry = pitch > 126 ? 127 : pitch;
            if (done[entry]) continue;
            // A note of this pitch already stands here, so the held one is cut off at the barline
            // instead of tied into it.
            if (FindNote(pitch, kVoiceAny)) {
                n->SetEndLocation(undo, here, 0, nullptr);
                continue;
            }
            const int voice = carriedVoice(n->GetVoice(), pitch);
            CTrackMeasureNote* piece = n->NewPiece(undo, this, n->GetEndLocation(), voice);
            piece->SetTieContinuation(undo, 1);
            done[entry] = true;
        }
    }
}

void CTrackMeasureSlice::CarrySoundingNotes(CUndoManager* undo) {
    CTrackMeasure* measure = GetTrackMeasure();
    if (!(m_value < measure->GetLength())) return;
    CTrackMeasureSlice* from = m_pPrev;
    // Only the first slice of a measure looks into the previous measure. A later slice relies on
    // notes from there already having a piece earlier in this measure, which is why RebuildSlices
    // starts with EnsureFirstSlice.
    if (!from) {
        const int index = measure->GetIndex();
        CTrackMeasure* previous = index > 0 ? measure->GetMeasureAt(index - 1) : nullptr;
        from = previous ? previous->GetLastSlice() : nullptr;
    }
    const CLocation here = GetLocation();
    for (CTrackMeasureSlice* s = from; s; s = s->GetPrev()) {
        const CLocation walked = s->GetLocation();
        for (CTrackMeasureNote *n = s->GetFirstNote(), *following = nullptr; n; n = following) {
            following = n->GetNextInSlice();
            // The test for a piece starting here lets this run again on the same slice without
            // adding a second piece.
            if (!(n->GetEndLocation() > here) || n->HasPieceStartingAt(here)) continue;
            const int pitch = n->GetPitch();
            const int voice = carriedVoice(n->GetVoice(), pitch);
            if ((voice == kVoiceSingle) != (n->GetVoice() == kVoiceSingle)) {
                // Passing between single-voice and split writing while another
                // played note of the pitch sounds in the upper voice: end at the zone.
                bool clash = false;
                for (CTrackMeasureSlice* t = s; t && !clash; t = t->GetPrev())
                    for (CTrackMeasureNote* o = t->GetFirstNote(); o && !clash; o = o->GetNextInSlice())
                        clash = o->GetPitch() == pitch && o->GetVoice() == kVoiceUpper &&
                                o->GetFirstPieceOfEvent() != n->GetFirstPieceOfEvent() && o->GetEndLocation() > walked;
                if (clash) {
                    CTrackMeasureZone* zone = GetZone(kVoiceAny);
                    const CSlice zoneStart = zone ? zone->GetStart() : m_value;
                    n->SetEndLocation(undo, CLocation(here.m_measure, zoneStart), 0, nullptr);
                    continue;
                }
            }
            // With n at 0, this slice at 240 and the next piece at 480, a new piece is put between
            // them. A next piece that starts before this slice has already been met by this
            // backward walk.
            CTrackMeasureNote* next = n->GetNextPiece();
            if (!next || next->GetStartLocation() > here) {
                CTrackMeasureNote* piece = n->NewPiece(undo, this, n->GetEndLocation(), voice);
                piece->SetTieContinuation(undo, 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Rebuilding

void CTrackMeasure::RebuildSlices(CUndoManager* undo, const CSlice& first, const CSlice& last) {
    // The order matters: slices and pieces must first stand at the barline and the zone edges,
    // then MarkNoteEnds adds the splits at note ends and sets the marks by which
    // MergeContinuationPieces decides what stays. Merging earlier would go by marks that do not
    // fit the notes.
    EnsureFirstSlice(undo);
    EnsureZoneSlices(undo, /*tupletsOnly=*/false, first, last);
    CarryIntoSlices(undo, /*skipStart=*/true, first, last);
    MarkNoteEnds(undo, first, last);
    MergeContinuationPieces(undo, first, last);
}

void CTrackMeasure::EnsureFirstSlice(CUndoManager* undo) {
    CTrackMeasureSlice* slice = FindOrCreateSlice(g_sliceZero, undo, CreateMissing::Yes);
    if (m_nIndex >= 1)
        if (CTrackMeasure* previous = GetMeasureAt(m_nIndex - 1)) slice->CarryFromPreviousMeasure(undo, previous);
}

void CTrackMeasure::EnsureZoneSlices(CUndoManager* undo, bool tupletsOnly, const CSlice& first, const CSlice& last) {
    std::vector<CTrackMeasureZone*> zones;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        // Ending the walk here needs the zones in order of start. A zone that only touches the
        // range still counts, since its edge slice lies on the range's limit.
        if (z->GetStart() > last) break;
        if (z->GetEndSlice() < first) continue;
        if (tupletsOnly && !z->IsTuplet()) continue;
        zones.push_back(z);
    }
    for (CTrackMeasureZone* z : zones) EnsureZoneBoundarySlices(undo, z);
}

void CTrackMeasure::EnsureZoneBoundarySlices(CUndoManager* undo, CTrackMeasureZone* zone) {
    // Position zero is the work of EnsureFirstSlice, and an end at the measure's length is the
    // start of the next measure, so neither gets a slice here.
    if (!zone->GetStart().IsZero())
        FindOrCreateSlice(zone->GetStart(), undo, CreateMissing::Yes)->CarrySoundingNotes(undo);
    const CSlice end = zone->GetEndSlice();
    if (end < GetLength()) FindOrCreateSlice(end, undo, CreateMissing::Yes)->CarrySoundingNotes(undo);
}

void CTrackMeasure::CarryIntoSlices(CUndoManager* undo, bool skipStart, const CSlice& first, const CSlice& last) {
    const CSlice length = GetLength();
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s && s->GetValue() <= last && s->GetValue() < length;
         s = s->GetNext()) {
        if (skipStart && IsSameSliceValue(s->GetValue(), g_sliceZero)) continue;
        s->CarrySoundingNotes(undo);
    }
}

void CTrackMeasure::MarkNoteEnds(CUndoManager* undo, const CSlice& first, const CSlice& last) {
    // Old marks go from the whole range, last included, before new ones are set, so a note since
    // moved or deleted leaves none behind.
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s && s->GetValue() <= last; s = s->GetNext())
        s->SetNoteEndMarks(0);
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s && s->GetValue() < last; s = s->GetNext()) {
        for (CTrackMeasureNote* n : s->GetNotes()) {
            // Only a note's last piece marks an end. An end at or after last, or in another
            // measure, gets no mark.
            if (n->GetNextPiece()) continue;
            const CLocation end = n->GetEndLocation();
            if (end.m_measure != m_nIndex || !(end.m_slice < last)) continue;
            // Making the slice with carrying splits the notes still sounding there, whatever their
            // voice. Voices without a mark are merged again by MergeContinuationPieces.
            CTrackMeasureSlice* at = FindOrCreateSlice(end.m_slice, undo, CreateMissing::Yes,
                                                       /*carrySoundingNotes=*/true);
            const int voice = n->GetVoice();
            // One bit for each voice: voice 2 sets 4, and further ends at the slice add to it.
            // Only voices 0 to 7 fit the byte.
            if (voice >= 0 && voice < 8) at->SetNoteEndMarks(static_cast<BYTE>(at->GetNoteEndMarks() | (1 << voice)));
        }
    }
}

void CTrackMeasure::MergeContinuationPieces(CUndoManager* undo, const CSlice& first, const CSlice& last) {
    std::vector<CTrackMeasureZone*> zones;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        if (z->GetStart() >= last) break;
        // Only zones that truly overlap the range count here, but each is walked from its start to
        // its end, so the marks standing outside the range decide there too.
        if (z->GetEndSlice() > first) zones.push_back(z);
    }
    for (CTrackMeasureZone* z : zones) {
        const int v = z->GetVoiceGroup();
        const CSlice end = z->GetEndSlice();
        for (CTrackMeasureSlice* s = FindSliceAtOrAfter(z->GetStart()); s && SliceWithoutOffset(s->GetValue()) < end;) {
            CTrackMeasureSlice* next = s->GetNext();
            // A zone's first slice keeps its pieces. Elsewhere a mark keeps them: a note from 0 to
            // 960 stays split at 480 while another of its voice ends there, and can lose that
            // piece once none does.
            const bool keep = SliceWithoutOffset(s->GetValue()) == z->GetStart() || (s->GetNoteEndMarks() & (1 << v));
            if (!keep) {
                std::vector<CTrackMeasureNote*> notes;
                // One struck note, one piece coming from another voice or one changed note head
                // keeps the voice's pieces in this slice, since they are merged together or not at
                // all.
                bool mergeable = true;
                for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                    if (n->GetVoice() != v) continue;
                    notes.push_back(n);
                    CTrackMeasureNote* prev = n->GetPrevPiece();
                    if (!prev || prev->GetVoice() != v || n->HasNoteHeadOverride()) mergeable = false;
                }
                if (mergeable)
                    for (CTrackMeasureNote* n : notes) n->Delete(undo, 1);
            }
            s = next;
        }
    }
}

void CTrackMeasure::UnsplitNotesAtTupletEnds(CUndoManager* undo) {
    const CSlice length = GetLength();
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) {
        for (CTrackMeasureNote* n : s->GetNotes()) {
            if (n->GetPrevPiece() || !n->GetNextPiece()) continue;
            CTrackMeasureZone* zone = FindZoneAt(n->GetVoice(), s->GetValue());
            if (!zone || zone->GetTupletNumber() <= 1) continue;
            const CLocation runEnd = n->GetVoiceRunEnd();
            const CSlice zoneEnd = zone->GetEndSlice();
            const bool atZoneEnd = SliceWithoutOffset(runEnd.m_slice) == zoneEnd;
            // A run ending at the barline is given as slice zero of the next measure, so it is
            // matched with a zone that reaches the full length.
            const bool atBarline = runEnd.m_slice.IsZero() && zoneEnd == length;
            if (!atZoneEnd && !atBarline) continue;
            const int voice = n->GetVoice();
            for (CTrackMeasureNote* p = n->GetNextPiece(); p && p->GetVoice() == voice;) {
                CTrackMeasureNote* following = p->GetNextPiece();
                p->Delete(undo, 1);
                p = following;
            }
        }
    }
}

void CTrackMeasure::NormaliseNoteEndsAtBarline(CUndoManager* undo) {
    // The same instant has two spellings: an end at the full length of measure 3 is rewritten as
    // measure 4, slice zero, so that comparisons of locations meet one form.
    const CLocation barline(m_nIndex, GetLength());
    const CLocation next(m_nIndex + 1, g_sliceZero);
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext())
        for (CTrackMeasureNote* n : s->GetNotes())
            if (n->GetEndLocation() == barline) n->SetEndLocation(undo, next, 0, nullptr);
}

void CTrackMeasure::ClearRegion(CUndoManager* undo, const CSlice& first, const CSlice& end,
                                const SSliceContentFilter* filter) {
    // The region is half open: an empty or reversed one changes nothing, and a slice exactly at
    // end stays.
    if (!(end > first)) return;
    CTrack* track = GetTrack();
    const bool conductor = track && track->IsConductor();
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s && s->GetValue() < end;) {
        CTrackMeasureSlice* next = s->GetNext();
        // On ordinary tracks the slice goes whole and the filter is not consulted. Conductor
        // slices are kept unless the filter asks for whole content, and without a filter this loop
        // leaves them as they are.
        if (!conductor || (filter && filter->wholeContent)) {
            s->Delete(undo, 1);
        } else if (filter && filter->chordNamesOnly) {
            for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects())
                if (o->IsChordName()) o->Delete(undo, 1);
        }
        s = next;
    }
    TidyZones(undo, /*strict=*/false);
    // A tuplet zone that is still there after tidying needs a slice at its start, which the loop
    // above may have deleted.
    const CSlice length = GetLength();
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext())
        if (z->IsTuplet() && z->GetStart() < length)
            FindOrCreateSlice(z->GetStart(), undo, CreateMissing::Yes, /*carrySoundingNotes=*/true);
    ClipVoiceZones(undo, first, end, /*resetVoices=*/false);
    for (CTrackMeasureFreeText* t = m_pFirstFreeText; t;) {
        CTrackMeasureFreeText* next = t->GetNextInMeasure();
        const CSlice at = t->GetSliceValue();
        if (at >= first && at < end) t->Delete(undo, 1);
        t = next;
    }
    for (CTrackMidMeasureClef* c = m_pFirstClef; c;) {
        CTrackMidMeasureClef* next = c->GetNext();
        // Clefs are compared without their offset, so one nudged just beside first still counts as
        // standing at it.
        const CSlice at = SliceWithoutOffset(c->GetPosition());
        if (at >= SliceWithoutOffset(first) && at < end) c->Delete(undo, 1);
        c = next;
    }
    MarkDirty();
}

// ---------------------------------------------------------------------------
// Queries

bool CTrackMeasure::HasNoteAt(const CSlice& value, int voice, bool firstPiecesOnly) const {
    // Between slices, the nearest earlier one is asked which notes still sound at value; exactly
    // on a slice, a piece that merely continues counts too. A first piece starts on a slice, so
    // asking for one in between gives false.
    CTrackMeasureSlice* s = FindSliceAtOrBefore(value);
    if (!s) return false;
    const bool exact = IsSameSliceValue(s->GetValue(), value);
    if (!exact && firstPiecesOnly) return false;
    const CLocation here(m_nIndex, value);
    for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
        if (voice != kVoiceAny && n->GetVoice() != voice) continue;
        if (exact) {
            if (!firstPiecesOnly || !n->GetPrevPiece()) return true;
        } else if (n->GetEndLocation() > here) {
            return true;
        }
    }
    return false;
}

bool CTrackMeasure::HasAttackBetween(int voice, const CSlice& first, bool firstIncluded, const CSlice& last,
                                     bool lastIncluded, bool firstPiecesOnly) const {
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s; s = s->GetNext()) {
        const CSlice& v = s->GetValue();
        if (!firstIncluded && IsSameSliceValue(v, first)) continue;
        if (lastIncluded ? v > last : v >= last) break;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (voice != kVoiceAny && n->GetVoice() != voice) continue;
            if (firstPiecesOnly && n->GetPrevPiece()) continue;
            return true;
        }
    }
    return false;
}

void CTrackMeasure::ExpandRangeToTuplets(CSlice& first, CSlice& last) const {
    if (CTrackMeasureZone* z = FindZoneAt(kVoiceAny, first)) {
        if (z->IsSplit()) {
            CTrackMeasureZone* upper = FindZoneAt(kVoiceUpper, first);
            if (upper && upper->IsTuplet()) first = upper->GetStart();
            // Searched at the widened first, so a lower tuplet that crosses the new start is taken
            // in as well.
            CTrackMeasureZone* lower = FindZoneAt(kVoiceLower, first);
            if (lower && lower->IsTuplet() && lower->GetStart() < first) first = lower->GetStart();
        } else if (z->IsTuplet()) {
            first = z->GetStart();
        }
    }
    if (CTrackMeasureZone* z = FindZoneAt(kVoiceAny, last)) {
        // A zone that starts at last lies outside the range and must not widen it.
        if (!(z->GetStart() < SliceWithoutOffset(last))) return;
        if (z->IsSplit()) {
            // Both voices are searched from the unwidened end, because the end of the upper tuplet
            // may already belong to the next zone. With the upper ending at 480 and the lower at
            // 960, last becomes 960.
            const CSlice original = last;
            CTrackMeasureZone* upper = FindZoneAt(kVoiceUpper, original);
            if (upper && upper->IsTuplet()) last = upper->GetEndSlice();
            CTrackMeasureZone* lower = FindZoneAt(kVoiceLower, original);
            if (lower && lower->IsTuplet() && lower->GetEndSlice() > last) last = lower->GetEndSlice();
        } else if (z->IsTuplet()) {
            last = z->GetEndSlice();
        }
    }
}

}  // namespace KE
