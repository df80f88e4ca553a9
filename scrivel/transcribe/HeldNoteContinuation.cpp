/*
 * Adds and removes the tied pieces that let one written note run through several slices. The
 * carrying functions walk back over earlier pieces and, for a note still sounding at a slice,
 * either add a piece there or cut the note short. MarkEndsAndMergeContinuations works the other
 * way: it records in endMarks where voices end, then joins back pieces that neither those marks
 * nor the zones call for. Both directions rely on each note's pieces being in position order.
 */
#include "scrivel/transcribe/HeldNoteContinuation.h"

#include <algorithm>
#include <vector>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

// Outside a split zone a note gives up its upper or lower voice. Inside one it keeps its hand, and
// a note from a single voice is placed by pitch; a pitch equal to the reference goes to the upper
// voice.
int GetCarriedVoice(const CWrittenSlice& slice, int noteVoice, int pitch) {
    if (!slice.GetMeasure()->GetZoneAt(slice.GetTick()).split) return kWrittenVoiceSingle;
    if (noteVoice == kWrittenVoiceUpper || noteVoice == kWrittenVoiceLower) return noteVoice;
    return pitch < slice.GetReferencePitch() ? kWrittenVoiceLower : kWrittenVoiceUpper;
}

void CarryFromPreviousMeasure(CWrittenTrack& written, CWrittenMeasure& measure) {
    const int index = measure.GetIndex();
    CWrittenSlice* slice = measure.FindOrCreateSlice(0);
    if (index == 0) return;
    CWrittenMeasure* previous = written.GetMeasure(index - 1);
    if (!previous) return;
    const SMeasurePos here = slice->GetPos();
    bool done[128] = {};
    const auto& slices = previous->GetSlices();
    CScratchVector<CWrittenSegment*> pieces;
    for (auto it = slices.rbegin(); it != slices.rend(); ++it) {
        pieces->assign((*it)->GetPieces().begin(), (*it)->GetPieces().end());
        for (CWrittenSegment* n : *pieces) {
            CWrittenNote* note = n->note;
            if (n->GetNextPiece() || !note->end.IsDefined() || !(note->end > here)) continue;
            const int pitch = note->pitch & 127;
            // Slices are walked from last to first, so the latest note of a pitch is the one
            // carried. An earlier note of that pitch must be skipped before the search below,
            // which would find the new piece and cut that note at the barline.
            if (done[pitch]) continue;
            if (slice->FindPiece(note->pitch, kWrittenVoiceAny)) {
                written.SetNoteEnd(note, here, nullptr);
                continue;
            }
            written.NewPiece(note, slice, GetCarriedVoice(*slice, n->voice, note->pitch));
            done[pitch] = true;
        }
    }
}

// May be run again on the same slice: a note that already has a piece there is passed over.
void CarrySoundingNotes(CWrittenTrack& written, CWrittenSlice& slice) {
    CWrittenMeasure* measure = slice.GetMeasure();
    if (slice.GetTick() >= measure->GetLength()) return;
    CWrittenMeasure* walked = measure;
    CWrittenSlice* from = measure->GetPrevSlice(&slice);
    // For the first slice of a measure the walk covers the previous measure only. A long note is
    // found there only if it has a piece in that measure, so measures must be filled in order.
    if (!from && measure->GetIndex() > 0) {
        walked = written.GetMeasure(measure->GetIndex() - 1);
        from = walked ? walked->GetLastSlice() : nullptr;
    }
    const SMeasurePos here = slice.GetPos();
    CScratchVector<CWrittenSegment*> pieces;
    for (CWrittenSlice* s = from; s; s = walked->GetPrevSlice(s)) {
        pieces->assign(s->GetPieces().begin(), s->GetPieces().end());
        for (CWrittenSegment* n : *pieces) {
            CWrittenNote* note = n->note;
            if (note->deleted || !note->end.IsDefined() || !(note->end > here)) continue;
            // The pieces are in position order: a held note has one in every measure.
            bool startsHere = false;
            for (auto p = std::lower_bound(
                     note->pieces.begin(), note->pieces.end(), here,
                     [](const CWrittenSegment*q, const SMeasurePos&pos) { return q->slice->GetPos() < pos; });
                 p != note->pieces.end() && !((*p)->slice->GetPos() > here) && !startsHere; ++p)
                startsHere = (*p)->slice == &slice;
            if (startsHere) continue;
            CWrittenSegment* next = n->GetNextPiece();
            // Only the nearest piece at or before this position is continued. With pieces at 0 and
            // 960, a slice at 480 gets its new piece from the one at 0.
            if (next && !(next->slice->GetPos() > here)) continue;
            CWrittenSegment* other = slice.FindPiece(note->pitch, kWrittenVoiceAny);
            // A tied piece of another note was not struck here, so it does not end this one.
            if (other && other->note != note && !other->IsTied()) {
                written.SetNoteEnd(note, here, nullptr);
                continue;
            }
            written.NewPiece(note, &slice, GetCarriedVoice(slice, n->voice, note->pitch));
        }
    }
}

