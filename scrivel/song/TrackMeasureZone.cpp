/*
 * Works out where a zone ends, which grid its tuplet number gives and whether the notes of its
 * voice group fit that grid. A zone stores only its start. GetEndSlice looks for the end among the
 * later zones, and the tuplet unit, cover test, checks and snapping build on it, so moving a
 * neighbour or changing its voice group can change this zone's grid too. CheckZone passes the
 * notes of its voice group to CheckNoteInZone, which leaves plain zones to CheckNoteWithoutZone.
 * The first failed check sets the last engine error and ends the run.
 */
#include "scrivel/song/TrackMeasureZone.h"

#include <climits>
#include <cstdint>
#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureZone, CTrackPosition, VERSIONABLE_SCHEMA | 600)

namespace {

// The slice of a location inside the measure with the given index; the start
// of the next measure counts as the end of this one.
CSlice sliceInMeasure(const CLocation& location, int index, const CSlice& length) {
    // In measure 4 of length 1920, location (5, 0) gives 1920 and not 0, so its distance from a
    // zone start at 960 is 960 rather than -960.
    if (location.m_measure == index + 1 && location.m_slice.IsZero()) return length;
    return location.m_slice;
}

bool sameLocationIgnoringOffset(const CLocation& a, const CLocation& b) {
    // A piece that differs from the zone end only by its offset still counts as starting there.
    return a.m_measure == b.m_measure && SliceWithoutOffset(a.m_slice) == SliceWithoutOffset(b.m_slice);
}

void reportZoneError(int code, const char* message) { SetLastEngineError(code, message, nullptr); }

}  // namespace

CSlice ScaleSlicePosition(const CSlice& slice, int a, int b) {
    if (a <= 0 || b <= 0) KE_INTERNAL_ERROR();
    // Sentinels leave before any arithmetic, but only after the factors were checked.
    if (!slice.IsNormal()) return slice;
    if (slice.m_den <= 0) KE_INTERNAL_ERROR();
    // In 1920ths: num * b * 1920 / (den * a); 128 bits, since the product of
    // a stored position and two factors may not fit 64.
    const __int128 num = __int128(slice.m_num) * b * kSliceDenominator;
    // With a = 3 and b = 2, 480/1920 becomes 320/1920 exactly, while 100/1920 gives 66.67 and is
    // cut to 66.
    const __int128 den = __int128(slice.m_den) * a;
    __int128 ticks = num / den;
    // Held at the 32-bit limits before narrowing. The offset is carried over unscaled.
    if (ticks > INT32_MAX) ticks = INT32_MAX;
    if (ticks < INT32_MIN) ticks = INT32_MIN;
    return CSlice(LONG(ticks), kSliceDenominator, slice.m_offset);
}

CTrackMeasureZone::CTrackMeasureZone() = default;

CTrackMeasureZone::CTrackMeasureZone(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int voiceGroup,
                                     int tupletNumber)
    : CTrackPosition(undo),
      m_nVoiceGroup(std::int8_t(voiceGroup)),
      m_nTuplet(std::int16_t(tupletNumber)),
      m_start(start) {
    // The fields are set by now, so the measure links in a zone whose start and voice group are
    // already valid.
    if (measure) measure->AddChild(undo, this);
}

CTrackMeasureZone::~CTrackMeasureZone() = default;

