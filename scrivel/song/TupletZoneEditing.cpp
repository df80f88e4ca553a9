// Editing the tuplet zones of a track measure (converting to and from
// tuplets, splitting, combining, voice splits) and fitting the engraved notes
// to the zones afterwards.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

// Zero and negative numbers answer false; without the n > 0 test, zero would pass the bit test.
bool isPowerOfTwo(LONG n) { return n > 0 && (n & (n - 1)) == 0; }

// The zone's slices: from the first at or after its start while before its end.
template <class F>
void forEachZoneSlice(const CTrackMeasureZone* zone, F f) {
    // The end is read once, so a callback that changes zones does not shift it while the walk is
    // under way.
    const CSlice end = zone->GetEndSlice();
    for (CTrackMeasureSlice* s = zone->FirstSliceFrom(); s && SliceWithoutOffset(s->GetValue()) < end;) {
        // The next slice is taken before f runs, because f may delete the slice it is given, as
        // RemoveTuplet does.
        CTrackMeasureSlice* next = s->GetNext();
        f(s);
        s = next;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// One zone

void CTrackMeasureZone::SplitAt(CUndoManager* undo, const CSlice& slice) {
    // A cut at the zone's own start would leave the first part without length, so nothing happens.
    // Offsets are dropped on both sides of the comparison, as they are for the new zone's start.
    if (SliceWithoutOffset(slice) == SliceWithoutOffset(m_start)) return;
    CTrackMeasure* measure = GetTrackMeasure();
    // The new zone covers the cut up to the old end with the same voice group and number, and this
    // zone now stops at the cut. For a plain zone that is all there is to do.
    auto* zone = new CTrackMeasureZone(undo, measure, SliceWithoutOffset(slice), m_nVoiceGroup, m_nTuplet);
    if (m_nTuplet <= 0) return;
    // A part that no longer fits its notes as a tuplet becomes plain.
    if (!zone->CheckZone(/*checkEnds=*/true, /*checkTies=*/true)) {
        zone->RemoveTuplet(undo, /*byPlayedPosition=*/true);
        // RemoveTuplet returns without clearing the number when the part holds no note of its
        // voice to place, so the number is cleared here for that case too.
        zone->SetTupletNumber(undo, 0);
    }
    // Each part is tested by itself, so one can stay a tuplet while the other turns plain.
    if (!CheckZone(/*checkEnds=*/true, /*checkTies=*/true)) {
        RemoveTuplet(undo, /*byPlayedPosition=*/true);
        SetTupletNumber(undo, 0);
    }
}

// Turns this zone into the upper voice and adds a lower twin with the same start and number, so
// both voices begin with the same rhythm. With relink false, plain zones that repeat are left
// unmerged until RelinkTupletZones runs.
void CTrackMeasureZone::SplitVoices(CUndoManager* undo, bool relink) {
    CTrackMeasure* measure = GetTrackMeasure();
    SetVoiceGroup(undo, kVoiceUpper);
    new CTrackMeasureZone(undo, measure, m_start, kVoiceLower, m_nTuplet);
    if (relink) measure->RelinkTupletZones(undo);
}

// Puts a second zone with the same number at the midpoint: a triplet over ticks 0 to 960 becomes
// two, 0 to 480 and 480 to 960. Unlike SplitAt, it does not check whether the notes still fit.
// Plain zones are left alone.
void CTrackMeasureZone::SplitInHalf(CUndoManager* undo) {
    if (!IsTuplet()) return;
    CTrackMeasure* measure = GetTrackMeasure();
    const CSlice half = (GetEndSlice() - m_start) / 2;
    new CTrackMeasureZone(undo, measure, m_start + half, m_nVoiceGroup, m_nTuplet);
    measure->MarkDirty();
}

// Makes the zone plain by moving its notes from tuplet positions to cells of a power-of-two grid,
// then refits ends and rests. Positions come from the performance or from the notation, as
// byPlayedPosition says. Returns false, with the tuplet number unchanged, when the voice has no
// note to place.
bool CTrackMeasureZone::RemoveTuplet(CUndoManager* undo, bool byPlayedPosition) {
    CTrackMeasure* measure = GetTrackMeasure();
    // The bounds are taken before anything changes; the cells and the later clean-up all refer to
    // this same range.
    const CSlice end = GetEndSlice();
    const LONG start = m_start.ToTicks();
    const LONG length = (end - m_start).ToTicks();

    struct Record {
        CTrackMeasureSlice* slice;
        std::vector<CTrackMeasureNote*> notes;
        LONG offset;
        LONG target = -1;
        LONG error = 0;
        bool placed = false;
    };
    std::vector<Record> records;
    forEachZoneSlice(this, [&](CTrackMeasureSlice* s) {
        if (s->HasNoteOfVoice(m_nVoiceGroup, /*skipContinued=*/true)) {
            const CSlice position = byPlayedPosition ? s->GetAveragePlayedPosition() : s->GetValue();
            // The notes are listed now, before any move. A slice may later receive notes from
            // another record, and those must not be carried on with its own.
            records.push_back({s, s->GetNotes(), position.ToTicks() - start});
        } else if (!s->GetValue().IsOnGridOf15()) {
            // A slice with no note to place is of no use off the 15-tick grid once the tuplet is
            // gone.
            s->Delete(undo, 1);
        }
    });
    if (records.empty()) return false;

    // Place the notes on plain cells: first on the coarse grid, then on one
    // twice as fine, closest notes first.
    LONG f = 1;
    while (f * 2 <= m_nTuplet) f *= 2;
    // f is now the largest power of two not above the tuplet number, 2 for a triplet and 4 for a
    // quintuplet, so the first cells are wider than the tuplet's own units.
    const LONG first = length / f;
    LONG e = first;
    auto unplaced = [&]() {
        return std::any_of(records.begin(), records.end(), [](const Record& r) { return !r.placed; });
    };
    // At most two passes run, with cells of first and then first / 2. Triplet notes at 0, 320 and
    // 640 of 960 ticks first meet cells of 480: 0 takes cell 0, while 320 and 640 both aim at 480
    // with an error of 160, and the earlier wins. With cells of 240, the last goes to 720. The
    // result is 0, 480, 720.
    while (e > 0 && e * 2 >= first && unplaced()) {
        std::vector<bool> taken(static_cast<size_t>(f), false);
        for (Record& r : records) {
            if (r.placed) continue;
            LONG q = r.offset / e;
            LONG rest = r.offset - q * e;
            // A note played before the zone's start has a negative offset. Division truncates
            // towards zero, so this turns the quotient into a floor and keeps the remainder
            // positive.
            if (rest < 0) {
                --q;
                rest += e;
            }
            // Rounds to the nearest cell; a note exactly halfway goes to the earlier one.
            if (rest * 2 > e) ++q;
            LONG target = start + q * e;
            if (target < start) target = start;
            // A note that rounds to the zone's end goes back into the last cell. With cells of 480
            // in 960 ticks, offset 900 rounds to 960 and is set to 480, with an error of 420.
            if (target >= start + length) target = start + length - e;
            // The target is stored even if the note then finds no free cell. A note still unplaced
            // after the last pass moves to this target and shares it with whatever is there.
            r.target = target;
            r.error = r.offset - (target - start);
        }
        std::vector<Record*> order;
        for (Record& r : records) order.push_back(&r);
        // Records still without a cell come first, closest first, so the note that needs the least
        // shift gets a disputed cell. The stable sort lets the earlier note win a tie. The
        // pointers stay valid because records no longer grows.
        std::stable_sort(order.begin(), order.end(), [](const Record* a, const Record* b) {
            if (a->placed != b->placed) return !a->placed;
            return std::labs(a->error) < std::labs(b->error);
        });
        for (Record* r : order) {
            // A note more than one cell away from its target, which the clamping can cause, waits
            // for the next pass, as does one whose cell is taken.
            if (r->placed || std::labs(r->error) > e) continue;
            const LONG cell = (r->target - start) / e;
            if (cell < 0 || cell >= f || taken[static_cast<size_t>(cell)]) continue;
            taken[static_cast<size_t>(cell)] = true;
            r->placed = true;
        }
        e /= 2;
        f *= 2;
    }

    // The number has to be cleared before FitNoteEndsOfVoice runs, because FitNoteEnds would
    // otherwise round the ends to the tuplet grid.
    SetTupletNumber(undo, 0);
    for (Record& r : records) {
        // The target is still -1 if no pass ran, as when the zone has fewer ticks than cells; such
        // notes stay where they are.
        if (r.target < 0) continue;
        const CSlice target = CSlice::FromTicks(r.target);
        if (IsSameSliceValue(target, r.slice->GetValue())) continue;
        CTrackMeasureSlice* dest = measure->FindOrCreateSlice(target, undo, CreateMissing::Yes);
        for (CTrackMeasureNote* n : r.notes)
            if (n->GetSlice() == r.slice) n->MoveToSlice(undo, dest);
    }
    // Ends are fitted after the moves, since the right end depends on where a note now starts and
    // on the attacks after it. Rests come last, to fill what the fitted notes leave open.
    measure->FitNoteEndsOfVoice(undo, m_start, end, m_nVoiceGroup);
    measure->RemoveRestsAndOverlaps(undo, m_start, end, m_nVoiceGroup, /*fillRests=*/true, /*removeOverlaps=*/true,
                                    1920);
    measure->MarkDirty();
    return true;
}

// The relink may delete this very zone when it now repeats a plain one before it, so it is the
// last step and callers should look the zone up again.
void CTrackMeasureZone::ConvertToNonTuplet(CUndoManager* undo, bool byPlayedPosition) {
    if (IsTuplet() && RemoveTuplet(undo, byPlayedPosition)) GetTrackMeasure()->RelinkTupletZones(undo);
}

// Brings note ends that lie off the grid onto it, for this zone's voice and within the given
// range. Notes that end at or beyond the range are left as they are.
void CTrackMeasureZone::FitNoteEnds(CUndoManager* undo, const CSlice& fromIn, const CSlice& toIn) {
    CTrackMeasure* measure = GetTrackMeasure();
    const CSlice end = GetEndSlice();
    CSlice from = fromIn < m_start ? m_start : fromIn;
    CSlice to = toIn > end ? end : toIn;
    // A range wholly outside the zone collapses to nothing here, so FitNoteEndsOfVoice can pass
    // the same range to every zone.
    if (from > to) from = to;
    const int index = measure->GetIndex();
    const CMeterDef meter = measure->GetMeter();
    const CLocation limit(index, to);
    for (CTrackMeasureSlice* s = measure->FindSliceAtOrAfter(from); s && s->GetValue() < to; s = s->GetNext()) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            // For a note written in several pieces, the end is adjusted on the last piece, the one
            // with no next.
            if (n->GetVoice() != m_nVoiceGroup || n->GetNextPiece()) continue;
            const CLocation noteEnd = n->GetEndLocation();
            if (!(noteEnd < limit)) continue;
            if (noteEnd.m_measure != index) continue;
            const LONG e = noteEnd.m_slice.ToTicks();
            LONG newEnd = e;
            CTrackMeasureSlice* later = s->FindLaterAttack(n->GetPitch(), n->GetVoice());
            if (IsTuplet()) {
                if (IsOnTupletGrid(noteEnd.m_slice, 4)) continue;
                const LONG unit = GetTupletUnitTicks();
                if (unit <= 0) continue;
                // Rounds up to a whole number of units counted from the measure's start: with
                // units of 160, an end at 350 becomes (350 + 159) / 160 = 3 units, or 480. A later
                // attack of the same pitch at 400 would cut that to 400.
                newEnd = ((e + unit - 1) / unit) * unit;
                if (later && later->GetValue().ToTicks() < newEnd) newEnd = later->GetValue().ToTicks();
            } else {
                if (noteEnd.m_slice.IsOnGridOf15()) continue;
                // If the same pitch is struck again within the range, the note simply lasts until
                // then.
                if (later && later->GetValue() < to) {
                    newEnd = later->GetValue().ToTicks();
                } else {
                    const LONG at = s->GetValue().ToTicks();
                    const LONG d = meter.GetTupletUnit(at - from.ToTicks()).ToTicks();
                    // Picks the smallest of d / 8, d / 4, d / 2 and d that holds the note. With d
                    // = 480, a length of 100 exceeds 60 but not 120, so it becomes 120; a length
                    // of 50 becomes 60.
                    newEnd = at + d / 8;
                    for (LONG u = 2; u <= 8; u *= 2) {
                        if (e > at + d / u) {
                            newEnd = at + d / (u / 2);
                            break;
                        }
                    }
                    if (newEnd > to.ToTicks()) newEnd = to.ToTicks();
                }
            }
            if (newEnd == e) continue;
            CLocation location;
            location.Set(index, CSlice::FromTicks(newEnd), true, &meter);
            // The undo manager has to see the note before its end changes. Notes whose end is
            // already right were passed over above, so they are not recorded.
            n->PrepareModify(undo);
            n->SetEndLocation(undo, location, 0, nullptr);
        }
    }
    measure->MarkDirty();
}

