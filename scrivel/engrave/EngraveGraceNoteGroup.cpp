/*
 * Keeps the range and settings of a grace-note group and moves the written notes when the group is
 * shifted, converted or emptied. The range is held as tick offsets from the slice that owns the
 * group, so reading it needs both that slice and a conductor. ShiftGraceNotes does the moving for
 * SetKind, which afterwards adjusts the neighbouring notes. RemoveIfEmpty decides whether the
 * group still has a main note and grace notes, and gives the time back before deleting it. The
 * plain field setters touch no notes.
 */
#include "scrivel/engrave/EngraveGraceNoteGroup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/NewNoteSelection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveGraceNoteGroup, CEngrave, VERSIONABLE_SCHEMA | 600)

namespace {

// Notes of a slice that start there (not tied from a previous piece), outside the lower voice.
std::vector<CEngraveNote*> MovableNotes(CTrackMeasureSlice* slice) {
    // The notes are returned as a list of their own, so that callers can move them without walking
    // the slice's chain while it changes.
    std::vector<CEngraveNote*> out;
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n);
            note && note->GetVoice() != kVoiceLower && !note->IsTiedFromPrevious())
            out.push_back(note);
    return out;
}

// Counts a note of any voice, unlike MovableNotes. A slice that is empty or holds only tie
// continuations has no attack.
bool HasAttack(CTrackMeasureSlice* slice) {
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (!n->IsTieContinuation()) return true;
    return false;
}

}  // namespace

// The group joins the slice before Conductor() is asked for, since that raises an error when no
// conductor is found. With the anchor at tick 1920, a range from 1680 to 1920 gives the offsets
// -240 and 0. Without an owner both offsets stay 0.
CEngraveGraceNoteGroup::CEngraveGraceNoteGroup(CUndoManager* undo, CTrackMeasureSlice* owner, const CLocation& start,
                                               const CLocation& end, int kind, int stem, int slash)
    : CTrackMeasureOrnament(undo), m_nKind(kind), m_nStem(stem), m_nSlash(slash) {
    if (!owner) return;
    owner->AddEngraveObject(undo, this);
    CConductor& conductor = Conductor();
    const LONG anchor = conductor.GetTickOfLocation(owner->GetLocation());
    m_nStartOffset = conductor.GetTickOfLocation(start) - anchor;
    m_nEndOffset = conductor.GetTickOfLocation(end) - anchor;
    InvalidateSlice();
}

void CEngraveGraceNoteGroup::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? 600 : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pNext);
        // Offsets are limited to 16 signed bits instead of wrapping: 40000 is stored as 32767. The
        // group in memory keeps its full value.
        ar << WORD(m_nReserved) << std::int16_t(std::clamp<LONG>(m_nStartOffset, INT16_MIN, INT16_MAX))
           << std::int16_t(std::clamp<LONG>(m_nEndOffset, INT16_MIN, INT16_MAX));
        ar << BYTE(m_nKind) << WORD(m_nBeamLevel) << WORD(m_nStem) << BYTE(m_nSlash);
        return;
    }
    // Once the archive has a song, a missing owner is refused as well; without a song, only an
    // owner of the wrong class is.
    if ((GetOwner() || GetSongOfArchive(ar)) && !DYNAMIC_DOWNCAST(CTrackMeasureSlice, GetOwner()))
        RaiseDamagedSongData(&ar, "a grace-note group outside a slice");
    m_pNext = ReadEngraveRef<CTrackMeasureOrnament>(ar);
    m_nReserved = ar.ReadWord();
    if (schema >= 518) {
        m_nStartOffset = ar.ReadShort();
        m_nEndOffset = ar.ReadShort();
    } else {
        const CLocation start = ReadOldStoredLocation(ar, "a grace-note group's location");
        const CLocation end = ReadOldStoredLocation(ar, "a grace-note group's location");
        // Turning locations into offsets needs the anchor slice and the conductor, so it waits for
        // the load fix-ups. If either is still missing then, the offsets stay 0. The null undo
        // manager means that loading leaves no undo step.
        DeferLoadFixUp(ar, ELoadFixUp::ornamentLocations, [this, start, end] {
            if (!GetAnchorSlice() || !GetConductor()) return;
            SetStartLocation(nullptr, start);
            SetEndLocation(nullptr, end);
        });
    }
    const int v = GetStoredFileVersion(ar);
    m_nKind = ar.ReadByte();
    m_nBeamLevel = ar.ReadWord();
    // These file versions hold two more locations here. Their values are dropped, but they must be
    // read so that the following fields are found at their place; 518 itself has none.
    if (v < 518 || v == 519) {
        ReadOldStoredLocation(ar, "a grace-note group's location");
        ReadOldStoredLocation(ar, "a grace-note group's location");
    }
    // Older files hold neither field, so the group gets an automatic stem and a slash.
    if (v >= 482) {
        m_nStem = ar.ReadWord();
        m_nSlash = ar.ReadByte();
    } else {
        m_nStem = kGraceStemAuto;
        m_nSlash = 1;
    }
}

