/*
 * Adds notes to a track and clears one voice over a range. A note coming through AddNoteToTrack is
 * first shortened where it meets a grace-note group. AddNote then opens a transaction, has
 * AddTupletMember fit the voice zones, and only after that creates the note, tidies the measures
 * it touches and selects it if asked. Zones are fitted either to a tuplet the caller describes or,
 * for ordinary notes, by SetVoiceZonesInRange. Refusals come back as error codes or exceptions,
 * which AddNote turns into a rollback and a null result. ClearVoiceRange opens no transaction and
 * works in the undo manager it is given.
 */
#include "scrivel/engrave/TrackNoteEditing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/NewNoteSelection.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE {

// Gives a reference, so callers need no null check; this relies on the internal error not
// returning when the track has no conductor.
CConductor& RequireConductor(CTrack& track) {
    CConductor* conductor = track.GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    return *conductor;
}

namespace {

constexpr int kErrTupletAcrossBarline = 14119;
// This code and 17823 are fallbacks, used when a step fails without having recorded a code of its
// own.
constexpr int kErrTupletDisrupted = 14112;
constexpr int kErrTupletConflict = 14118;
constexpr int kErrTupletTooComplex = 17823;

bool AtMeasureStart(const CLocation& at) { return at.m_slice == CSlice(0, kSliceDenominator); }

// The measures a range touches: the one before the end when it lies on a barline.
int LastMeasureOf(const CLocation& from, const CLocation& to) {
    // A range from measure 3 to the start of measure 4 gives 3. The maximum matters for an empty
    // range at a barline: from and to both at the start of measure 4 would otherwise give 3, a
    // measure before the range.
    const int last = int(to.m_measure) - (AtMeasureStart(to) ? 1 : 0);
    return std::max(last, int(from.m_measure));
}

// The range's part in measure m.
void RangeInMeasure(const CTrackMeasure& measure, const CLocation& from, const CLocation& to, CSlice& a, CSlice& b) {
    // A measure that holds neither end gets its whole length. When the range ends on a barline,
    // the last measure visited is the one before it, so its end is the measure length too.
    a = measure.GetIndex() == from.m_measure ? from.m_slice : CSlice(0, kSliceDenominator);
    b = measure.GetIndex() == to.m_measure ? to.m_slice : measure.GetLength();
}

CTrackMeasureZone* ZoneOfVoice(CTrackMeasureZone* single, CTrackMeasureZone* upper, CTrackMeasureZone* lower,
                               int voice) {
    // Any voice that is neither single nor upper yields the lower zone, so the voice must be
    // checked before the call.
    return voice == kVoiceSingle ? single : voice == kVoiceUpper ? upper : lower;
}

// Refusals of the zone fitting; the recorded error when it is the code's.
[[noreturn]] void Refuse(int code) {
    std::string message, detail;
    // The recorded texts are used only if they belong to this code; otherwise the error goes out
    // without texts rather than with those of another failure.
    if (GetLastEngineError(&message, &detail) == code) RaiseEngineError(code, message.c_str(), detail.c_str());
    RaiseEngineError(code, nullptr, nullptr);
}

// 15 ticks times a power of two: a value without dots or tuplet.
bool IsPlainLength(LONG length) {
    // Zero has to be turned away here, since it would pass the power-of-two test below. 240 gives
    // 16 units and passes, 360 gives 24 and fails, and 160 is no multiple of 15.
    if (length <= 0 || length % 15 != 0) return false;
    const LONG units = length / 15;
    return (units & (units - 1)) == 0;
}

// A triplet member as long as the one before it in its zone keeps its length
// on its voice record: the written-value step then writes both alike.
void StoreTripletLengthHint(CUndoManager* undo, CEngraveNote& note, LONG length) {
    if (!IsPlainLength(length)) return;
    CTrackMeasureSlice* slice = note.GetTrackMeasureSlice();
    const int voice = note.GetVoice();
    auto notesOfVoice = [voice](CTrackMeasureSlice* s) {
        std::vector<CEngraveNote*> out;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (auto* piece = dynamic_cast<CEngraveNote*>(n); piece && piece->GetVoice() == voice) out.push_back(piece);
        return out;
    };
    // Slices where this voice has no note are skipped, so the comparison is with the nearest
    // earlier note or chord of the same voice.
    CTrackMeasureSlice* earlier = slice->GetPrev();
    while (earlier && notesOfVoice(earlier).empty()) earlier = earlier->GetPrev();
    if (!earlier || earlier->GetZone(voice) != slice->GetZone(voice)) return;
    // One chord note of another written length is enough to leave the record untouched.
    for (CEngraveNote* n : notesOfVoice(earlier))
        if (n->GetWrittenLength(0) != length) return;
    if (CTrackMeasureSliceVoice* record = slice->GetVoiceRecord(voice, undo, CreateMissing::Yes))
        record->SetCollapsedTie(int(length));
}

}  // namespace