// Lengthens written notes towards the end they were played to, but not past the zone's end or the
// voice's next note. It does not shorten a note.
void CTrackMeasureZone::ExtendNotesToPlayedEnds(CUndoManager* undo, int subdivision) {
    CTrackMeasure* measure = GetTrackMeasure();
    const int index = measure->GetIndex();
    const CSlice zoneEndSlice = GetEndSlice();
    const CLocation zoneEnd = GetEndLocation();
    bool changed = false;
    forEachZoneSlice(this, [&](CTrackMeasureSlice* s) {
        for (CTrackMeasureNote* n : s->GetNotes()) {
            if (n->GetVoice() != m_nVoiceGroup || n->GetNextPiece()) continue;
            const CLocation noteEnd = n->GetEndLocation();
            if (!(noteEnd < zoneEnd) || noteEnd.m_measure != index) continue;
            const CLocation played = n->GetPlayedEndLocation();
            // A played end at zero in measure 0 counts as none. An end that would itself need a
            // tuplet to be written is not used either.
            if (played.m_measure == 0 && played.m_slice.m_num == 0) continue;
            if (played.m_slice.NeedsTuplet()) continue;
            CSlice target = played.m_slice;
            // A note held beyond the zone or the measure is taken to the zone's end at most.
            if (played.m_measure > index || CLocation(played.m_measure, played.m_slice) > zoneEnd)
                target = zoneEndSlice;
            // If the voice attacks again between the written and the played end, the note is left
            // alone. An attack exactly at the written end counts; one exactly at the target does
            // not.
            if (measure->HasAttackBetween(m_nVoiceGroup, noteEnd.m_slice, /*firstIncluded=*/true, target,
                                          /*lastIncluded=*/false, /*firstPiecesOnly=*/true))
                continue;
            if (IsTuplet()) {
                CSlice rounded;
                // In a tuplet the end goes at least to the next grid point after the written end,
                // even if the note was released a little earlier.
                if (RoundUpToTupletGrid(rounded, noteEnd.m_slice, subdivision) && rounded > target) target = rounded;
            }
            // The rounding above may have gone too far, so the next note of the voice and the
            // zone's end limit the target once more.
            if (target > noteEnd.m_slice) {
                if (CTrackMeasureSlice* later = s->FindLaterVoiceNote(n->GetVoice()))
                    if (later->GetValue() < target) target = later->GetValue();
                if (target > zoneEndSlice) target = zoneEndSlice;
            }
            if (!(target > noteEnd.m_slice)) continue;
            n->PrepareModify(undo);
            // The same pitch starting in the gap, in whichever voice, also prevents the extension,
            // as the two would overlap.
            if (measure->FindEngraveNote(n->GetPitch(), kVoiceAny, noteEnd.m_slice, target, /*firstPiecesOnly=*/true))
                continue;
            n->SetEndLocation(undo, CLocation(index, SliceWithoutOffset(target)), 0, nullptr);
            changed = true;
        }
    });
    if (changed) measure->MarkDirty();
}