// No pass gate: zones are reached only through their measure's references
// in the base pass. The list links are the measure's to restore.
void CTrackMeasureZone::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CTrackPosition::Serialize(ar);
        StoreSlice(ar, m_start);
        ar << WORD(m_nVoiceGroup) << std::int16_t(m_nTuplet) << BYTE(m_bOrnamentOnly) << BYTE(m_bEmpty);
        return;
    }
    const int schema = GetStoredSchema(ar);
    CTrackPosition::Serialize(ar);
    if (m_pParent && !m_pParent->IsKindOf(RUNTIME_CLASS(CTrackMeasure)))
        RaiseDamagedSongData(&ar, "a zone outside a measure");
    LoadSlice(ar, m_start);
    // A sentinel start is refused because the end, grid and cover computations all do arithmetic
    // or comparisons with it.
    if (!m_start.IsNormal()) RaiseDamagedSongData(&ar, "a zone without a start");
    CheckStoredSlice(&ar, m_start, "a zone");
    const int voiceGroup = ar.ReadWord();
    // Tested as an int, before the narrowing: 257 cast to eight bits would be 1 and pass for a
    // valid group.
    if (voiceGroup > kVoiceLower) RaiseDamagedSongData(&ar, "a zone of voice group " + std::to_string(voiceGroup));
    m_nVoiceGroup = std::int8_t(voiceGroup);
    m_nTuplet = ar.ReadShort();
    if (m_nTuplet < 0) RaiseDamagedSongData(&ar, "a zone of tuplet number " + std::to_string(m_nTuplet));
    // Each flag came with its own schema: a record of schema 475 holds the ornament-only byte but
    // no empty byte, so the latter becomes 0.
    m_bOrnamentOnly = schema >= 475 ? ar.ReadByte() : 0;
    m_bEmpty = schema >= 476 ? ar.ReadByte() : 0;
}

CTrackMeasure* CTrackMeasureZone::GetTrackMeasure() const {
    auto* measure = DYNAMIC_DOWNCAST(CTrackMeasure, m_pParent);
    if (!measure) KE_INTERNAL_ERROR();
    return measure;
}

void CTrackMeasureZone::SetStart(CUndoManager* undo, const CSlice& start) {
    // Only the field changes, and the zone keeps its place in the measure's list. Since the end
    // searches follow m_pNext, the caller must keep the starts in list order.
    PrepareModify(undo);
    m_start = start;
}

void CTrackMeasureZone::SetVoiceGroup(CUndoManager* undo, int group) {
    PrepareModify(undo);
    m_nVoiceGroup = std::int8_t(group);
}

void CTrackMeasureZone::SetTupletNumber(CUndoManager* undo, int number) {
    PrepareModify(undo);
    m_nTuplet = std::int16_t(number);
}

// ---------------------------------------------------------------------------
// Queries

void CTrackMeasureZone::GetEndSlice(CSlice& out) const {
    for (CTrackMeasureZone* z = m_pNext; z; z = z->m_pNext) {
        const int g = z->m_nVoiceGroup;
        // A single zone ends at whatever zone comes next; an upper or lower one passes over zones
        // of the opposite voice but stops at a single one. With upper at 0, lower at 480 and upper
        // at 960, the first upper zone ends at 960.
        if (m_nVoiceGroup == kVoiceSingle || (m_nVoiceGroup == kVoiceUpper && g != kVoiceLower) ||
            (m_nVoiceGroup == kVoiceLower && g != kVoiceUpper)) {
            out = z->m_start;
            return;
        }
    }
    out = GetTrackMeasure()->GetLength();
}

CLocation CTrackMeasureZone::GetEndLocation() const {
    CTrackMeasure* measure = GetTrackMeasure();
    const CMeterDef meter = measure->GetMeter();
    CLocation end;
    // Normalised because CheckNoteInZone compares it with a note end that went through
    // NormaliseLocation; both must have the same form.
    end.Set(measure->GetIndex(), GetEndSlice(), true, &meter);
    return end;
}

int CTrackMeasureZone::Covers(const CSlice& slice) const {
    const CSlice s = SliceWithoutOffset(slice);
    // The end is exclusive: a zone from 0 to 960 covers 0 but not 960, which belongs to the zone
    // after it. Offsets are dropped on both sides.
    return SliceWithoutOffset(m_start) <= s && s < SliceWithoutOffset(GetEndSlice());
}

// The slice found may lie past the zone's end, or there may be none, so callers test both.
CTrackMeasureSlice* CTrackMeasureZone::FirstSliceFrom() const { return GetTrackMeasure()->FindSliceAtOrAfter(m_start); }

CTrackMeasureZone* CTrackMeasureZone::FindNextOfGroup(bool stopAtSingle) const {
    for (CTrackMeasureZone* z = m_pNext; z; z = z->m_pNext) {
        // With stopAtSingle, a single zone on either side ends the search. For upper, single,
        // upper the first zone finds nothing, while without the flag it finds the third.
        if (stopAtSingle && (m_nVoiceGroup == kVoiceSingle || z->m_nVoiceGroup == kVoiceSingle)) return nullptr;
        if (z->m_nVoiceGroup == m_nVoiceGroup) return z;
    }
    return nullptr;
}