CEngraveNote* CTrackNoteEditing::AddNoteToTrack(CTrack& track, SNewNote note, bool buildingChord) {
    // The adjustment is zero or negative and smaller in size than the length, so a positive length
    // stays positive. Chord notes keep the length they were given.
    if (!buildingChord) note.length += GetGraceNoteLengthAdjustment(track, note.start, note.length);
    // A note added to a chord selects the chord.
    note.selectChord = note.selectChord || buildingChord;
    return AddNote(track, note, /*lengthHint=*/true);
}

CEngraveNote* CTrackNoteEditing::AddNote(CTrack& track, const SNewNote& n) { return AddNote(track, n, false); }

CEngraveNote* CTrackNoteEditing::AddNote(CTrack& track, const SNewNote& n, bool lengthHint) {
    CSong* song = track.GetSong();
    CUndoManager own(1);
    // Without a song that has undo enabled, a local manager takes its place, so the rollback below
    // works in that case as well.
    CUndoManager* undo = song && song->IsUndoEnabled() ? song->GetUndoManager() : &own;
    undo->BeginTransaction("Add Note", 0);
    CEngraveNote* note = nullptr;
    try {
        CConductor& conductor = RequireConductor(track);
        if (n.length <= 0 || n.start.m_measure < 0) KE_INTERNAL_ERROR();
        // The measure must exist before the zones are fitted, because AddTupletMember looks it up
        // without creating it and treats a missing one as an internal error.
        if (!track.GetMeasure(int(n.start.m_measure), undo, CreateMissing::Yes)) KE_INTERNAL_ERROR();
        CLocation end = n.start;
        conductor.OffsetLocation(end, n.length);
        if (const int code = AddTupletMember(undo, track, n.start, end, n.voice, n.pitch, n.length, n.tuplet, true))
            Refuse(code);
        // Playing times that were not given fall back to the written start and end.
        const LONG attack = n.attack == kNoTickGiven ? conductor.GetTickOfLocation(n.start) : n.attack;
        const LONG release = n.release == kNoTickGiven ? conductor.GetTickOfLocation(end) : n.release;
        // A new slice gives the notes sounding through it their pieces.
        CTrackMeasureSlice* slice = track.GetMeasure(int(n.start.m_measure), undo, CreateMissing::Yes)
                                        ->FindOrCreateSlice(n.start.m_slice, undo, CreateMissing::Yes,
                                                            /*carrySoundingNotes=*/true);
        if (!slice) KE_INTERNAL_ERROR();
        note = CEngraveNote::CreateNote(undo, slice, end, n.voice, n.pitch, attack, n.velocity, release,
                                        n.releaseVelocity);
        note->NormaliseTies(undo);
        if (lengthHint && n.tuplet.memberCount == 3) StoreTripletLengthHint(undo, *note, n.length);
        for (int m = int(n.start.m_measure); m <= LastMeasureOf(n.start, end); ++m) {
            CTrackMeasure* measure = track.GetMeasure(m, undo, CreateMissing::Yes);
            CSlice a, b;
            RangeInMeasure(*measure, n.start, end, a, b);
            // The end is exclusive: a slice exactly where the note stops keeps its rest mark.
            for (CTrackMeasureSlice* s = measure->FindSliceAtOrAfter(a); s && s->GetValue() < b; s = s->GetNext())
                s->SetRestMark(n.voice, 0);
            measure->RelinkTupletZones(undo);
            measure->TidyZones(undo, /*strict=*/false);
            measure->MarkDirty();
        }
        // Selection is still inside the transaction, so an engine exception here takes the new
        // note back as well.
        if (n.select) {
            if (!n.score) KE_INTERNAL_ERROR();
            SNewNoteHandle handle{
                n.start, n.voice, n.pitch, n.velocity, attack, release, conductor.GetTickOfLocation(n.start)};
            SelectNewNote(*n.score, track, handle, n.selectChord);
        }
    } catch (const COndrelException&) {
        undo->RollBackTransaction();
        return nullptr;
    }
    undo->EndTransaction(1, 1);
    return note;
}