bool CTrackMeasureZone::UpdateEmptyFlag(CUndoManager* undo) {
    const bool empty = !holdsFirstPieceOfVoice();
    // The flag is written only inside an open undo transaction and only when it changes. Without
    // one, even with a null undo, the call is a plain query and the answer is still right.
    if (undo && undo->IsTransactionOpen() && empty != (m_bEmpty != 0)) {
        PrepareModify(undo);
        m_bEmpty = empty ? 1 : 0;
    }
    return empty;
}

// Assumes that ornaments account for all the voice's notes until a rest mark or an uncovered note
// proves otherwise. A zone with neither rests nor notes of the voice therefore answers true.
bool CTrackMeasureZone::UpdateOrnamentOnlyFlag(CUndoManager* undo, CTrackMeasure* measure, int measureIndex) {
    const CLocation zoneEnd = GetEndLocation();
    const CSlice end = GetEndSlice();
    int answer = 1;
    CTrackMeasureOrnament* current = nullptr;
    CLocation curStart, curEnd;
    int curIncluded = 0;
    for (CTrackMeasureSlice* s = measure->FindSliceAtOrAfter(m_start);
         answer && s && SliceWithoutOffset(s->GetValue()) < end; s = s->GetNext()) {
        if (s->GetRestMark(m_nVoiceGroup)) {
            answer = 0;
            break;
        }
        // The ornament found last is kept from slice to slice and looked up again once it has
        // ended before the current one. An ornament that ends in another measure stays current.
        const bool currentEndsBefore = current && curEnd.m_measure == measureIndex && curEnd.m_slice < s->GetValue();
        if (!current || currentEndsBefore) {
            current = measure->FindOrnamentAt(s->GetValue(), /*graceOnly=*/false);
            if (current) current->GetSpan(curStart, curEnd, curIncluded);
        }
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (n->GetVoice() != m_nVoiceGroup) continue;
            CTrackMeasureNote* prev = n->GetPrevPiece();
            // A note continued from the same voice that lasts to the zone's end needs no tuplet,
            // so it has no say here.
            if (prev && prev->GetVoice() == m_nVoiceGroup && !(n->GetEndLocation() < zoneEnd)) continue;
            if (!current) {
                answer = 0;
                break;
            }
            if (curEnd.m_measure == measureIndex && s->GetValue() < curEnd.m_slice) continue;
            if (current->GetPositionCode(CLocation(measureIndex, s->GetValue())) != 13) {
                answer = 0;
                break;
            }
        }
    }
    if (answer != m_bOrnamentOnly) {
        PrepareModify(undo);
        m_bOrnamentOnly = answer;
    }
    return answer != 0;
}