void CarryIntoSlices(CWrittenTrack& written, CWrittenMeasure& measure, bool includeFirst) {
    CScratchVector<CWrittenSlice*> slices;
    for (const auto& s : measure.GetSlices()) slices->push_back(s.get());
    for (CWrittenSlice* s : *slices) {
        // The test is for tick 0, not for the first slice: if the measure's first slice lies
        // later, it is filled even without includeFirst.
        if (!includeFirst && s->GetTick() == 0) continue;
        CarrySoundingNotes(written, *s);
    }
}

void EnsureTupletZoneSlices(CWrittenTrack& written, CWrittenMeasure& measure) {
    const std::vector<CWrittenZone>& own = measure.GetZones();
    if (std::none_of(own.begin(), own.end(), [](const CWrittenZone& z) { return z.tuplet != 0; })) return;
    const CScratchVector<CWrittenZone> zones(own);
    for (const CWrittenZone& z : *zones) {
        if (z.tuplet == 0) continue;
        // Edges on the barlines need no slice: in a measure of 1920 ticks, a tuplet zone from 0 to
        // 480 gives one slice, at 480. Where two tuplets meet, the shared slice is visited twice
        // without doubling its pieces.
        if (z.start > 0) CarrySoundingNotes(written, *measure.FindOrCreateSlice(z.start));
        if (z.end < measure.GetLength()) CarrySoundingNotes(written, *measure.FindOrCreateSlice(z.end));
    }
}

void MarkNoteEnds(CWrittenTrack& written, CWrittenMeasure& measure) {
    (void)written;
    for (const auto& s : measure.GetSlices()) s->endMarks = 0;
    // The last pieces are gathered first, because creating a slice below can change the list being
    // walked.
    CScratchVector<CWrittenSegment*> lasts;
    for (const auto& s : measure.GetSlices())
        for (CWrittenSegment* p : s->GetPieces())
            if (!p->GetNextPiece()) lasts->push_back(p);
    for (CWrittenSegment* p : *lasts) {
        const SMeasurePos end = p->note->end;
        if (!end.IsDefined() || end.measure != measure.GetIndex() || end.tick >= measure.GetLength()) continue;
        if (p->voice >= 0 && p->voice < 8) measure.FindOrCreateSlice(end.tick)->endMarks |= 1u << p->voice;
    }
}

namespace {

// Joins the measure's tied pieces back. A joined piece leaves its slice at once
// but stays in its note's pieces, marked joined, until the whole track is
// done: dropping each from a note held for long would move all its later
// pieces. Until then the piece before another is the nearest one not joined.
// Returns whether any piece was joined.
bool mergeContinuationPieces(CWrittenMeasure& measure, std::vector<CWrittenSegment*>& pieces) {
    bool any = false;
    // Pieces only leave their slices here: the zones and slices stay as they are.
    const auto& slices = measure.GetSlices();
    for (const CWrittenZone& z : measure.GetZones()) {
        const int voices[2] = {z.split ? kWrittenVoiceUpper : kWrittenVoiceSingle, kWrittenVoiceLower};
        for (int k = 0; k < (z.split ? 2 : 1); ++k) {
            const int v = voices[k];
            for (const auto& slice : slices) {
                CWrittenSlice* s = slice.get();
                if (s->GetTick() <= z.start || s->GetTick() >= z.end) continue;
                if (s->endMarks & (1u << v)) continue;
                pieces.clear();
                // A voice is joined whole or not at all: one newly struck note, or one coming from
                // another voice, keeps all the voice's tied pieces in this slice.
                bool mergeable = true;
                for (CWrittenSegment* p : s->GetPieces()) {
                    if (p->voice != v) continue;
                    pieces.push_back(p);
                    // With pieces at 0, 480 and 960 and nothing else in the voice, 480 is joined
                    // first; 960 then steps back over it to the piece at 0 and is joined too.
                    CWrittenSegment* prev = p->GetPrevPiece();
                    while (prev && prev->joined) prev = prev->GetPrevPiece();
                    if (!prev || prev->voice != v) mergeable = false;
                }
                if (!mergeable) continue;
                for (CWrittenSegment* p : pieces) {
                    s->RemovePiece(p);
                    p->joined = true;
                    any = true;
                }
            }
        }
    }
    return any;
}

}  // namespace

void MarkEndsAndMergeContinuations(CWrittenTrack& written) {
    bool joined = false;
    CScratchVector<CWrittenSegment*> pieces;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        CWrittenMeasure& m = *written.GetMeasure(i);
        // Without slices there is no end to mark and no piece to join.
        if (m.GetSlices().empty()) continue;
        MarkNoteEnds(written, m);
        // The call stands before the "or" so that it still runs for later measures once something
        // was joined.
        joined = mergeContinuationPieces(m, *pieces) || joined;
    }
    if (!joined) return;
    for (const auto& note : written.GetNotes()) {
        std::vector<CWrittenSegment*>& own = note->pieces;
        // The slice pointer is dropped in the same pass that takes the piece off the list.
        // CarrySoundingNotes reads the slice of listed pieces, so none without a slice may remain.
        const auto kept = std::remove_if(own.begin(), own.end(), [&](CWrittenSegment* p) {
            if (!p->joined) return false;
            p->joined = false;
            p->slice = nullptr;
            return true;
        });
        if (kept == own.end()) continue;
        own.erase(kept, own.end());
        if (own.empty()) note->deleted = true;
    }
}

}  // namespace KE