// Gives the ticks to add to a note's length, zero or negative, so that it makes way for grace
// notes at its start or its end.
LONG CTrackNoteEditing::GetGraceNoteLengthAdjustment(CTrack& track, const CLocation& at, LONG length) {
    CConductor& conductor = RequireConductor(track);
    auto groupAt = [&](const CLocation& l) -> CTrackMeasureOrnament* {
        return CTrackGraceNotes::FindGroupAt(track, l);
    };
    CLocation start, end;
    int included = 0;
    if (CTrackMeasureOrnament* group = groupAt(at)) {
        group->GetSpan(start, end, included);
        const LONG d = conductor.GetTickDistance(start, at);
        // A note of 120 ticks that starts 30 ticks into a group gets -30 and becomes 90 long. If
        // the distance would use up the whole length, the check at the note's end is tried
        // instead.
        if (d < length) return -d;
    }
    CLocation later = at;
    conductor.OffsetLocation(later, length);
    CTrackMeasureOrnament* group = groupAt(later);
    auto* anchor = group ? dynamic_cast<CTrackMeasureSlice*>(group->GetOwner()) : nullptr;
    if (!anchor) return 0;
    group->GetSpan(start, end, included);
    const LONG s = conductor.GetTickOfLocation(start) - conductor.GetTickOfLocation(anchor->GetLocation());
    // Only a group that starts before its anchor slice shortens the note: with a start 60 ticks
    // ahead of the anchor, a note of 240 ticks becomes 180.
    return s < 0 && -s < length ? s : 0;
}

// Fits the zones for a note before it exists. Returns 0 or a refusal code, but may also raise, so
// callers must handle both.
int CTrackNoteEditing::AddTupletMember(CUndoManager* undo, CTrack& track, const CLocation& start,
                                       const CLocation& endIn, int voice, int pitch, LONG length,
                                       const TupletMemberSpec& spec, bool keep) {
    (void)length;
    // A member ending exactly on the barline is let through, although its end location already
    // names the next measure.
    if (spec.memberCount > 0 && start.m_measure != endIn.m_measure && !AtMeasureStart(endIn))
        RaiseEngineError(kErrTupletAcrossBarline, "The new tuplet member cannot cross a barline.", nullptr);
    // Cleared so that the handler at the end can tell a failure that recorded its own code from
    // one that did not.
    SetLastEngineError(0, "", "");
    try {
        CTrackMeasure* measure = track.GetMeasure(int(start.m_measure), nullptr, CreateMissing::No);
        if (!measure) KE_INTERNAL_ERROR();
        CTrackMeasureZone *single = nullptr, *upper = nullptr, *lower = nullptr;
        measure->FindZonesAt(start.m_slice, &single, &upper, &lower);
        if (voice < kVoiceSingle || voice > kVoiceLower) return voice - 2;
        CTrackMeasureZone* zone = ZoneOfVoice(single, upper, lower, voice);
        if (zone && zone->IsTuplet()) {
            if (!zone->CheckZone(/*checkEnds=*/false, /*checkTies=*/false)) {
                if (const int code = GetLastEngineError(nullptr, nullptr)) return code;
                RaiseEngineError(kErrTupletDisrupted, "Tuplet would be disrupted", nullptr);
            }
            measure->FindZonesAt(start.m_slice, &single, &upper, &lower);
        }
        if (spec.memberCount != 0) {
            // The zones follow the whole tuplet, not just the new member, so the range comes from
            // the spec instead of the note's start and end.
            const CSlice from = spec.zoneStart.m_slice;
            const CSlice to = from.PlusTicks(spec.zoneLength);
            std::string message;
            if (measure->CheckTupletConflict(from, to, spec.memberCount, voice, message))
                RaiseEngineError(kErrTupletConflict, message.c_str(), nullptr);
            if (voice != kVoiceSingle) {
                // Read before the edit, which may change the zones. If the single voice was a
                // tuplet here, the upper voice is clipped to the tuplet as well, whichever voice
                // the new note takes.
                const bool fromSingle = single && single->IsTuplet();
                measure->EditTupletZones(undo, from, to, voice == kVoiceUpper, pitch, /*assignVoices=*/true,
                                         /*tidy=*/true, /*upperWanted=*/true, /*lowerWanted=*/true);
                if (fromSingle) measure->ClipTupletZones(undo, kVoiceUpper, spec.memberCount, from, to, true, false);
            } else {
                measure->ClipVoiceZones(undo, from, to, /*resetVoices=*/false);
            }
            measure->ClipTupletZones(undo, voice, spec.memberCount, from, to, /*makeSlices=*/true, false);
            return 0;
        }
        CLocation earliest, latest;
        track.GetSoundingSpanAt(start, earliest, latest);
        // The range grows to cover what already sounds at the start: a new note from 240 to 480
        // under one sounding from 0 to 960 has its zones set from 0 to 960.
        const CLocation from = std::min(start, earliest);
        const CLocation to = std::max(endIn, latest);
        return SetVoiceZonesInRange(undo, track, from, to, pitch, voice, keep);
    } catch (const COndrelException&) {
        // A refusal with a recorded code passes through unchanged; only a failure without one gets
        // the general message.
        if (GetLastEngineError(nullptr, nullptr) != 0) throw;
        RaiseEngineError(kErrTupletTooComplex, "This would result in an overly complicated tuplet.",
                         "Please try adding tuplet members from left to right.");
    }
}