// Makes a tuplet plain when nothing in it needs the division. In a triplet over 0 to 480, a single
// note filling the zone dissolves it; one ending at 320 keeps it.
bool CTrackMeasureZone::DissolveIfUnused(CUndoManager* undo, CTrackMeasure* measure, int measureIndex, bool strict) {
    if (GetTrackMeasure() != measure || measure->GetIndex() != measureIndex) KE_INTERNAL_ERROR();
    const CSlice end = GetEndSlice();
    const CLocation zoneEnd = GetEndLocation();
    bool stays = false;
    forEachZoneSlice(this, [&](CTrackMeasureSlice* s) {
        if (stays) return;
        const int rest = s->GetRestMark(m_nVoiceGroup);
        // A rest on the 15-tick grid can be written without the tuplet, so it keeps the zone only
        // in strict mode.
        if (rest && (strict || !s->GetValue().IsOnGridOf15())) {
            stays = true;
            return;
        }
        for (CTrackMeasureNote* n = s->GetFirstNote(); n && !stays; n = n->GetNextInSlice()) {
            if (n->GetVoice() != m_nVoiceGroup) continue;
            CTrackMeasureNote* prev = n->GetPrevPiece();
            const bool continued = prev && prev->GetVoice() == m_nVoiceGroup;
            // An attack after the zone's start keeps the tuplet. A piece continued from the same
            // voice is no attack.
            if (SliceWithoutOffset(s->GetValue()) > SliceWithoutOffset(m_start) && !continued) stays = true;
            // The end is that of the whole run in this voice, not of the single piece, so a note
            // split inside the zone but held through it does not count as ending there.
            const CLocation runEnd = n->GetVoiceRunEnd();
            if (runEnd < zoneEnd && runEnd.m_measure == measureIndex && runEnd.m_slice > m_start &&
                runEnd.m_slice < end)
                stays = true;
        }
    });
    if (stays) return false;
    PrepareModify(undo);
    m_nTuplet = 0;
    m_bOrnamentOnly = 0;
    // This may delete the zone itself, so no member is touched afterwards, and TidyZones starts
    // again from the first zone.
    measure->RelinkTupletZones(undo);
    return true;
}

