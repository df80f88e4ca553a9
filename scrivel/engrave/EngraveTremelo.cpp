/*
 * Stores a tremolo over a range of performed notes and works out how it is shown, edited and
 * turned back into written notes. The type selects between one repeated chord and an alternating
 * pair; the pair also relies on the second slice and the midpoint of the range. Copying and
 * splitting build new objects and hand them the type through SetOrnamentType. Lower-voice notes
 * are passed over when main notes are matched, transposed or restored.
 */
#include "scrivel/engrave/EngraveTremelo.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTremelo, CEngraveOrnament, VERSIONABLE_SCHEMA | 600)

void CEngraveTremelo::Serialize(CArchive& ar) {
    CEngraveOrnament::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_nType);
        return;
    }
    m_nType = ar.ReadWord();
}

CEngraveOrnament* CEngraveTremelo::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                               const CLocation& endLimit, LONG shift) {
    CTrackMeasureSlice* slice = nullptr;
    CLocation start, end;
    if (!PrepareCopy(undo, track, anchor, endLimit, shift, slice, start, end)) return nullptr;
    auto* copy = new CEngraveTremelo(undo, slice, start, end);
    copy->SetOrnamentType(undo, m_nType);
    return copy;
}

bool CEngraveTremelo::IsDisplayedAt(const CLocation& location, const CEngraveNote* note, int& continuation) const {
    continuation = 0;
    if (location == GetStartLocation()) {
        // Shown as continuing a tremolo that ends here on the same note.
        CTrack* track = GetTrack();
        // Without a track or a note the search is skipped; the start is still displayed, with
        // continuation left at 0.
        CEngraveOrnament* before = track && note
                                       ? FindEngraveOrnamentEndingAt(*track, location, RUNTIME_CLASS(CEngraveTremelo))
                                       : nullptr;
        if (before && track->FindNoteAt(before->GetStartLocation(), note->GetPitch(), note->GetVoice()))
            continuation = 1;
        return true;
    }
    // A pair is also shown at its second chord. Other locations inside the range show nothing,
    // whichever the type.
    if (m_nType != kOrnamentTremoloPair) return false;
    CTrackMeasureSlice* second = GetSecondSlice();
    return second && second->GetLocation() == location;
}

void CEngraveTremelo::SetOrnamentType(CUndoManager* undo, int type) {
    Touch(undo);
    m_nType = type;
}

bool CEngraveTremelo::SplitAt(CUndoManager* undo, const CLocation& location) {
    return SplitInTwo(undo, location, [&](CTrackMeasureSlice* slice, const CLocation& from, const CLocation& to) {
        auto* half = new CEngraveTremelo(undo, slice, from, to);
        half->SetOrnamentType(undo, m_nType);
    });
}

