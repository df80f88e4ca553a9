/*
 * Holds the common behaviour of the ornaments that cover a range of notes. An ornament belongs to
 * an anchor slice and keeps its start and end as tick offsets from it, so nearly every question
 * first turns those offsets into locations and then walks the track's slices between them. A
 * figure may have further pieces anchored at later slices, which share its class and start.
 * Editing methods gather the affected notes or pieces before changing them. Derived classes supply
 * the type, the accidentals and the choice of main note.
 */
#include "scrivel/engrave/EngraveOrnament.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/core/Archive.h"
#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveOrnament, CEngrave, VERSIONABLE_SCHEMA | 600)

namespace {

// Records before this schema store two locations instead of the offsets.
constexpr int kOffsetsSchema = 518;

bool FitsWord(std::int32_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

// An older record's location is a 16-bit measure number followed by a slice. The slice is checked
// here, before anything computes with it.
CLocation LoadLocation(CArchive& ar) {
    CLocation location;
    location.m_measure = ar.ReadShort();
    LoadSlice(ar, location.m_slice);
    CheckStoredSlice(&ar, location.m_slice, "an ornament's location");
    return location;
}

}  // namespace

CEngraveOrnament::CEngraveOrnament() = default;

CEngraveOrnament::CEngraveOrnament(CUndoManager* undo, CTrackMeasureSlice* anchor, const CLocation& start,
                                   const CLocation& end)
    : CTrackMeasureOrnament(undo) {
    if (!anchor) KE_INTERNAL_ERROR();
    // The owner must be set before the offsets are computed, because OffsetOfLocation measures
    // from the anchor slice and raises an internal error without one.
    SetOwnerField(anchor);
    m_nStartOffset = OffsetOfLocation(start);
    m_nEndOffset = OffsetOfLocation(end);
    anchor->AddEngraveObject(undo, this);
    MarkMeasuresDirty();
}

// ---------------------------------------------------------------------------
// Stored form

void CEngraveOrnament::Serialize(CArchive& ar) {
    // On loading, the schema decides further down whether the record holds two offsets or two
    // locations.
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pNext);
        // The low 16 bits; wider offsets go into the wide-values pass too.
        ar << WORD(m_nReserved & 0xFFFF) << std::int16_t(m_nStartOffset) << std::int16_t(m_nEndOffset);
        return;
    }
    // The offsets mean nothing without a slice to measure from, so a record with another kind of
    // owner is refused.
    if (!dynamic_cast<CTrackMeasureSlice*>(GetOwner())) RaiseDamagedSongData(&ar, "an ornament outside a slice");
    m_pNext = ReadOwnedEngraveRef<CTrackMeasureOrnament>(ar);
    m_nReserved = ar.ReadWord();
    if (schema >= kOffsetsSchema) {
        m_nStartOffset = ar.ReadShort();
        m_nEndOffset = ar.ReadShort();
        return;
    }
    // The locations are captured by value and the ornament by pointer, so the ornament has to stay
    // alive until the deferred step runs. Until then its offsets are not those of the record.
    const CLocation start = LoadLocation(ar);
    const CLocation end = LoadLocation(ar);
    // The anchor's tick is known only once the whole song is read.
    DeferLoadFixUp(ar, ELoadFixUp::ornamentLocations, [this, start, end] {
        SetStartLocation(nullptr, start);
        SetEndLocation(nullptr, end);
    });
}

// Offsets outside -32768 to 32767 do not fit the base record. An offset of 40000, for instance, is
// stored there as -25536 and needs the wide pass to come back whole.
bool CEngraveOrnament::NeedsWideValues() const { return !FitsWord(m_nStartOffset) || !FitsWord(m_nEndOffset); }

// Loading needs the base record to have been read already, because the low halves in the members
// are compared with the wide values. For an offset of 40000 the member holds -25536, and 40000 cut
// to 16 bits is -25536 too, so the pair matches and the full value replaces it.
void CEngraveOrnament::SerializeWideValues(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_nStartOffset << m_nEndOffset;
        return;
    }
    const std::int32_t start = ar.ReadLong();
    const std::int32_t end = ar.ReadLong();
    // Far beyond any song; what lies further would overflow the tick arithmetic.
    constexpr std::int32_t kFarthest = 1 << 30;
    if (start < -kFarthest || start > kFarthest || end < -kFarthest || end > kFarthest)
        RaiseDamagedSongData(&ar, "wide ornament offsets out of range");
    // The base record holds the low 16 bits of the same values.
    if (std::int16_t(start) != std::int16_t(m_nStartOffset) || std::int16_t(end) != std::int16_t(m_nEndOffset))
        RaiseDamagedSongData(&ar, "wide ornament offsets that do not match the ornament");
    m_nStartOffset = start;
    m_nEndOffset = end;
}