// Scales the start and works out the new number, counting a plain zone as 2. With a = 3 and b = 2
// a plain zone gives 2 * 3 / 2 = 3 and becomes a triplet; with a = 2 and b = 3 a triplet gives 2
// and becomes plain. Results other than 3, and uneven divisions, give a plain zone.
void CTrackMeasureZone::Rescale(CUndoManager* undo, int a, int b) {
    if (a <= 0 || b <= 0) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    m_start = ScaleSlicePosition(m_start, a, b);
    const LONG n = m_nTuplet ? m_nTuplet : 2;
    LONG r = (n * a) % b == 0 ? n * a / b : 0;
    if (isPowerOfTwo(r) || r != 3) r = 0;
    m_nTuplet = r;
}

// ---------------------------------------------------------------------------
// The zones of a measure

CTrackMeasureZone* CTrackMeasure::TidyZones(CUndoManager* undo, bool strict) {
    CTrackMeasureZone* z = m_pFirstZone;
    while (z) {
        z->UpdateEmptyFlag(undo);
        if (z->IsTuplet()) {
            if (z->DissolveIfUnused(undo, this, m_nIndex, strict)) {
                // Dissolving relinks the list and may have deleted this zone or its neighbours, so
                // the walk starts over. It comes to an end because each restart leaves one tuplet
                // fewer.
                z = m_pFirstZone;
                continue;
            }
            z->UpdateOrnamentOnlyFlag(undo, this, m_nIndex);
        }
        z = z->GetNext();
    }
    // Callers can rely on at least one zone: an empty list gets a plain single-voice zone from the
    // measure's start.
    if (!m_pFirstZone) new CTrackMeasureZone(undo, this, g_sliceZero, kVoiceSingle, 0);
    return m_pFirstZone;
}