CTrackMeasureZone* CTrackMeasureZone::FindPreviousOfVoice() const {
    // A single zone takes its direct neighbour of whatever voice; a split one skips the opposite
    // voice but accepts a single zone.
    if (m_nVoiceGroup == kVoiceSingle) return m_pPrev;
    for (CTrackMeasureZone* z = m_pPrev; z; z = z->m_pPrev)
        if (z->m_nVoiceGroup == m_nVoiceGroup || z->m_nVoiceGroup == kVoiceSingle) return z;
    return nullptr;
}

void CTrackMeasureZone::GetVoiceLayoutEnd(CSlice& out) const {
    for (CTrackMeasureZone* z = m_pNext; z; z = z->m_pNext) {
        const bool split = z->IsSplit();
        // Only a change between single and split writing ends the stretch, unlike in GetEndSlice.
        // With single zones at 0 and 480 and an upper one at 960, the first zone's layout ends at
        // 960 though the zone itself ends at 480.
        if ((m_nVoiceGroup == kVoiceSingle && split) || (IsSplit() && z->m_nVoiceGroup == kVoiceSingle)) {
            out = z->m_start;
            return;
        }
    }
    out = GetTrackMeasure()->GetLength();
}

bool CTrackMeasureZone::holdsVoice(int voice) const { return voice == m_nVoiceGroup; }

bool CTrackMeasureZone::holdsFirstPieceOfVoice() const {
    const CSlice end = GetEndSlice();
    for (CTrackMeasureSlice* s = FirstSliceFrom(); s && SliceWithoutOffset(s->GetValue()) < end; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (holdsVoice(n->GetVoice()) && !n->GetPrevPiece()) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Tuplet grid

LONG CTrackMeasureZone::GetTupletUnitTicks() const {
    if (m_nTuplet <= 0) return 0;
    const CSlice length = GetEndSlice() - m_start;
    // A triplet from 0 to 960 has a unit of 320, a quintuplet of the same length 192. A remainder
    // is dropped, so a very short zone can have a unit of 0, and callers must guard their
    // divisions.
    return length.m_num / m_nTuplet;
}

bool CTrackMeasureZone::IsOnTupletGrid(const CSlice& slice, int subdivision) const {
    const CSlice o = slice - m_start;
    if (o.m_den != kSliceDenominator) return false;
    // Only triplets and quintuplets have a grid here; asking for another number, a plain zone
    // included, is an internal error.
    if (m_nTuplet != 3 && m_nTuplet != 5) KE_INTERNAL_ERROR();
    const LONG u = GetTupletUnitTicks();
    // A zone too short for its grid has no grid points at all.
    const LONG g = subdivision > 0 ? u / subdivision : 0;
    if (g <= 0) return false;
    // With a unit of 320 and subdivision 4 the step is 80: offset 400 is on the grid, 360 is not.
    // Taking the remainder by the unit first restarts the steps at each unit, so a unit that does
    // not divide evenly still has its own start on the grid.
    return (o.m_num % u) % g == 0;
}

bool CTrackMeasureZone::RoundUpToTupletGrid(CSlice& out, const CSlice& slice, int subdivision) const {
    if (m_nTuplet != 3 && m_nTuplet != 5) KE_INTERNAL_ERROR();
    const CSlice o = slice - m_start;
    if (o.m_den != kSliceDenominator) KE_INTERNAL_ERROR();
    const LONG u = GetTupletUnitTicks();
    const LONG g = subdivision > 0 ? u / subdivision : 0;
    if (g <= 0) return false;
    // From a start of 0 with step 80, position 100 gives q = 1, then 2, and so 160; a position
    // already at 160 stays there.
    LONG q = o.m_num / g;
    if (q * g < o.m_num) ++q;
    out = CSlice::FromTicks(m_start.ToTicks() + q * g);
    return true;
}

// ---------------------------------------------------------------------------
// Checks

bool CTrackMeasureZone::CheckZone(bool checkEnds, bool checkTies) {
    CTrackMeasure* measure = GetTrackMeasure();
    const CSlice end = GetEndSlice();
    // The span is tested before any note, since an irregular tuplet is wrong even when it is
    // empty.
    if (IsTuplet() && measure->GetMeter().IsIrregularTupletSpan(m_start, end)) {
        reportZoneError(kErrTupletSpanIrregular, "Tuplet note would extend beyond end of tuplet.");
        return false;
    }
    const CLocation zoneEnd = GetEndLocation();
    for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
        // Slices come in order of position, so the first one at or past the end finishes the loop.
        if (!(SliceWithoutOffset(s->GetValue()) < end)) break;
        if (!Covers(s->GetValue())) continue;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            // Notes of other voices must be skipped here, because CheckNoteInZone treats them as
            // an internal error.
            if (!holdsVoice(n->GetVoice())) continue;
            if (!CheckNoteInZone(n, s->GetValue(), zoneEnd, checkEnds, checkTies)) return false;
        }
    }
    return true;
}