// ---- range ----

CConductor& CEngraveGraceNoteGroup::Conductor() const {
    CConductor* conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    return *conductor;
}

CTrackMeasureSlice* CEngraveGraceNoteGroup::GetAnchorSlice() const {
    return dynamic_cast<CTrackMeasureSlice*>(GetOwner());
}

CLocation CEngraveGraceNoteGroup::AnchorLocation() const {
    CTrackMeasureSlice* slice = GetAnchorSlice();
    if (!slice) KE_INTERNAL_ERROR();
    return slice->GetLocation();
}

// Worked out anew at each call, so the range follows the anchor: anchor tick 1920 and offset -240
// give the location of tick 1680.
CLocation CEngraveGraceNoteGroup::GetStartLocation() const {
    CConductor& conductor = Conductor();
    return conductor.GetLocationOfTick(conductor.GetTickOfLocation(AnchorLocation()) + m_nStartOffset);
}

CLocation CEngraveGraceNoteGroup::GetEndLocation() const {
    CLocation end = AnchorLocation();
    Conductor().OffsetLocation(end, m_nEndOffset);
    return end;
}

// Only the start moves; the end offset is kept. The conductor is fetched before Touch, so a group
// without one raises its error before any change.
void CEngraveGraceNoteGroup::SetStartLocation(CUndoManager* undo, const CLocation& start) {
    CConductor& conductor = Conductor();
    Touch(undo);
    m_nStartOffset = conductor.GetTickOfLocation(start) - conductor.GetTickOfLocation(AnchorLocation());
}

void CEngraveGraceNoteGroup::SetEndLocation(CUndoManager* undo, const CLocation& end) {
    CConductor& conductor = Conductor();
    Touch(undo);
    m_nEndOffset = conductor.GetTickOfLocation(end) - conductor.GetTickOfLocation(AnchorLocation());
}

// The end counts as part of the span, because the main note stands there.
void CEngraveGraceNoteGroup::GetSpan(CLocation& start, CLocation& end, int& endIncluded) const {
    start = GetStartLocation();
    end = GetEndLocation();
    endIncluded = 1;
}

bool CEngraveGraceNoteGroup::CLink::GetSliceLocation(CLocation& location) const {
    if (!m_group.GetAnchorSlice()) return false;
    location = m_group.AnchorLocation();
    return true;
}

// ---- fields ----

int CEngraveGraceNoteGroup::CountGraceNoteSlices() const {
    // One slice of the range is left out, so the count comes out the same for both kinds. With
    // three grace notes and a main note, four slices lie in the range. Before the beat the main
    // note's slice is skipped; on the beat the first grace note's is skipped and the main note's
    // counted. Both give 3.
    CTrack* track = GetTrack();
    if (!track) return 0;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    const CLocation onBeat = m_nKind == kGraceOnBeat ? start : end;
    int count = 0;
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(start); s && s->GetLocation() <= end;
         s = track->GetNextSlice(s))
        if (s->GetFirstNote() && s->GetLocation() != onBeat) ++count;
    return count;
}