// Makes one zone with the given number cover from up to to in a voice group: cut at both ends,
// number the first zone, delete the rest between.
CTrackMeasureZone* CTrackMeasure::ClipTupletZones(CUndoManager* undo, int voiceGroup, int tuplet, const CSlice& from,
                                                  const CSlice& to, bool makeSlices, bool fitAllNotes) {
    if (CTrackMeasureZone* z = FindZoneAt(voiceGroup, from))
        if (z->GetStart() < SliceWithoutOffset(from)) z->SplitAt(undo, from);
    // Looked up after the first cut, so if one zone spans the whole range, it is its new second
    // part that is cut here.
    if (CTrackMeasureZone* z = FindZoneAt(voiceGroup, to))
        if (z->GetEndSlice() > SliceWithoutOffset(to)) z->SplitAt(undo, to);

    CTrackMeasureZone* zone = FindZoneAt(voiceGroup, from);
    if (!zone) KE_INTERNAL_ERROR();
    zone->SetTupletNumber(undo, tuplet);
    for (CTrackMeasureZone* z = zone->GetNext(); z;) {
        CTrackMeasureZone* next = z->GetNext();
        // With the later zones of the group gone, the first one reaches to the cut at to. Other
        // voice groups are kept.
        if (z->GetVoiceGroup() == voiceGroup && z->GetStart() < SliceWithoutOffset(to)) z->Delete(undo, 1);
        z = next;
    }
    if (fitAllNotes)
        for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) z->ExtendNotesToPlayedEnds(undo, 4);
    zone = FindZoneAt(voiceGroup, from);
    if (zone && makeSlices) EnsureZoneBoundarySlices(undo, zone);
    return zone;
}

