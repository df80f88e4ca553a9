/*
 * Handles a chord whose notes are spread over the slices of a range, and puts the chord back
 * together when the ornament goes. The base class supplies the range; most methods walk its slices
 * and use StartingNotes to find the notes that begin there. Remove and RestoreWrittenNotes both
 * copy a note's values into an SOrnamentNote, delete the note and add the new one at the start.
 * They differ in length: Remove keeps a note's own written end, RestoreWrittenNotes gives it the
 * length of the whole range.
 */
#include "scrivel/engrave/EngraveArpeggio.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveArpeggio, CEngraveOrnament, VERSIONABLE_SCHEMA | 600)

namespace {

// The notes of a slice that start there, voices 0 and 1.
std::vector<CEngraveNote*> StartingNotes(const CTrackMeasureSlice* slice) {
    // Notes are gathered before anything is changed, so callers can delete them while looping over
    // the result. A note with a previous piece is a continuation and is left out.
    std::vector<CEngraveNote*> out;
    for (CTrackMeasureNote* n = slice ? slice->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n);
            note && !note->GetPrevPiece() && note->GetVoice() != kVoiceLower)
            out.push_back(note);
    return out;
}

}  // namespace

void CEngraveArpeggio::Serialize(CArchive& ar) {
    CEngraveOrnament::Serialize(ar);
    if (ar.IsStoring()) {
        // The type follows the base data as a 16-bit word; reading has to keep the same order and
        // width.
        ar << WORD(m_nType);
        return;
    }
    m_nType = ar.ReadWord();
}

CEngraveOrnament* CEngraveArpeggio::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                                const CLocation& endLimit, LONG shift) {
    CTrackMeasureSlice* slice = nullptr;
    CLocation start, end;
    if (!PrepareCopy(undo, track, anchor, endLimit, shift, slice, start, end)) return nullptr;
    auto* copy = new CEngraveArpeggio(undo, slice, start, end);
    // The constructor leaves the type at 0, so it is carried over separately.
    copy->SetOrnamentType(undo, m_nType);
    return copy;
}

void CEngraveArpeggio::Remove(CUndoManager* undo, bool restore, bool deletePieces, bool deleteMainNote) {
    CTrack* track = GetTrack();
    const CLocation start = GetStartLocation();
    const LONG startTick = TickOf(start);
    std::vector<CLocation> slices;
    // Locations are kept instead of slice pointers, because the base removal may change the
    // slices; each one is looked up again afterwards.
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) slices.push_back(s->GetLocation());
    // Without undo the arpeggio is freed here: nothing of it is used after.
    CEngraveOrnament::Remove(undo, restore, deletePieces, deleteMainNote);
    if (!track) return;
    for (const CLocation& at : slices) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(at, nullptr, SliceCreation::None);
        const std::vector<CEngraveNote*> notes = StartingNotes(s);
        if (notes.empty()) continue;
        // Notes already at the start need no move, and later slices are then left alone too.
        if (at == start) return;
        // The chord starts at the start again: written and played attacks move
        // there, the written end stays and the release moves with the attack.
        CConductor* conductor = track->GetConductor();
        for (CEngraveNote* note : notes) {
            SOrnamentNote n;
            n.at = start;
            n.length = conductor->GetTickOfLocation(note->GetWrittenEnd()) - startTick;
            n.voice = note->GetVoice();
            n.pitch = note->GetPitch();
            n.velocity = note->GetVelocity();
            n.releaseVelocity = note->GetReleaseVelocity();
            n.attackTick = startTick;
            // Shifting the release by the same distance keeps the sounding length: attack 1000,
            // release 1400 and start 960 give release 1360, still 400 ticks.
            n.releaseTick = note->GetReleaseTime() - (note->GetAttackTime() - startTick);
            note->DeleteNote(undo);
            AddOrnamentNote(undo, *track, n);
        }
        // Only the first slice found with notes is moved.
        return;
    }
}

bool CEngraveArpeggio::IsDisplayedAt(const CLocation& location, const CEngraveNote*, int& continuation) const {
    return IsAtStartOrMeasureStart(location, continuation);
}

bool CEngraveArpeggio::IsEmpty() const {
    CTrack* track = GetTrack();
    if (!track || !track->GetSliceAtLocation(GetStartLocation(), nullptr, SliceCreation::None)) return true;
    int withNotes = 0;
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        if (!StartingNotes(s).empty()) ++withNotes;
    // A spread needs notes starting in at least two slices; a chord standing wholly in one slice
    // counts 1 and is empty.
    return withNotes < 2;
}

void CEngraveArpeggio::SetOrnamentType(CUndoManager* undo, int type) {
    Touch(undo);
    m_nType = type;
}

bool CEngraveArpeggio::IsMainNoteAt(const CLocation& location, int pitch) const {
    // The arpeggio answers only at its start, but for the pitches of all its slices, since the
    // spread notes stand in later ones.
    if (location != GetStartLocation()) return false;
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetPitch() == pitch && n->GetVoice() != kVoiceLower) return true;
    return false;
}

void CEngraveArpeggio::Transpose(CUndoManager* undo, int oldPitch, int newPitch) {
    std::vector<CEngraveNote*> notes;
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        for (CEngraveNote* note : StartingNotes(s))
            if (note->GetPitch() == oldPitch) notes.push_back(note);
    // Pitches change only after the walk over the slices has ended.
    for (CEngraveNote* note : notes) note->SetPitch(undo, newPitch);
}

void CEngraveArpeggio::RestoreWrittenNotes(CUndoManager* undo) {
    CTrack* track = GetTrack();
    if (!track) return;
    const CLocation start = GetStartLocation();
    const CLocation end = GetEndLocation();
    const LONG length = GetLengthInTicks();
    std::vector<CLocation> slices;
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) slices.push_back(s->GetLocation());
    // Backwards, so that the notes re-added at the start are not met again.
    for (auto it = slices.rbegin(); it != slices.rend(); ++it) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(*it, nullptr, SliceCreation::None);
        if (!s) continue;
        CTrackMeasure* measure = s->GetTrackMeasure();
        CTrackMeasureZone* zone = measure->FindZoneAt(kVoiceSingle, s->GetValue());
        // The single voice's zone is preferred, then the upper voice's. With neither, the slice is
        // skipped and its notes stay where they are.
        if (!zone) zone = measure->FindZoneAt(kVoiceUpper, s->GetValue());
        if (!zone) continue;
        const int kind = zone->GetTupletNumber();
        for (CEngraveNote* note : StartingNotes(s)) {
            SOrnamentNote n;
            n.at = start;
            n.length = length;
            n.memberCount = kind;
            n.voice = note->GetVoice();
            n.pitch = note->GetPitch();
            n.velocity = note->GetVelocity();
            n.releaseVelocity = note->GetReleaseVelocity();
            n.attackTick = TickOf(start);
            n.releaseTick = TickOf(end);
            note->DeleteNote(undo);
            // The old note is deleted first, so it can't be found as its own duplicate. If the
            // start already has this pitch in any voice, nothing is added and the chord keeps one
            // note of it.
            if (!track->FindNoteAt(start, n.pitch, kVoiceAny)) AddOrnamentNote(undo, *track, n);
        }
    }
    // Comes last, since the loop still works from the arpeggio's range.
    Delete(undo, 1);
}

void CEngraveArpeggio::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on the snapshot being one made by this class's CreateSnapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveArpeggioUndoSnapshot&>(*snapshot));
}

}  // namespace KE