bool CTrackMeasureZone::CheckNoteInZone(CTrackMeasureNote* note, const CSlice& slice, const CLocation& zoneEnd,
                                        bool checkEnds, bool checkTies) {
    if (note->GetVoice() != m_nVoiceGroup) KE_INTERNAL_ERROR();
    // checkTies has no effect in a plain zone.
    if (!IsTuplet()) return CheckNoteWithoutZone(note, slice, checkEnds, this, zoneEnd);

    CTrackMeasure* measure = GetTrackMeasure();
    // Starts may lie on quarters of the tuplet unit: every 80 ticks in a triplet from 0 to 960.
    if (!IsOnTupletGrid(slice, 4)) {
        reportZoneError(kErrTupletNoteOffGrid, "Note does not lie within proper division of tuplet.");
        return false;
    }
    const CLocation end = measure->NormaliseLocation(note->GetEndLocation());
    if (end > zoneEnd) {
        // A note running past the zone is accepted only if one of its later pieces starts exactly
        // at the zone end, for instance at 960 for a zone that ends there. Without checkTies it
        // passes untested, and its end is not held to the grid in either case.
        if (checkTies) {
            bool tied = false;
            for (CTrackMeasureNote* p = note->GetNextPiece(); p && !tied; p = p->GetNextPiece())
                tied = sameLocationIgnoringOffset(p->GetStartLocation(), zoneEnd);
            if (!tied) {
                reportZoneError(kErrTupletNoteNotTiedAtEnd, "Note does not lie within proper division of tuplet.");
                return false;
            }
        }
    } else if (checkEnds) {
        // Turned back into a position of this measure, so that an end on the barline is measured
        // from the zone start as the measure length.
        const CSlice endSlice = sliceInMeasure(end, measure->GetIndex(), measure->GetLength());
        if (!IsOnTupletGrid(endSlice, 4)) {
            reportZoneError(kErrTupletNoteEndOffGrid, "End of note does not lie within proper division of tuplet.");
            return false;
        }
    }
    return true;
}