// Joins the upper and lower voice back into a single one within the range, keeping a tuplet if
// either voice had one.
void CTrackMeasure::ClipVoiceZones(CUndoManager* undo, const CSlice& fromIn, const CSlice& toIn, bool resetVoices) {
    const CSlice from = SliceWithoutOffset(fromIn);
    const CSlice to = SliceWithoutOffset(toIn);
    TidyZones(undo, /*strict=*/false);
    for (int group : {kVoiceUpper, kVoiceLower}) {
        if (CTrackMeasureZone* z = FindZoneAt(group, from))
            if (z->GetStart() < from) z->SplitAt(undo, from);
        // The group test passes over a zone of another voice found at this place.
        if (CTrackMeasureZone* z = FindZoneAt(group, to))
            if (z->GetVoiceGroup() == group && z->GetEndSlice() > to) z->SplitAt(undo, to);
    }
    CTrackMeasureZone* madeSingle = nullptr;
    for (CTrackMeasureZone* z = m_pFirstZone; z;) {
        CTrackMeasureZone* next = z->GetNext();
        if (z->GetStart() >= from && z->GetStart() < to) {
            if (z->GetVoiceGroup() == kVoiceUpper) {
                z->SetVoiceGroup(undo, kVoiceSingle);
                madeSingle = z;
            } else if (z->GetVoiceGroup() == kVoiceLower) {
                if (!z->IsTuplet()) {
                    z->Delete(undo, 1);
                } else if (madeSingle && madeSingle->GetStart() == z->GetStart() && !madeSingle->IsTuplet()) {
                    // The upper zone at this start has just become single and is plain, so it
                    // takes the lower one's number. This depends on the upper zone preceding the
                    // lower one in the list.
                    madeSingle->SetTupletNumber(undo, z->GetTupletNumber());
                    z->Delete(undo, 1);
                } else {
                    // A lower tuplet that cannot hand its number to such a zone becomes a
                    // single-voice zone itself, so its division is not lost.
                    z->SetVoiceGroup(undo, kVoiceSingle);
                    madeSingle = z;
                }
            }
        }
        z = next;
    }
    RelinkTupletZones(undo);
    EnsureZoneSlices(undo, /*tupletsOnly=*/true, from, to);
    if (resetVoices) {
        for (CTrackMeasureSlice* s = FindSliceAtOrAfter(from); s && s->GetValue() < to; s = s->GetNext())
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (n->GetVoice() != kVoiceSingle) n->SetVoiceField(undo, kVoiceSingle);
    }
    MarkDirty();
}

// Replaces the single-voice zones in the range with upper and lower ones, as wanted, and can
// divide the notes between them by pitch. p marks how far the range has been converted.
void CTrackMeasure::EditTupletZones(CUndoManager* undo, const CSlice& fromIn, const CSlice& toIn, bool strictlyBelow,
                                    int splitPitch, bool assignVoices, bool tidy, bool upperWanted, bool lowerWanted) {
    const CSlice from = SliceWithoutOffset(fromIn);
    const CSlice to = SliceWithoutOffset(toIn);
    CSlice p = from;
    for (CTrackMeasureZone* z = m_pFirstZone; z && z->GetStart() < to;) {
        CTrackMeasureZone* next = z->GetNext();
        const CSlice start = z->GetStart();
        // End and number are read before the zone is deleted or moved, since the new zones take
        // the number and p continues from the end.
        const CSlice end = z->GetEndSlice();
        if (z->GetVoiceGroup() != kVoiceSingle || !(end > p)) {
            z = next;
            continue;
        }
        const int tuplet = z->GetTupletNumber();
        bool last = false;
        if (start >= p && end <= to) {
            z->Delete(undo, 1);
            if (start > p && !upperWanted) new CTrackMeasureZone(undo, this, p, kVoiceLower, 0);
            p = start;
        } else if (start >= p && end > to) {
            // The zone goes on past the range, so it is kept for the part after to while the new
            // zones take the part from p.
            z->SetStart(undo, to);
            last = true;
        } else if (start < p && end > to) {
            new CTrackMeasureZone(undo, this, to, kVoiceSingle, 0);
            last = true;
        }
        // A zone that began before the range and ends within it was not touched above: it keeps
        // the part before p. With a zone over 0 to 960 and from at 480, the new zones start at
        // 480.
        if (upperWanted) new CTrackMeasureZone(undo, this, p, kVoiceUpper, tuplet);
        if (lowerWanted) new CTrackMeasureZone(undo, this, p, kVoiceLower, tuplet);
        p = end;
        if (last) break;
        z = next;
    }
    if (assignVoices) {
        for (CTrackMeasureSlice* s = FindSliceAtOrAfter(from); s && s->GetValue() < to; s = s->GetNext()) {
            bool below = false;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                const int pitch = n->GetPitch();
                // Once one note of the slice counts as below, the notes after it go to the lower
                // voice too. With a split at 60 and strictlyBelow, pitches listed as 64, 59, 55 go
                // upper, lower, lower. Notes already in the upper or lower voice keep it but still
                // count for this test.
                if (!below && (strictlyBelow ? pitch < splitPitch : pitch <= splitPitch)) below = true;
                if (n->GetVoice() == kVoiceUpper || n->GetVoice() == kVoiceLower) continue;
                n->SetVoiceField(undo, below ? kVoiceLower : kVoiceUpper);
            }
        }
    }
    UnsplitNotesAtTupletEnds(undo);
    if (tidy) TidyZones(undo, /*strict=*/false);
    RelinkTupletZones(undo);
    MarkDirty();
}