// ---------------------------------------------------------------------------
// Positions

CConductor* CEngraveOrnament::RequireConductor() const {
    // Positions cannot be worked out without a conductor, so its absence is an internal error.
    // Methods that may run without one, such as MarkMeasuresDirty, test GetConductor first.
    CConductor* conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    return conductor;
}

LONG CEngraveOrnament::TickOf(const CLocation& location) const {
    return RequireConductor()->GetTickOfLocation(location);
}

CTrackMeasureSlice* CEngraveOrnament::GetAnchorSlice() const { return dynamic_cast<CTrackMeasureSlice*>(GetOwner()); }

CLocation CEngraveOrnament::GetAnchorLocation() const {
    CTrackMeasureSlice* anchor = GetAnchorSlice();
    if (!anchor) KE_INTERNAL_ERROR();
    return anchor->GetLocation();
}

// A null conductor means the ornament's own. With the anchor at tick 960, a location at tick 1440
// gives 480 and one at tick 480 gives -480.
LONG CEngraveOrnament::OffsetOfLocation(const CLocation& location, const CConductor* conductor) const {
    if (!conductor) conductor = RequireConductor();
    // The subtraction is done in 64 bits and then clamped, so two distant ticks give the nearest
    // limit instead of wrapping round.
    const std::int64_t offset = std::int64_t(conductor->GetTickOfLocation(location)) -
                                conductor->GetTickOfLocation(GetAnchorLocation());
    return LONG(std::clamp<std::int64_t>(offset, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

CLocation CEngraveOrnament::LocationAtOffset(LONG offset, const CConductor* conductor) const {
    if (!conductor) conductor = RequireConductor();
    // A damaged file's offset may point past any tick a song holds.
    const std::int64_t tick = std::int64_t(conductor->GetTickOfLocation(GetAnchorLocation())) + offset;
    return conductor->GetLocationOfTick(
        LONG(std::clamp<std::int64_t>(tick, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max())));
}

CLocation CEngraveOrnament::GetStartLocation() const { return LocationAtOffset(m_nStartOffset); }

CLocation CEngraveOrnament::GetEndLocation() const {
    CLocation end = GetAnchorLocation();
    RequireConductor()->OffsetLocation(end, m_nEndOffset);
    return end;
}

void CEngraveOrnament::GetRange(CLocation& start, CLocation& end, bool& inclusive) const {
    start = GetStartLocation();
    end = GetEndLocation();
    inclusive = IsEndInclusive();
}

void CEngraveOrnament::GetRange(CLocation& start, CLocation& end) const {
    start = GetStartLocation();
    end = GetEndLocation();
}

void CEngraveOrnament::GetSpan(CLocation& start, CLocation& end, int& endIncluded) const {
    start = GetStartLocation();
    end = GetEndLocation();
    endIncluded = IsEndInclusive() ? 1 : 0;
}

bool CEngraveOrnament::GetSliceLocation(CLocation& location) const {
    if (!GetAnchorSlice()) return false;
    location = GetAnchorLocation();
    return true;
}

// Both offsets are measured from the same unmoved anchor. The measures are marked after the
// change, so they are those of the new range.
void CEngraveOrnament::SetRange(CUndoManager* undo, const CLocation& start, const CLocation& end) {
    Touch(undo);
    m_nStartOffset = OffsetOfLocation(start);
    m_nEndOffset = OffsetOfLocation(end);
    MarkMeasuresDirty();
}

// Unlike SetRange, this and SetEndLocation do not call MarkMeasuresDirty, so a caller that needs
// the whole range marked must do so itself.
void CEngraveOrnament::SetStartLocation(CUndoManager* undo, const CLocation& location) {
    Touch(undo);
    m_nStartOffset = OffsetOfLocation(location);
}

void CEngraveOrnament::SetEndLocation(CUndoManager* undo, const CLocation& location) {
    Touch(undo);
    m_nEndOffset = OffsetOfLocation(location);
}

LONG CEngraveOrnament::GetLengthInTicks() const { return TickOf(GetEndLocation()) - TickOf(GetStartLocation()); }

// Halfway is measured in ticks, not in measures or beats: 960 and 1920 give the location of tick
// 1440.
CLocation CEngraveOrnament::GetMidpointLocation() const {
    return RequireConductor()->GetLocationOfTick((TickOf(GetStartLocation()) + TickOf(GetEndLocation())) / 2);
}

// The slices come in track order, beginning at the first one at or after the start. With slices at
// beats 1, 2 and 3 and a range from 1 to 3, the result is 1 and 2, and includeEnd adds 3. Without
// a track the list is empty.
std::vector<CTrackMeasureSlice*> CEngraveOrnament::SlicesOfRange(bool includeEnd) const {
    std::vector<CTrackMeasureSlice*> out;
    CTrack* track = GetTrack();
    if (!track) return out;
    const CLocation start = GetStartLocation();
    const CLocation end = GetEndLocation();
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(start); s; s = track->GetNextSlice(s)) {
        const CLocation at = s->GetLocation();
        if (at > end || (at == end && !includeEnd)) break;
        out.push_back(s);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Dirtiness and deletion

void CEngraveOrnament::MarkMeasuresDirty() {
    // An ornament without a track or conductor has no measures to mark, so the call does nothing
    // instead of raising the error that the position methods would.
    CTrack* track = GetTrack();
    if (!track || !GetConductor()) return;
    track->MarkMeasuresDirty(GetStartLocation().m_measure, GetEndLocation().m_measure);
}

void CEngraveOrnament::Delete(CUndoManager* undo, int removeFromOwner) {
    // The positions are worked out before the base class deletes the object, since they depend on
    // the anchor. When the range crosses into a later measure, the measure before the anchor's is
    // marked as well. A piece anchored in measure 5 of a figure running from 4 to 6 marks measure
    // 4.
    if (GetAnchorSlice() && GetConductor()) {
        const CLocation start = GetStartLocation();
        const int anchorMeasure = GetAnchorLocation().m_measure;
        if (GetEndLocation().m_measure > start.m_measure && anchorMeasure > 0)
            if (CTrack* track = GetTrack()) track->MarkMeasuresDirty(anchorMeasure - 1, anchorMeasure - 1);
    }
    CEngrave::Delete(undo, removeFromOwner);
}

void CEngraveOrnament::FlushPendingDirty(CTrackMeasure* measure) {
    CEngrave::FlushPendingDirty(measure);
    CTrack* track = GetAnchorSlice() ? GetTrack() : nullptr;
    if (!track || !GetConductor()) return;
    // Only the measures of the start and the end are visited. The one passed in is skipped, and
    // measures that do not exist are not created.
    for (int index : {GetStartLocation().m_measure, GetEndLocation().m_measure}) {
        CTrackMeasure* m = track->GetMeasure(index, nullptr, CreateMissing::No);
        if (m && m != measure) m->MarkDirty();
    }
}

// ---------------------------------------------------------------------------
// Pieces

bool CEngraveOrnament::IsContinuationPiece() const { return GetAnchorLocation() != GetStartLocation(); }

// Pieces are recognised by having exactly the same runtime class and the same start as this one,
// not by any stored link. They are appended to the list, which is not cleared, and the count
// covers only those added by this call.
int CEngraveOrnament::CollectContinuationPieces(std::vector<CEngraveOrnament*>& list) const {
    int count = 0;
    const CLocation start = GetStartLocation();
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) {
        // The slice at the start carries the figure's first piece, so only later slices can hold
        // continuations.
        if (!(s->GetLocation() > start)) continue;
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
            auto* other = dynamic_cast<CEngraveOrnament*>(o);
            if (other && other != this && other->GetRuntimeClass() == GetRuntimeClass() &&
                other->GetStartLocation() == start) {
                list.push_back(other);
                ++count;
            }
        }
    }
    return count;
}

bool CEngraveOrnament::HasContinuationPieces() const {
    std::vector<CEngraveOrnament*> pieces;
    return CollectContinuationPieces(pieces) > 0;
}

bool CEngraveOrnament::PerformNotes(CUndoManager* undo, CTrack* track) {
    // Only the piece at the start creates further ones, so continuations do not multiply. True is
    // also the answer when nothing needs to be done.
    if (IsContinuationPiece() || !track) return true;
    const CLocation start = GetStartLocation();
    const CLocation end = GetEndLocation();
    const CLocation split = FindFirstSplitPoint(*track, start, end);
    // A split point at or past the end means the range needs no further piece. Otherwise the new
    // record keeps the figure's full start and end and takes the split as its anchor, which is
    // what makes it a continuation.
    if (!(split < end)) return true;
    bool noLower = false, noUpper = false;
    int upper = kAccidentalNone, lower = kAccidentalNone;
    GetAccidentals(noLower, noUpper, upper, lower);
    SOrnamentRecord r;
    r.start = start;
    r.anchor = split;
    r.end = end;
    r.type = GetOrnamentType();
    r.upper = upper;
    r.lower = lower;
    return AddEngraveOrnament(undo, *track, r);
}

int CEngraveOrnament::GetPositionCode(const CLocation& location) const {
    // 11: the figure is performed from the chord at the start. Nothing of a
    // trill, turn, mordent, arpeggio or tremolo lies outside its range (13).
    return location == GetStartLocation() ? 11 : 0;
}

// ---------------------------------------------------------------------------
// The figure's notes

CEngraveNote* CEngraveOrnament::GetNthNote(bool first) const {
    // Returns the first top note of the range, or the second when first is false. A slice whose
    // top note is tied from an earlier piece does not count. For tops C, D, tied D and E, the
    // results are C and D. Null means there are too few.
    bool seenFirst = false;
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) {
        CEngraveNote* top = TopNoteOf(s);
        if (!top || top->GetPrevPiece()) continue;
        if (first || seenFirst) return top;
        seenFirst = true;
    }
    return nullptr;
}

bool CEngraveOrnament::GetNthNotePitch(bool first, int& pitch) const {
    CEngraveNote* note = GetNthNote(first);
    if (!note) return false;
    pitch = note->GetPitch();
    return true;
}

bool CEngraveOrnament::GetMainNoteLocation(CLocation& out) const {
    const CLocation start = GetStartLocation();
    if (IsMainNoteFirst()) {
        out = start;
        return true;
    }
    // When the main note does not come first, it is sought strictly after the start and before the
    // end. The output stays untouched if none is found.
    CTrack* track = GetTrack();
    if (!track) return false;
    const CLocation end = GetEndLocation();
    CTrackMeasureSlice* s = track->FindSliceAtOrBefore(start);
    if (s && s->GetLocation() == start) s = track->GetNextSlice(s);
    for (; s; s = track->GetNextSlice(s)) {
        const CLocation at = s->GetLocation();
        if (!(at < end)) return false;
        // When no slice lies exactly on the start, the search begins at an earlier one, which must
        // be passed over.
        if (at < start) continue;
        if (HasStartingNoteOfVoices01(s)) {
            out = at;
            return true;
        }
    }
    return false;
}

// There must be a slice exactly at the start. From there the first later slice with a note that is
// not a tie continuation is returned. The figure's end does not limit this search.
CTrackMeasureSlice* CEngraveOrnament::GetSecondSlice() const {
    CTrack* track = GetTrack();
    if (!track) return nullptr;
    const CLocation start = GetStartLocation();
    CTrackMeasureSlice* first = track->FindSliceAtOrAfter(start);
    if (!first || first->GetLocation() != start) return nullptr;
    for (CTrackMeasureSlice* s = track->GetNextSlice(first); s; s = track->GetNextSlice(s))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (!n->IsTieContinuation()) return s;
    return nullptr;
}

// The end of the range is not tested, so callers offer only notes from within it. After the start
// every note outside the lower voice belongs to the figure. At the start only one does: for a
// chord listed as G, E, C it is G, or E if G is tied over from before the start.
bool CEngraveOrnament::OwnsNote(const CEngraveNote* note) const {
    if (!note || note->GetVoice() == kVoiceLower) return false;
    const CLocation attack = note->GetFirstPiece()->GetStartLocation();
    const CLocation start = GetStartLocation();
    if (attack < start) return false;
    if (attack > start) return true;
    CTrackMeasureSlice* slice = note->GetSlice();
    for (CTrackMeasureNote* n = slice ? slice->GetFirstNote() : nullptr; n && n != note; n = n->GetNextInSlice()) {
        auto* higher = dynamic_cast<CEngraveNote*>(n);
        // A note listed ahead that was struck before the start does not take the place of this
        // one.
        if (higher && !(higher->GetFirstPiece()->GetStartLocation() < start)) return false;
    }
    return true;
}

bool CEngraveOrnament::IsEmpty() const {
    CTrack* track = GetTrack();
    if (!track) return true;
    const CLocation start = GetStartLocation();
    CTrackMeasureSlice* first = track->GetSliceAtLocation(start, nullptr, SliceCreation::None);
    if (!first) return true;
    // With the main note first, a note starting on the first slice is enough. Otherwise that slice
    // does not count, and a note must start later within the range.
    if (IsMainNoteFirst()) return !HasStartingNoteOfVoices01(first);
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        if (s->GetLocation() > start && HasStartingNoteOfVoices01(s)) return false;
    return true;
}

// Spares the main note, tied continuation pieces, the lower voice and whatever is struck at the
// figure's start. The result is true only when a note was really deleted.
bool CEngraveOrnament::DeleteFigureNote(CUndoManager* undo, CEngraveNote* note, const CEngraveNote* mainNote) {
    if (!note || note == mainNote || note->GetPrevPiece() || note->GetVoice() == kVoiceLower) return false;
    if (note->GetFirstPiece()->GetStartLocation() == GetStartLocation()) return false;
    note->DeleteNote(undo);
    return true;
}

// A null note skips the pitch test and removes the figure in any case. Otherwise a pitch the
// figure does not accept leaves everything as it is.
bool CEngraveOrnament::DeleteWithNote(CUndoManager* undo, const CEngraveNote* note) {
    if (note && !AcceptsPitch(note->GetPitch())) return false;
    Remove(undo, true, true, true);
    return true;
}

bool CEngraveOrnament::IsMainNoteAt(const CLocation& location, int pitch) const {
    return location == GetStartLocation() && pitch == GetMainPitch();
}

bool CEngraveOrnament::AcceptsPitch(int pitch) const {
    int low = 0, high = 0;
    // Without an interval every pitch is accepted. With one, the first note at the start outside
    // the lower voice is the reference: for an interval of -2 to 2 around pitch 60, pitches 58 to
    // 62 pass. If there is no such note, nothing does.
    if (!GetAcceptedInterval(low, high)) return true;
    CTrack* track = GetTrack();
    CTrackMeasureSlice* first = track ? track->GetSliceAtLocation(GetStartLocation(), nullptr, SliceCreation::None)
                                      : nullptr;
    for (CTrackMeasureNote* n = first ? first->GetFirstNote() : nullptr; n; n = n->GetNextInSlice()) {
        if (n->GetVoice() == kVoiceLower) continue;
        const int d = pitch - int(n->GetPitch());
        return d >= low && d <= high;
    }
    return false;
}

bool CEngraveOrnament::IsDisplayedAt(const CLocation& location, const CEngraveNote*, int& continuation) const {
    (void)continuation;
    // Both ends count here, whatever IsEndInclusive says, and the continuation value is left as
    // the caller set it.
    return GetStartLocation() <= location && location <= GetEndLocation();
}

// ---------------------------------------------------------------------------
// Removal

void CEngraveOrnament::Remove(CUndoManager* undo, bool restore, bool deletePieces, bool deleteMainNote) {
    // With restore, the figure's notes are removed and one note covers the whole range again,
    // unless deleteMainNote takes that one too. The ornament itself is deleted last, because the
    // range and the search for its other pieces depend on it.
    CEngraveNote* main = GetMainNote();
    CTrack* track = GetTrack();
    if (restore) {
        // Collected first: deleting a played note takes its pieces out of the slices.
        std::vector<CEngraveNote*> notes;
        for (CTrackMeasureSlice* s : SlicesOfRange(false))
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (auto* note = dynamic_cast<CEngraveNote*>(n); note && !note->GetPrevPiece()) notes.push_back(note);
        // DeleteFigureNote decides which of the collected notes really go, so the main note and
        // those struck at the start survive this loop.
        for (CEngraveNote* note : notes) DeleteFigureNote(undo, note, main);
    }
    if (main && main->GetSlice()) {
        if (deleteMainNote) {
            main->DeleteNote(undo);
        } else if (restore && track) {
            const CLocation start = GetStartLocation();
            const CLocation end = GetEndLocation();
            const LONG endTick = TickOf(end);
            if (main->GetStartLocation() != start) {
                // The figure began on another note: one note at the start again.
                const int voice = main->GetVoice();
                const int pitch = main->GetPitch();
                const int velocity = main->GetVelocity();
                const int releaseVelocity = main->GetReleaseVelocity();
                CTrackMeasureZone* zone = main->GetTupletZone();
                const int members = zone ? zone->GetTupletNumber() : 0;
                // The slice is fetched before the note is deleted so that it can be dropped if
                // nothing else remains in it. The values for the new note are copied out
                // beforehand for the same reason.
                CTrackMeasureSlice* slice = main->GetSlice();
                main->DeleteNote(undo);
                if (slice->IsEmpty()) slice->Delete(undo, 1);
                SOrnamentNote n;
                n.at = start;
                // The new note fills the range in both its written and its played form. For a
                // figure from tick 960 to 1920 it has length 960, attack 960 and release 1920.
                n.length = endTick - TickOf(start);
                n.memberCount = members;
                n.voice = voice;
                n.pitch = pitch;
                n.velocity = velocity;
                n.releaseVelocity = releaseVelocity;
                n.attackTick = TickOf(start);
                n.releaseTick = endTick;
                AddOrnamentNote(undo, *track, n);
            } else {
                // The main note already stands at the start, so it is kept and only stretched to
                // the end, first as written and then as played.
                main->SetWrittenEnd(undo, end, 1, nullptr);
                main->SetReleaseTime(undo, endTick, 1);
            }
        }
    }
    if (deletePieces) {
        // The pieces are gathered before any is deleted, since the search walks the same ornament
        // lists that the deletions change.
        std::vector<CEngraveOrnament*> pieces;
        CollectContinuationPieces(pieces);
        for (CEngraveOrnament* p : pieces) p->Delete(undo, 1);
    }
    Delete(undo, 1);
}

bool CEngraveOrnament::RemoveIfEmpty(CUndoManager* undo, bool fullRemoval) {
    // An ornament that starts before the first measure is deleted outright, without looking at its
    // notes or its other pieces.
    if (GetStartLocation().m_measure < 0) {
        Delete(undo, 1);
        return true;
    }
    if (!IsEmpty()) return false;
    if (fullRemoval)
        Remove(undo, false, true, false);
    else
        Delete(undo, 1);
    return true;
}

// Only measure numbers are compared, so an end given as the very beginning of the next measure
// counts as crossing.
bool CEngraveOrnament::DeleteIfCrossesBarline(CUndoManager* undo) {
    if (GetStartLocation().m_measure == GetEndLocation().m_measure) return false;
    Delete(undo, 1);
    return true;
}

// ---------------------------------------------------------------------------
// Pitches

void CEngraveOrnament::Transpose(CUndoManager* undo, int oldPitch, int newPitch) {
    // Only the difference of the two pitches matters, and it is applied to the whole figure: from
    // 60 to 62 moves each of its notes up by 2.
    TransposeNotes(undo, int(BYTE(newPitch)) - int(BYTE(oldPitch)));
}

// A tied note is taken once, through its first piece, and OwnsNote keeps out the lower voice and
// the other notes of the opening chord. The flag set at the end stays on until RefreshAccidentals
// has run.
void CEngraveOrnament::TransposeNotes(CUndoManager* undo, int delta) {
    std::vector<CEngraveNote*> notes;
    for (CTrackMeasureSlice* s : SlicesOfRange(IsEndInclusive()))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (auto* note = dynamic_cast<CEngraveNote*>(n); note && !note->GetPrevPiece() && OwnsNote(note))
                notes.push_back(note);
    for (CEngraveNote* note : notes) note->SetPitchOfAllPieces(undo, (note->GetPitch() + delta) & 0xFF);
    m_bRefreshAccidentals = 1;
    MarkMeasuresDirty();
}

// Makes the figure's neighbour notes agree with its accidentals. For each side it weighs the pitch
// one semitone away against the one two away, chooses one of them, and gives top notes that have
// the rejected pitch the chosen one.
void CEngraveOrnament::ApplyNeighbourAccidentals(CUndoManager* undo) {
    bool noLower = false, noUpper = false;
    int up = kAccidentalNone, down = kAccidentalNone;
    if (!GetAccidentals(noLower, noUpper, up, down)) return;
    int m = 0;
    if (!GetNthNotePitch(IsMainNoteFirst(), m) || !GetTrack()) return;
    CTrackMeasure* measure = GetTrack()->GetMeasure(GetStartLocation().m_measure, nullptr, CreateMissing::No);
    if (!measure) return;
    const CKeySigDef key = measure->GetSoundingKey();
    const auto spell = [&key](int pitch, bool primary, LONG preferred, char& letter, LONG& code, bool& inKey) {
        key.SpellPitch(pitch, primary, false, letter, code, inKey, preferred);
    };
    char c = 0;
    LONG cCode = 0;
    bool cIn = false;
    spell(m, false, 0, c, cCode, cIn);
    // Which of two candidate neighbours is written on the letter next to the main note's.
    const auto choose = [&](int near, int far, char letter, int wanted, bool primary, int& chosen, int& replaced) {
        char l1 = 0, l2 = 0;
        LONG c1 = 0, c2 = 0;
        bool k1 = false, k2 = false;
        spell(near, primary, wanted, l1, c1, k1);
        spell(far, primary, wanted, l2, c2, k2);
        chosen = replaced = -1;
        // If neither candidate is spelled on the adjacent letter, both results stay at -1 and that
        // side is not changed.
        if (l1 != letter && l2 != letter) return;
        int pick = -1;
        // The near pitch wins at once if it alone has the letter. After that a match with the
        // wanted accidental decides, then membership of the key, near before far each time. Say
        // the main note is 60, spelled C, and both 61 and 62 come out as D: if only 62 has the
        // wanted accidental, it is chosen and each top note at 61 becomes 62.
        if (l1 == letter && l2 != letter)
            pick = near;
        else if (c1 == wanted)
            pick = near;
        else if (c2 == wanted)
            pick = far;
        else if (k1)
            pick = near;
        else if (k2)
            pick = far;
        if (pick < 0) return;
        chosen = pick;
        replaced = pick == near ? far : near;
    };
    int upChosen = -1, upReplaced = -1, downChosen = -1, downReplaced = -1;
    // Letters run from A to G, so the one above G is A and the one below A is G.
    if (!noUpper) choose(m + 1, m + 2, c == 'G' ? 'A' : char(c + 1), up, true, upChosen, upReplaced);
    if (!noLower) choose(m - 1, m - 2, c == 'A' ? 'G' : char(c - 1), down, false, downChosen, downReplaced);
    // Each entry holds a final pitch, not a step, so a tied note listed from several slices still
    // ends up right.
    std::vector<std::pair<CEngraveNote*, int>> changes;
    for (CTrackMeasureSlice* s : SlicesOfRange(false)) {
        CEngraveNote* top = TopNoteOf(s);
        if (!top) continue;
        if (upReplaced >= 0 && top->GetPitch() == upReplaced)
            changes.emplace_back(top, upChosen);
        else if (downReplaced >= 0 && top->GetPitch() == downReplaced)
            changes.emplace_back(top, downChosen);
    }
    for (auto& [note, pitch] : changes) note->SetPitchOfAllPieces(undo, pitch);
    MarkMeasuresDirty();
}

void CEngraveOrnament::RefreshAccidentals(CUndoManager* undo, char writtenLetter, int staffPosition) {
    bool noLower = false, noUpper = false;
    int upper = kAccidentalNone, lower = kAccidentalNone;
    if (!GetAccidentals(noLower, noUpper, upper, lower)) return;
    // The main note is the first or the second top note of the range, depending on
    // IsMainNoteFirst.
    CEngraveNote* main = GetNthNote(IsMainNoteFirst());
    CTrack* track = GetTrack();
    if (!main || !track) return;
    const int m = main->GetPitch();
    const CLocation start = GetStartLocation();
    CTrackMeasure* measure = track->GetMeasure(start.m_measure, nullptr, CreateMissing::No);
    if (!measure) return;
    const CKeySigDef key = measure->GetSoundingKey();
    const LONG clef = measure->GetClefAt(start.m_slice, true);
    // Counts how often each pitch within two semitones of the main note is on top, with the main
    // note itself at index 2. For a main note of 60, pitch 58 goes to index 0 and pitch 62 to
    // index 4.
    int counts[5] = {};
    for (CTrackMeasureSlice* s : SlicesOfRange(false))
        if (CEngraveNote* top = TopNoteOf(s); top && std::abs(int(top->GetPitch()) - m) <= 2)
            ++counts[top->GetPitch() - m + 2];
    // A neighbour spelled on the main note's letter, or two letters away, is
    // written on the adjacent letter instead.
    const auto shown = [&](int pitch, bool primary, bool up, int& code) {
        char letter = 0;
        LONG accidental = kAccidentalNone;
        bool inKey = false;
        key.SpellPitch(pitch, primary, false, letter, accidental, inKey, 0);
        code = int(accidental);
        int position = staffPosition;
        // A distance of 6 is the step between G and A, which are neighbours although their letters
        // lie furthest apart.
        const int distance = std::abs(letter - writtenLetter);
        if (letter == writtenLetter) {
            RespellByLetter(clef, up, position, code);
        } else if (distance > 1 && distance != 6) {
            // Positions grow downwards, so two letters above is two less. The position serves only
            // the respelling and is then dropped; what the caller gets is the accidental.
            position = up ? staffPosition - 2 : staffPosition + 2;
            RespellByLetter(clef, !up, position, code);
        } else if (inKey) {
            // On the adjacent letter a pitch that belongs to the key needs no accidental. One
            // outside the key keeps the code from SpellPitch.
            code = kAccidentalNone;
        }
    };
    // The whole tone is assumed only if it occurs more often than the semitone. On a tie,
    // including when neither occurs, the semitone is taken.
    shown(counts[4] > counts[3] ? m + 2 : m + 1, true, true, upper);
    // A turn whose lower accidental is none keeps it that way, whereas other figures have theirs
    // worked out again.
    const bool turn = GetOrnamentType() == kOrnamentTurnAtNote || GetOrnamentType() == kOrnamentTurnAfterNote;
    if (!noLower && !(turn && lower == kAccidentalNone))
        shown(counts[0] > counts[1] ? m - 2 : m - 1, false, false, lower);
    SetAccidentals(undo, upper, lower, false);
    m_bRefreshAccidentals = 0;
    MarkMeasuresDirty();
}

// ---------------------------------------------------------------------------
// Copies

CEngraveOrnament* CEngraveOrnament::CopyToTrack(CUndoManager*, CTrack*, const CLocation&, const CLocation&, LONG) {
    // The base version makes no copy and returns null, so a caller must be ready for that.
    return nullptr;
}

// The figure's start is tested first, so one that begins on a barline reports 0 rather than 1. The
// beginning of a measure counts without a check that it lies within the range.
bool CEngraveOrnament::IsAtStartOrMeasureStart(const CLocation& location, int& continuation) const {
    if (location == GetStartLocation()) {
        continuation = 0;
        return true;
    }
    if (location.m_slice.IsZero()) {
        continuation = 1;
        return true;
    }
    return false;
}

// The location becomes a tick under this song's conductor and is turned back under the target's.
// Tick 1920 with a shift of 960 lands on tick 2880, in whichever measure the target has there.
CLocation CEngraveOrnament::MapToTrack(const CLocation& location, const CTrack& target, LONG shift) const {
    CConductor* to = target.GetConductor();
    if (!to) KE_INTERNAL_ERROR();
    return to->GetLocationOfTick(shift + TickOf(location));
}

// Creates the measure and the slice where they are missing, so the call can change the track even
// if the caller then adds nothing.
CTrackMeasureSlice* CEngraveOrnament::SliceAt(CUndoManager* undo, CTrack& track, const CLocation& location) {
    CTrackMeasure* measure = track.GetMeasure(location.m_measure, undo, CreateMissing::Yes);
    return measure ? measure->FindOrCreateSlice(location.m_slice, undo, CreateMissing::Yes, true) : nullptr;
}

bool CEngraveOrnament::SplitInTwo(CUndoManager* undo, const CLocation& location, const MakeHalf& makeHalf) {
    const CLocation start = GetStartLocation();
    const CLocation end = GetEndLocation();
    CTrack* track = GetTrack();
    // The split point must lie strictly inside, since at either end one half would be empty.
    if (!track || !(start < location) || !(location < end)) return false;
    // The halves meet at the split point: a range of ticks 0 to 1920 split at 960 gives 0 to 960
    // and 960 to 1920. The original is deleted only after both have been made.
    for (auto [from, to] : {std::pair{start, location}, std::pair{location, end}}) {
        CTrackMeasureSlice* slice = SliceAt(undo, *track, from);
        if (!slice) return false;
        makeHalf(slice, from, to);
    }
    Delete(undo, 1);
    return true;
}

// The anchor is already a location in the target track, while endLimit is one in this ornament's
// own track and is mapped along with the start.
bool CEngraveOrnament::PrepareCopy(CUndoManager* undo, CTrack* track, const CLocation& anchor,
                                   const CLocation& endLimit, LONG shift, CTrackMeasureSlice*& slice, CLocation& start,
                                   CLocation& end) const {
    if (!track) return false;
    slice = SliceAt(undo, *track, anchor);
    if (!slice) return false;
    start = MapToTrack(GetStartLocation(), *track, shift);
    const CLocation ownEnd = GetEndLocation();
    // The copy ends at the limit if that comes first. With an end at tick 1920, a limit at 1440
    // and a shift of 960, it ends at tick 2400.
    end = MapToTrack(endLimit < ownEnd ? endLimit : ownEnd, *track, shift);
    return true;
}

// ---------------------------------------------------------------------------
// Undo

void CEngraveOrnament::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast is unchecked, so the snapshot must be of the ornament kind or derived from it.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveOrnamentUndoSnapshot&>(*snapshot));
}

// Variants of a figure share one class and differ only in type. An unknown type falls back to the
// plain ornament class, so the result is not null.
const CRuntimeClass* GetOrnamentClassForType(int type) {
    switch (type) {
    case kOrnamentTrill:
    case kOrnamentTrillWavy:
        return RUNTIME_CLASS(CEngraveTrill);
    case kOrnamentTurnAtNote:
    case kOrnamentTurnAfterNote:
        return RUNTIME_CLASS(CEngraveTurn);
    case kOrnamentMordentUp:
    case kOrnamentMordentDown:
        return RUNTIME_CLASS(CEngraveMordent);
    case kOrnamentArpeggioUp:
    case kOrnamentArpeggioDown:
        return RUNTIME_CLASS(CEngraveArpeggio);
    case kOrnamentTremoloSingle:
    case kOrnamentTremoloPair:
        return RUNTIME_CLASS(CEngraveTremelo);
    default:
        return RUNTIME_CLASS(CEngraveOrnament);
    }
}

}  // namespace KE