bool CTrackMeasureZone::CheckNoteWithoutZone(CTrackMeasureNote* note, const CSlice& slice, bool checkEnds,
                                             const CTrackMeasureZone* zone, const CLocation& zoneEnd) {
    // Without a zone there is no voice group to compare with, so only single-voice notes are
    // accepted.
    if (!zone && note->GetVoice() != kVoiceSingle) KE_INTERNAL_ERROR();
    if (!slice.IsOnGridOf15()) {
        reportZoneError(kErrTupletNoteWithoutTuplet, "Attempt to add tuplet note without enclosing tuplet.");
        return false;
    }
    if (!checkEnds) return true;
    CTrackMeasure* measure = note->GetSlice()->GetTrackMeasure();
    const CLocation end = measure->NormaliseLocation(note->GetEndLocation());
    // An end at or past the zone end is not tested. With no zone, zoneEnd is not read and any end
    // counts.
    const bool beforeZoneEnd = zone ? end < zoneEnd : true;
    // Only the last piece has its end tested; a piece that is tied onward does not finish the
    // note.
    if (beforeZoneEnd && !note->GetNextPiece()) {
        const CSlice endSlice = sliceInMeasure(end, measure->GetIndex(), measure->GetLength());
        if (!endSlice.IsOnGridOf15()) {
            CTrack* track = measure->GetTrack();
            const std::string text = "Action would result in misalignment of tuplet at " + end.Format(true) +
                                     " in track: " + (track ? track->GetName() : std::string());
            reportZoneError(kErrTupletMisaligned, text.c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Grace-note helpers

bool CTrackMeasureZone::HasGraceGroupSpan() const {
    CTrackMeasure* measure = GetTrackMeasure();
    const CSlice end = GetEndSlice();
    const CLocation zoneEnd = GetEndLocation();
    const int index = measure->GetIndex();
    bool answer = false;
    // The furthest end so far among the first notes of the slices, cut at the zone end.
    CLocation latest(index, g_sliceZero);
    CTrackMeasureSlice* s = measure->FindSliceAtOrBefore(m_start);
    if (!s) s = measure->GetFirstSlice();
    for (; s && SliceWithoutOffset(s->GetValue()) < end; s = s->GetNext()) {
        if (CTrackMeasureOrnament* g = measure->FindOrnamentAt(s->GetValue(), 1)) {
            // Not final: a later slice with overlapping or uneven notes still turns the answer to
            // false.
            answer = true;
            CLocation gs, ge;
            int included = 0;
            g->GetSpan(gs, ge, included);
            // Where the ornament's span begins, the slice's notes are left out of the overlap
            // test.
            if (gs == s->GetLocation()) continue;
        }
        CTrackMeasureNote* first = s->GetFirstNote();
        if (!first) continue;
        const CLocation here = s->GetLocation();
        const bool firstContinues = first->GetPrevPiece() != nullptr;
        // A new note may not start while an earlier one lasts: after a note ending at 960, one
        // starting at 480 fails. A piece tied from before is let through.
        if (!firstContinues && here < latest) return false;
        CLocation firstEnd = first->GetEndLocation();
        if (firstEnd > zoneEnd) firstEnd = zoneEnd;
        if (firstEnd > latest) latest = firstEnd;
        for (CTrackMeasureNote* n = first->GetNextInSlice(); n; n = n->GetNextInSlice()) {
            CLocation e = n->GetEndLocation();
            if (e > zoneEnd) e = zoneEnd;
            // Both differences are needed to fail: another end than the first note's, and a tie
            // from before on only one of the two.
            if (e != firstEnd && (n->GetPrevPiece() != nullptr) != firstContinues) return false;
        }
    }
    return answer;
}

void CTrackMeasureZone::SnapIntoZone(CSlice& out, const CSlice& position, const CSlice& limit) const {
    const CSlice end = GetEndSlice();
    const CSlice lim = limit < end ? limit : end;
    // With no room before the limit, the position comes back unchanged.
    if (!(position < lim)) {
        out = position;
        return;
    }
    if (!IsTuplet()) {
        const CMeterDef meter = GetTrackMeasure()->GetMeter();
        out = CSlice::FromTicks(FindStrongestPosition(meter, position.ToTicks(), lim.ToTicks()));
        return;
    }
    const LONG unit = GetTupletUnitTicks();
    const LONG start = m_start.ToTicks();
    const LONG p = position.ToTicks();
    const LONG l = lim.ToTicks();
    // A zone too short for its grid offers no point to snap to.
    for (LONG c = unit; c > 0 && c >= m_nTuplet / 8; c /= 2) {
        // Takes the first point after the position, or the zone start if the position lies before
        // it; the coarsest step that stays within the limit wins. From 0 with unit 320, position
        // 100 and limit 200, step 320 gives 320, too far, and step 160 gives 160, which is
        // returned.
        LONG j = p >= start ? (p - start) / c + 1 : 0;
        const LONG point = start + j * c;
        if (point <= l) {
            out = CSlice::FromTicks(point);
            return;
        }
    }
    out = position;
}

// ---------------------------------------------------------------------------
// Undo

CUndoSnapshot* CTrackMeasureZone::CreateSnapshot() { return new CTrackMeasureZoneUndoSnapshot; }

void CTrackMeasureZone::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The list links are among the saved fields, so undo restores the zone's neighbours together
    // with its start and voice group.
    SaveOrRestoreFields(*this, save, static_cast<CTrackMeasureZoneUndoSnapshot&>(*snapshot));
}

}  // namespace KE