// Deletes the second zone so that the first reaches to its end with its number unchanged: two
// triplets over 0 to 480 and 480 to 960 become one over 0 to 960. Both checks come before the
// deletion, so a refusal changes nothing.
void CTrackMeasure::CombineTuplets(CUndoManager* undo, CTrackMeasureZone* a, CTrackMeasureZone* b) {
    const bool fits = a && b && a->IsTuplet() && b->IsTuplet() && a->GetTupletNumber() == b->GetTupletNumber() &&
                      a->GetVoiceGroup() == b->GetVoiceGroup() && a->GetEndSlice() == b->GetStart() &&
                      (a->GetEndSlice() - a->GetStart()) == (b->GetEndSlice() - b->GetStart());
    if (!fits)
        RaiseEngineError(kErrCombineTupletsMismatch,
                         "Cannot combine tuplets that are not adjacent, or of same voice, or of different lengths.",
                         nullptr);
    CSlice start = a->GetStart();
    const LONG length = (b->GetEndSlice() - a->GetStart()).ToTicks();
    // Two tuplets that fit singly may not fit as one, since the doubled length has to be allowed
    // at the first one's start.
    if (!start.CanStartDuration(GetMeter(), length))
        RaiseEngineError(kErrCombineTupletsMisaligned,
                         "Cannot combine tuplet because it would be misaligned in measure.", nullptr);
    b->Delete(undo, 1);
    MarkDirty();
}

// Deletes a plain zone that merely repeats the plain one before it in the same voice group.
// Tuplets stay, and so does the first zone of each group.
void CTrackMeasure::RelinkTupletZones(CUndoManager* undo) {
    CTrackMeasureZone* kept[3] = {nullptr, nullptr, nullptr};
    for (CTrackMeasureZone* z = m_pFirstZone; z;) {
        CTrackMeasureZone* next = z->GetNext();
        const int g = z->GetVoiceGroup();
        // The table has places for single, upper and lower; kVoiceAny is no group a zone may have.
        if (g < 0 || g > 2) KE_INTERNAL_ERROR();
        CTrackMeasureZone* own = kept[g];
        // A change between single and split voices must stay visible. If single is plain at 0,
        // upper starts at 480 and single returns at 960, the last is kept, because the upper zone
        // started after the earlier single one.
        CTrackMeasureZone* other = g == kVoiceSingle ? kept[kVoiceUpper] : kept[kVoiceSingle];
        if (!z->IsTuplet() && own && !own->IsTuplet() && (!other || other->GetStart() < own->GetStart()))
            z->Delete(undo, 1);
        else
            kept[g] = z;
        z = next;
    }
}

void CTrackMeasure::FitNoteEndsOfVoice(CUndoManager* undo, const CSlice& from, const CSlice& to, int voiceGroup) {
    std::vector<CTrackMeasureZone*> zones;
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext())
        if (voiceGroup == kVoiceAny || z->GetVoiceGroup() == voiceGroup) zones.push_back(z);
    // Each zone limits the range to itself, so zones outside it change no notes.
    for (CTrackMeasureZone* z : zones) z->FitNoteEnds(undo, from, to);
}

}  // namespace KE
