// Rests are not stored: the engraving pass draws one wherever a voice is
// silent and starts a new one at each rest mark. Placing the marks for a rest
// the user adds, and lengthening notes over short rests and shortening notes
// that overlap the next note of their voice.
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// Voice 0 conflicts with every voice, 1 with 0 and 1, 2 with 0 and 2.
bool voicesConflict(int a, int b) { return a == kVoiceSingle || b == kVoiceSingle || a == b; }

}  // namespace

void CTrackMeasure::SetRestMarksForRest(CUndoManager* undo, const CSlice& start, const CSlice& end, int voice) {
    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(start); s && s->GetValue() < end; s = s->GetNext()) {
        if (s->GetValue() > start) s->SetRestMark(voice, 0);
        if (voice == kVoiceSingle) {
            s->SetRestMark(kVoiceUpper, 0);
            s->SetRestMark(kVoiceLower, 0);
        } else {
            s->SetRestMark(kVoiceSingle, 0);
        }
    }
    CTrackMeasureSlice* first = FindOrCreateSlice(start, undo, CreateMissing::Yes, /*carrySoundingNotes=*/true);
    first->SetRestMark(voice, 1);
    for (CTrackMeasureSlice* s = first->GetNext(); s && s->GetValue() < end; s = s->GetNext()) s->SetRestMark(voice, 0);
    if (end < GetLength())
        FindOrCreateSlice(end, undo, CreateMissing::Yes, /*carrySoundingNotes=*/true)->SetRestMark(voice, 1);
}

void CTrackMeasure::RemoveRestsAndOverlaps(CUndoManager* undo, const CSlice& first, const CSlice& last, int voice,
                                           bool fillRests, bool removeOverlaps, LONG threshold) {
    if (voice == kVoiceAny) {
        for (int v = kVoiceSingle; v <= kVoiceLower; ++v)
            removeRestsAndOverlapsOfVoice(undo, first, last, v, fillRests, removeOverlaps, threshold);
    } else {
        removeRestsAndOverlapsOfVoice(undo, first, last, voice, fillRests, removeOverlaps, threshold);
    }
}

void CTrackMeasure::removeRestsAndOverlapsOfVoice(CUndoManager* undo, const CSlice& first, const CSlice& last, int v,
                                                  bool fillRests, bool removeOverlaps, LONG threshold) {
    const CMeterDef meter = GetMeter();
    const CSlice length = GetLength();
    const LONG lengthTicks = length.ToTicks();
    const CLocation measureEnd(m_nIndex + 1, g_sliceZero);

    for (CTrackMeasureSlice* s = FindSliceAtOrAfter(first); s && s->GetValue() < last;) {
        CTrackMeasureSlice* next = s->GetNext();
        if (!s->HasAttackOfVoice(v, /*skipTied=*/true)) {
            s = next;
            continue;
        }
        CTrackMeasureZone* zone = s->GetZone(v);
        const CLocation here = s->GetLocation();
        for (CTrackMeasureNote* n : s->GetNotes()) {
            if (n->GetVoice() != v || n->GetSlice() != s) continue;
            if (n->GetPrevPiece()) {
                // An older note still sounds where a new note of the voice starts.
                if (removeOverlaps) n->GetFirstPieceOfEvent()->SetEndLocation(undo, here, 0, nullptr);
                continue;
            }

            // How far the note may reach: the end of the range, the next note
            // of its pitch, or the next attack of a conflicting voice.
            CLocation target(m_nIndex, last);
            if (!(last < length)) target = measureEnd;
            CTrackMeasureNote* own = n->GetFirstPieceOfEvent();
            bool foundPitch = false;
            for (CTrackMeasureSlice* t = s->GetNext(); t && !foundPitch; t = t->GetNext())
                for (CTrackMeasureNote* o = t->GetFirstNote(); o; o = o->GetNextInSlice())
                    if (o->GetPitch() == n->GetPitch() && o->GetFirstPieceOfEvent() != own) {
                        target = t->GetLocation();
                        foundPitch = true;
                        break;
                    }
            for (CTrackMeasureSlice* t = s->GetNext(); t; t = t->GetNext()) {
                bool conflict = false;
                for (CTrackMeasureNote* o = t->GetFirstNote(); o && !conflict; o = o->GetNextInSlice())
                    conflict = !o->IsTieContinuation() && voicesConflict(v, o->GetVoice());
                if (conflict) {
                    if (t->GetLocation() < target) target = t->GetLocation();
                    break;
                }
            }

            const CLocation noteEnd = n->GetEndLocation();
            if (zone && zone->IsTuplet()) {
                const CLocation zoneEnd(m_nIndex, zone->GetEndSlice());
                if (noteEnd.m_measure == m_nIndex && noteEnd <= zoneEnd && target > zoneEnd) continue;
            }
            if (!fillRests || !(noteEnd < target)) continue;

            const LONG e = noteEnd.m_measure == m_nIndex ? noteEnd.m_slice.ToTicks() : 0;
            LONG t = target.m_measure == m_nIndex ? target.m_slice.ToTicks() : lengthTicks;
            if (noteEnd.m_measure != m_nIndex) continue;
            if (t - e < threshold) {
                n->SetEndLocation(undo, target, 0, nullptr);
                continue;
            }
            // Reach only as far as a strong position when the rest is long.
            LONG p = FindStrongestPosition(meter, e - 1, t);
            for (int round = 1; round < 4 && t - p > threshold; ++round) {
                t = p;
                p = FindStrongestPosition(meter, e - 1, t);
            }
            if (p - e < threshold && p > e) {
                CLocation at;
                at.Set(m_nIndex, CSlice::FromTicks(p), true, &meter);
                n->SetEndLocation(undo, at, 0, nullptr);
            }
        }
        s = next;
    }
}

}  // namespace KE