void CEngraveGraceNoteGroup::SetBeamLevel(CUndoManager* undo, int count) {
    // The slices are counted only for 0. If none are found, the count stays 0 and gives level 1.
    if (count == 0) count = CountGraceNoteSlices();
    Touch(undo);
    m_nBeamLevel = count <= 1 ? 1 : count <= 4 ? 2 : 3;
}

// Changes the stored kind alone; SetKind is the one that also moves the notes.
void CEngraveGraceNoteGroup::SetKindField(CUndoManager* undo, int kind) {
    Touch(undo);
    m_nKind = kind;
}

void CEngraveGraceNoteGroup::SetStemDirectionValue(CUndoManager* undo, int direction) {
    Touch(undo);
    m_nStem = direction;
}

void CEngraveGraceNoteGroup::SetSlashValue(CUndoManager* undo, int slash) {
    Touch(undo);
    m_nSlash = slash;
}

// With attacks at ticks 0, 60 and 120 and the end at 180, location 120 finds its next attack at
// 180 and is the last grace note, while 60 finds 120 and is not. Slices that only continue ties
// are passed over. When no later attack exists, lastGraceNote stays false.
bool CEngraveGraceNoteGroup::GetPositionInGroup(const CLocation& location, bool& atStart, bool& lastGraceNote) const {
    CLocation at;
    Conductor().NormalizeLocation(at, location, false);
    atStart = at == GetStartLocation();
    const CLocation end = GetEndLocation();
    lastGraceNote = false;
    if (at >= end) return true;
    CTrack* track = GetTrack();
    for (CTrackMeasureSlice* s = track ? track->FindSliceAtOrAfter(at) : nullptr; s; s = track->GetNextSlice(s)) {
        if (!(s->GetLocation() > at) || !HasAttack(s)) continue;
        lastGraceNote = s->GetLocation() >= end;
        break;
    }
    return false;
}

// The end is the main note for both kinds, so it is tested before the kind. The location is
// compared as given, without the normalizing done in GetPositionInGroup.
int CEngraveGraceNoteGroup::GetChordRole(const CLocation& location) const {
    if (location == GetEndLocation()) return kGraceRoleMainNote;
    return m_nKind == kGraceOnBeat ? kGraceRoleOnBeat : kGraceRoleBeforeBeat;
}

// ---- edits ----

bool CEngraveGraceNoteGroup::DeleteIfCrossesBarline(CUndoManager* undo) {
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    if (start.m_measure == end.m_measure) return false;
    // Before the beat, a main note on the first position of the next measure is normal: a group
    // from measure 3 to the start of measure 4 stays. The same range on the beat is deleted.
    if (m_nKind == kGraceBeforeBeat && end == CLocation(start.m_measure + 1, CSlice(0, kSliceDenominator)))
        return false;
    Delete(undo, 1);
    return true;
}