// Sets the zones measure by measure, creating measures as needed. The result is always 0, as
// failures leave as exceptions. Without keep, the range is clipped before it is edited for an
// upper or lower voice; for the single voice, keep makes no difference.
int CTrackNoteEditing::SetVoiceZonesInRange(CUndoManager* undo, CTrack& track, const CLocation& from,
                                            const CLocation& to, int pitch, int voice, bool keep) {
    for (int m = int(from.m_measure); m <= LastMeasureOf(from, to); ++m) {
        CTrackMeasure* measure = track.GetMeasure(m, undo, CreateMissing::Yes);
        if (!measure) KE_INTERNAL_ERROR();
        CSlice a, b;
        RangeInMeasure(*measure, from, to, a, b);
        // Must come before the zone edits, which work on the widened range.
        measure->ExpandRangeToTuplets(a, b);
        if (voice == kVoiceUpper || voice == kVoiceLower) {
            if (!keep) measure->ClipVoiceZones(undo, a, b, /*resetVoices=*/false);
            measure->EditTupletZones(undo, a, b, voice == kVoiceUpper, pitch, /*assignVoices=*/true, /*tidy=*/true,
                                     /*upperWanted=*/true, /*lowerWanted=*/true);
        } else {
            measure->ClipVoiceZones(undo, a, b, /*resetVoices=*/false);
        }
    }
    return 0;
}

void CTrackNoteEditing::ClearVoiceRange(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to,
                                        int voice) {
    CConductor& conductor = RequireConductor(track);
    const LONG f = conductor.GetTickOfLocation(from);
    const LONG t = conductor.GetTickOfLocation(to);
    for (int m = int(from.m_measure); m <= int(to.m_measure); ++m) {
        CTrackMeasure* measure = track.GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) continue;
        // The pieces are gathered first because the deletions and cuts below change the lists
        // being walked.
        std::vector<CEngraveNote*> pieces;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (auto* piece = dynamic_cast<CEngraveNote*>(n); piece && piece->GetVoice() == voice)
                    pieces.push_back(piece);
        std::vector<CEngraveNote*> done;
        for (CEngraveNote* piece : pieces) {
            // One decision per played note; pieces of a note already handled are gone or cut.
            CEngraveNote* first = piece->GetFirstPiece();
            if (std::find(done.begin(), done.end(), first) != done.end()) continue;
            done.push_back(first);
            const CLocation s = first->GetStartLocation();
            const CLocation w = first->GetWrittenEnd();
            // Notes that end by the start of the range, like those that begin at or after its end,
            // are left alone.
            if (w <= from) continue;
            if (w <= to || s < to) {
                if (s >= from && w <= to) {
                    first->DeleteNote(undo);
                } else if (s >= from) {
                    // With a range from 240 to 480, a note from 360 to 600 is split at 480; the
                    // first part is deleted and 480 to 600 remains.
                    first->SplitPlayedNoteAt(undo, to, t, t);
                    first->DeleteNote(undo);
                } else {
                    // A note that starts before the range is cut at its start, whether it ends
                    // inside the range or beyond it. Played release and written end are set
                    // separately, so both have to move.
                    first->SetReleaseTime(undo, f, 1);
                    first->SetWrittenEnd(undo, from, 0, nullptr);
                }
            }
        }
    }
}

}  // namespace KE