// For a pair the second chord is asked for at the midpoint, its written place, but its notes are
// looked up in the second slice, where it is first performed. An unmatched location leaves slice
// null and the loop does not run.
bool CEngraveTremelo::IsMainNoteAt(const CLocation& location, int pitch) const {
    CTrackMeasureSlice* slice = nullptr;
    if (location == GetStartLocation()) {
        CTrack* track = GetTrack();
        slice = track ? track->GetSliceAtLocation(location, nullptr, SliceCreation::None) : nullptr;
    } else if (m_nType == kOrnamentTremoloPair && location == GetMidpointLocation()) {
        slice = GetSecondSlice();
    }
    for (CTrackMeasureNote* n = slice ? slice->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
        if (n->GetPitch() == pitch && n->GetVoice() != kVoiceLower) return true;
    return false;
}

void CEngraveTremelo::Transpose(CUndoManager* undo, int oldPitch, int newPitch) {
    // The notes are gathered before the first SetPitch, so no slice is being walked while pitches
    // change. Later pieces of a tied note are left out, which lists a note once however many
    // pieces it has.
    std::vector<CEngraveNote*> notes;
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (auto* note = dynamic_cast<CEngraveNote*>(n);
                note && note->GetPitch() == oldPitch && note->GetVoice() != kVoiceLower && !note->GetPrevPiece())
                notes.push_back(note);
    for (CEngraveNote* note : notes) note->SetPitch(undo, newPitch);
}

int CEngraveTremelo::GetStrokeValue() const {
    // Weighs slices by tuplet kind so that tuplet and plain steps of the same written value give
    // the same result: 8 plain slices over 1920 ticks weigh 120 and give 1920 * 45 / 240 = 360,
    // and 12 triplet slices over the same ticks also weigh 120 and give 360. Slices without a top
    // note add nothing.
    LONG weights = 0;
    for (CTrackMeasureSlice* s : SlicesOfRange(true)) {
        CEngraveNote* top = TopNoteOf(s);
        if (!top) continue;
        CTrackMeasureZone* zone = top->GetTupletZone();
        const int kind = zone ? zone->GetTupletNumber() : 0;
        weights += kind == 3 ? 10 : kind == 5 ? 12 : 15;
    }
    // Guards the division below; a range with no top notes falls back to 1, as does a value that
    // cannot be factored.
    if (weights == 0) return 1;
    const LONG v = RoundDownToGrid15(LONG(GetLengthInTicks()) * 45 / (2 * weights));
    LONG level = 0, dots = 0, tuplet = 0;
    if (v <= 0 || !FactorTupletRatio(v, level, dots, tuplet)) return 1;
    return int(level);
}

void CEngraveTremelo::RestoreWrittenNotes(CUndoManager* undo) {
    CTrack* track = GetTrack();
    if (!track) return;
    // Start, length and midpoint are read up front, before the notes they may depend on are
    // deleted.
    const CLocation start = GetStartLocation();
    const LONG length = GetLengthInTicks();
    const CLocation middle = GetMidpointLocation();
    CTrackMeasureSlice* secondSlice = m_nType == kOrnamentTremoloPair ? GetSecondSlice() : nullptr;
    const CLocation second = secondSlice ? secondSlice->GetLocation() : start;
    std::vector<CLocation> slices;
    // Locations are kept instead of slice pointers, and each slice is looked up again in the loop,
    // because deleting notes may change the slices in between.
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) slices.push_back(s->GetLocation());
    // Works from the back, so the repetitions are gone before a long written note is laid over
    // them. With a pair of 480 ticks in steps of 60, slices 420 down to 120 are cleared, the chord
    // at 60 is rewritten at 240 for 240 ticks, and the chord at 0 is rewritten in place. Going
    // forwards, the loop would meet the chord restored at 240 and delete it again.
    for (auto it = slices.rbegin(); it != slices.rend(); ++it) {
        CTrackMeasureSlice* s = track->GetSliceAtLocation(*it, nullptr, SliceCreation::None);
        std::vector<CEngraveNote*> notes;
        for (CTrackMeasureNote* n = s ? s->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
            if (auto* note = dynamic_cast<CEngraveNote*>(n);
                note && !note->GetPrevPiece() && note->GetVoice() != kVoiceLower)
                notes.push_back(note);
        const bool first = *it == start;
        const bool pair = secondSlice && *it == second;
        for (CEngraveNote* note : notes) {
            // The values are copied out before DeleteNote, since the note must not be read
            // afterwards.
            SOrnamentNote n;
            n.at = pair ? middle : start;
            n.length = m_nType == kOrnamentTremoloPair ? length / 2 : length;
            n.voice = note->GetVoice();
            n.pitch = note->GetPitch();
            n.velocity = note->GetVelocity();
            n.releaseVelocity = note->GetReleaseVelocity();
            note->DeleteNote(undo);
            // Only the first chord and a pair's second chord are written back; the other notes are
            // just deleted. A pitch already present at the target, in any voice, is not added
            // twice.
            if ((first || pair) && !track->FindNoteAt(n.at, n.pitch, kVoiceAny)) AddOrnamentNote(undo, *track, n);
        }
    }
    Delete(undo, 1);
}

void CEngraveTremelo::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveTremeloUndoSnapshot&>(*snapshot));
}

}  // namespace KE