void CEngraveGraceNoteGroup::ShiftGraceNotes(CUndoManager* undo, LONG ticks, bool shiftStart, bool shiftEnd,
                                             CSelectedOndrelList* selection) {
    CTrack* track = GetTrack();
    if (!track) KE_INTERNAL_ERROR();
    CConductor& conductor = Conductor();
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    // The slices are gathered before any note moves, since moving notes can add or remove slices.
    // For a move to an earlier place the walk may begin before the start; the location test drops
    // such slices.
    std::vector<CTrackMeasureSlice*> slices;
    for (CTrackMeasureSlice* s = ticks <= 0 ? track->FindSliceAtOrBefore(start) : track->FindSliceAtOrAfter(start);
         s && s->GetLocation() <= end; s = track->GetNextSlice(s))
        if (s->GetLocation() >= start) slices.push_back(s);
    // Later notes move first when moving later, so that none runs into another.
    if (ticks > 0) std::reverse(slices.begin(), slices.end());
    // Selected heads are remembered by target, voice, pitch and times, so that they can be found
    // again after the moves.
    std::vector<SNewNoteHandle> moved;
    for (CTrackMeasureSlice* s : slices) {
        const CLocation at = s->GetLocation();
        CLocation target = at;
        conductor.OffsetLocation(target, ticks);
        for (CEngraveNote* note : MovableNotes(s)) {
            COndrel* head = note->GetDrawnTwin();
            // During a conversion m_nKind is still the old kind here, because SetKind stores the
            // new one only after this call.
            if (selection && head && selection->IsSelected(head) && (m_nKind != kGraceOnBeat || !(at == end)))
                moved.push_back({target, note->GetVoice(), note->GetPitch(), note->GetVelocity(), note->GetAttackTime(),
                                 note->GetReleaseTime(), conductor.GetTickOfLocation(target)});
            // Grace notes ask for their end to shift as far as their attack. The main note, at the
            // group's end, asks for no shift of its end.
            SMoveAttackOptions options;
            options.endShift = at == end ? 0 : ticks;
            options.ornamentHandled = true;
            // A failed move must not leave the note out: the whole edit goes back.
            if (!note->MoveWrittenAttack(undo, target, options)) {
                std::string message, detail;
                const int code = GetLastEngineError(&message, &detail);
                if (!code) KE_INTERNAL_ERROR();
                RaiseEngineError(code, message.c_str(), detail.c_str());
            }
        }
    }
    // The offsets change only after all notes have moved. They are relative to the anchor, so
    // adding the ticks is enough.
    Touch(undo);
    if (shiftStart) m_nStartOffset += ticks;
    if (shiftEnd) m_nEndOffset += ticks;
    if (!selection) return;
    selection->RemoveAll(false);
    for (const SNewNoteHandle& handle : moved) SelectNoteHead(*selection, *track, handle);
}

// The notes move by the full length whatever the present kind is, so call this only for a real
// change. With a main note at tick 1920 and offsets -240 and 0, converting to on the beat shifts
// all by 240: the offsets become 0 and 240, and the first grace note lands on the anchor.
// Converting back shifts by -240 and restores them.
void CEngraveGraceNoteGroup::SetKind(CUndoManager* undo, int kind, CSelectedOndrelList* selection) {
    Touch(undo);
    CConductor& conductor = Conductor();
    CTrack* track = GetTrack();
    const CLocation start = GetStartLocation();
    const LONG length = conductor.GetTickDistance(start, GetEndLocation());
    ShiftGraceNotes(undo, kind == kGraceOnBeat ? length : -length, true, true, selection);
    m_nKind = kind;
    if (kind == kGraceOnBeat) {
        // The time before the beat is free now. A note that ended at the old start, tick 1680 in
        // that example, is lengthened to 1920, where the grace notes begin.
        CLocation later = start;
        conductor.OffsetLocation(later, length);
        std::vector<CTrackMeasureNote*> ending;
        track->CollectNotesEndingAt(start, ending);
        for (CTrackMeasureNote* n : ending) n->SetEndLocation(undo, later, 1, nullptr);
    } else {
        // Read after the shift, so this is where the grace notes now begin. Notes sounding there
        // are cut at that point, but only if their event began earlier; the grace notes starting
        // there keep their length.
        const CLocation newStart = GetStartLocation();
        std::vector<CTrackMeasureNote*> sounding;
        track->CollectNotesSoundingAt(newStart, sounding);
        for (CTrackMeasureNote* n : sounding)
            if (n->GetFirstPieceOfEvent()->GetStartLocation() < newStart) n->SetEndLocation(undo, newStart, 0, nullptr);
    }
}

bool CEngraveGraceNoteGroup::RemoveIfEmpty(CUndoManager* undo, bool fullRemoval) {
    CTrack* track = GetTrack();
    if (!track) return false;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    // Looks the slice up without creating one. A group whose main note has no attack left is
    // deleted at once, and no time is given back.
    CTrackMeasureSlice* main = track->GetSliceAtLocation(end, nullptr, SliceCreation::None);
    if (!main || !HasAttack(main)) {
        Delete(undo, 1);
        return true;
    }
    // One attack from the start up to, but not including, the end keeps the group, unless it now
    // crosses a barline in a way that is not allowed.
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(start); s && s->GetLocation() < end;
         s = track->GetNextSlice(s))
        if (HasAttack(s)) return DeleteIfCrossesBarline(undo);
    // No grace notes are left: the time they took goes back.
    if (!fullRemoval && m_nKind == kGraceOnBeat) {
        // The main note starts on the beat again.
        for (CEngraveNote* note : MovableNotes(main)) {
            // The start of an on-beat group is the beat: with the range 1920 to 2160, the main
            // note goes from 2160 back to 1920.
            SMoveAttackOptions options;
            options.absolute = true;
            options.ornamentHandled = true;
            // A failed move raises its error here, before the group is deleted.
            if (!note->MoveWrittenAttack(undo, start, options)) {
                std::string message, detail;
                const int code = GetLastEngineError(&message, &detail);
                if (!code) KE_INTERNAL_ERROR();
                RaiseEngineError(code, message.c_str(), detail.c_str());
            }
        }
    } else if (!fullRemoval) {
        // The note before takes back the time up to the main note.
        CTrackMeasureSlice* s = track->FindSliceAtOrBefore(start);
        while (s && s->GetLocation() == start && MovableNotes(s).empty()) s = track->FindSliceBefore(s);
        // By now s is the nearest slice before the group, or one at its start with movable notes.
        // Only if one of its notes ends exactly at the start was time taken from it; after a gap
        // nothing is lengthened.
        bool endsHere = false;
        for (CTrackMeasureNote* n = s ? s->GetFirstNote() : nullptr; n; n = n->GetNextInSlice())
            endsHere = endsHere || n->GetEndLocation() == start;
        // All notes of that slice get the new end, not just the one that matched: a chord from
        // 1440 to 1680 before a group from 1680 to 1920 now lasts until 1920.
        if (endsHere)
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                n->SetEndLocation(undo, end, 1, nullptr);
    }
    Delete(undo, 1);
    return true;
}

// The location only picks the anchor slice; the range comes from the source ticks plus the shift,
// read through the target's conductor. For equal offsets, the location must therefore be the
// source anchor moved by the same shift: anchor 1920, start 1680 and shift 3840 give 5760 and
// 5520, again -240.
CEngraveGraceNoteGroup* CEngraveGraceNoteGroup::CopyToTrack(CUndoManager* undo, CTrack* track, const CLocation& at,
                                                            LONG shift) {
    CConductor* target = track ? track->GetConductor() : nullptr;
    if (!target) KE_INTERNAL_ERROR();
    CConductor& source = Conductor();
    CTrackMeasureSlice* slice = track->GetSliceAtLocation(at, undo, SliceCreation::MeasureAndSlice);
    if (!slice) KE_INTERNAL_ERROR();
    const CLocation start = target->GetLocationOfTick(source.GetTickOfLocation(GetStartLocation()) + shift);
    const CLocation end = target->GetLocationOfTick(source.GetTickOfLocation(GetEndLocation()) + shift);
    auto* copy = new CEngraveGraceNoteGroup(undo, slice, start, end, m_nKind, m_nStem, m_nSlash);
    // The constructor takes no beam level and starts at 1, so it is set afterwards.
    copy->m_nBeamLevel = m_nBeamLevel;
    return copy;
}

// The group knows its own end, so sourceEnd is not needed. The new copy already hangs on its
// slice, and its pointer can be dropped.
void CEngraveGraceNoteGroup::CopyIntoTrack(CUndoManager* undo, CTrack* track, const CLocation& at,
                                           const CLocation& sourceEnd, LONG shift) {
    (void)sourceEnd;
    CopyToTrack(undo, track, at, shift);
}

// The cast is unchecked: the snapshot must be one that this class's CreateSnapshot made.
void CEngraveGraceNoteGroup::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveGraceNoteGroupSnapshot&>(*snapshot));
}

}  // namespace KE
