/*
 * Resolves a point step by step, from system to staff to measure to time to voice and pitch, each
 * step reading the fields the earlier ones set. The candidate times are gathered into one list
 * ordered by position, and the mode decides which of them, or which time between two of them, is
 * taken. The song is not changed by the choice of a time, but the measure may gain a time column
 * for it. A step that finds nothing ends the search with false, while a layout that lacks an
 * expected system or measure raises an internal error.
 */
#include "scrivel/layout/FindLocation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// Of objects laid out along an axis, the one containing v, else by the
// nearest rule: the last one ending before v, unless the first one beginning
// after it is strictly nearer.
template <class T, class Extent>
T* Nearest(const std::vector<T*>& objects, LONG v, Extent extent) {
    // The objects must come in ascending order, since the loop stops at the first one beyond v.
    // With extents 0 to 10 and 20 to 30, v = 15 is 5 from both and stays with the first, while v =
    // 16 takes the second. An empty list gives null.
    T* candidate = nullptr;
    LONG distance = std::numeric_limits<LONG>::max();
    for (T* o : objects) {
        auto [from, to] = extent(o);
        if (from <= v && v < to) return o;
        if (to <= v) {
            candidate = o;
            distance = v - to;
        } else {
            if (!candidate || from - v < distance) candidate = o;
            break;
        }
    }
    return candidate;
}

// A measure's own end position takes precedence over the length its meter implies.
LONG MeasureTicks(const CVerticalMeasure* vm) {
    return vm->HasMeasureEndPosition() ? vm->GetMeasureEndPosition().ToTicks() : vm->GetMeter().GetMeasureTicks();
}

}  // namespace

CFindLocation::CFindLocation(const CFindLocationRequest& request) : m_request(request) {
    m_score = request.root ? request.root->FindScore() : nullptr;
}

bool CFindLocation::Find() {
    if (!findSystem()) return false;
    if (!findStaff()) return false;
    // This can move the result to another system, so it has to run before the measure is looked
    // up.
    preferTrack();
    findVerticalMeasure();
    CPoint top(0, m_staff->GetAbsoluteTop());
    LONG relative = m_request.y - top.y;
    m_staffStep = CStaff::YToStaffStep(relative);
    m_yInStaff = relative;
    // A staff step is 32 units high; at step 2, a y of 70 below the top line leaves a remainder of
    // 6.
    m_stepRemainder = relative - m_staffStep * 32;
    CollectHits();
    if (!chooseSlice()) return false;
    return FindVoiceAndPitch();
}

// A staff hint settles the system without looking at y. Otherwise the root may be the page itself
// or an object on it.
bool CFindLocation::findSystem() {
    if (m_request.staffHint) {
        m_system = m_request.staffHint->GetSystem();
    } else {
        CPage* page = dynamic_cast<CPage*>(m_request.root);
        if (!page && m_request.root) page = dynamic_cast<CPage*>(m_request.root->FindPage());
        if (!page || page->GetSystems().empty()) KE_INTERNAL_ERROR();
        COndrelDC* dc = m_request.dc;
        m_system = Nearest(page->GetSystems(), m_request.y, [dc](CSystem* s) {
            CRect r = s->GetAbsoluteBounds(dc);
            return std::pair(r.top, r.bottom);
        });
    }
    if (!m_system) KE_INTERNAL_ERROR();
    // Only the left edge is tested; a point past the right edge goes on and gets the nearest
    // measure.
    return m_request.x >= m_system->GetAbsoluteBounds(m_request.dc).left;
}

// The filters for hidden and conductor staves apply to the search by y, not to a staff given as a
// hint.
bool CFindLocation::findStaff() {
    if (m_request.staffHint) {
        m_staff = m_request.staffHint;
    } else {
        std::vector<CStaff*> staves;
        for (CStaff* s : m_system->GetStaves()) {
            if (s->IsHiddenInSystem()) continue;
            if (s->IsConductorStaff() && !m_request.includeConductor) continue;
            staves.push_back(s);
        }
        COndrelDC* dc = m_request.dc;
        m_staff = Nearest(staves, m_request.y, [dc](CStaff* s) {
            CRect r = s->GetAbsoluteBounds(dc);
            return std::pair(r.top, r.bottom);
        });
    }
    if (!m_staff) return false;
    m_track = m_staff->GetTrack();
    return true;
}

// Pulls the result toward the hinted track when the point lies outside the staff found by y. A
// neighbouring system is tried first, then the hinted track's staff in the same system. A staff
// hint switches this off.
void CFindLocation::preferTrack() {
    CTrack* hint = m_request.trackHint;
    if (!hint || m_request.staffHint || m_track == hint) return;
    CStaff* hinted = m_system->FindStaffOfTrack(hint);
    LONG y = m_request.y;
    // If this system has no staff for the track, the distance is made huge so that a neighbouring
    // system's staff can win.
    LONG hintedDistance = hinted ? std::abs(hinted->GetAbsoluteTop() - y) : std::numeric_limits<LONG>::max() / 4;
    CPage* page = m_system->GetPage();
    for (CSystem* other : {page ? page->GetPreviousSystem(m_system, false) : nullptr,
                           page ? page->GetNextSystemAcross(m_system, false) : nullptr}) {
        CStaff* staff = other ? other->FindStaffOfTrack(hint) : nullptr;
        if (!staff || staff->IsHiddenInSystem()) continue;
        // The neighbour must be more than three times closer: against a hinted staff 300 away it
        // has to be under 100. The product is formed in 64 bits so that it cannot overflow.
        if (std::int64_t(std::abs(staff->GetAbsoluteTop() - y)) * 3 < hintedDistance) {
            m_system = other;
            m_staff = staff;
            m_track = hint;
            return;
        }
    }
    if (!hinted || hinted->IsHiddenInSystem()) return;
    // Both are steps down from a staff's top line, a from the hinted staff's and b from the found
    // staff's; steps 0 to 8 span five lines.
    LONG a = CStaff::YToStaffStep(y - hinted->GetAbsoluteTop());
    LONG b = CStaff::YToStaffStep(y - m_staff->GetAbsoluteTop());
    LONG d;
    if (hinted->GetTopLine() < m_staff->GetTopLine()) {
        // On or below the top line of the found staff, the point stays there, as the hinted staff
        // is above.
        if (b >= 0) return;
        // How many steps farther the point is from the hinted staff's bottom line than from the
        // found staff's top line: a = 30 and b = -4 give 18, which is within the limit of 20,
        // while a = 34 gives 22 and is not.
        d = b + a - 8;
    } else {
        if (b < 9) return;
        // The mirrored case, with the hinted staff below: b = 12 and a = -20 give 16, so the
        // hinted staff is taken.
        d = 8 - b - a;
    }
    if (d <= 20) {
        m_staff = hinted;
        m_track = hint;
    }
}

// Folded measures are left out, so a point can't land in one.
void CFindLocation::findVerticalMeasure() {
    std::vector<CVerticalMeasure*> measures;
    for (LONG i = 0; i < m_system->GetMeasureCount(); ++i)
        if (CVerticalMeasure* vm = m_system->GetVerticalMeasureAt(i); vm && !vm->IsFolded()) measures.push_back(vm);
    m_verticalMeasure = Nearest(measures, m_request.x, [](CVerticalMeasure* vm) {
        return std::pair(vm->GetAbsoluteLeft(), vm->GetAbsoluteRight());
    });
    if (!m_verticalMeasure) KE_INTERNAL_ERROR();
    m_measureNumber = m_verticalMeasure->GetMeasureIndex();
    m_staffMeasure = m_staff->GetMeasure(m_measureNumber);
    if (!m_staffMeasure) KE_INTERNAL_ERROR();
}

// Keeps the list sorted and free of duplicates. At an equal position a hit inside a voice group
// replaces one without a group; otherwise the one already there stays.
void CFindLocation::addHit(const CLocationHit& hit) {
    auto it = std::find_if(m_hits.begin(), m_hits.end(),
                           [&](const CLocationHit& h) { return h.position >= hit.position; });
    if (it != m_hits.end() && it->position == hit.position) {
        if (hit.group > 0 && it->group == 0) *it = hit;
        return;
    }
    m_hits.insert(it, hit);
}

void CFindLocation::CollectHits() {
    m_hits.clear();
    CTrackMeasure* tm = m_staffMeasure->GetTrackMeasureCached();
    LONG length = MeasureTicks(m_verticalMeasure);
    auto hitAt = [&](const CSlice& slice) {
        CLocationHit hit;
        hit.position = slice.ToTicks();
        // Outside a zone, the hit's range runs to the end of the measure.
        hit.end = length;
        if (CTrackMeasureZone* zone = tm ? tm->FindZoneAt(m_request.voiceSelector, slice) : nullptr) {
            hit.group = zone->GetVoiceGroup();
            hit.start = zone->GetStart().ToTicks();
            hit.end = zone->GetEndSlice().ToTicks();
        }
        return hit;
    };
    CScoreServices* services = CScoreServices::Get();
    for (CVerticalSlice* s : m_verticalMeasure->GetSlices()) {
        if (!s->IsRealPosition()) continue;
        if (m_request.mode == kFindNearestNote) {
            CCell* cell = s->FindChordCell(m_track);
            if (!cell) continue;
            COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
            if (services) services->GetVoiceChords(cell, single, upper, lower, false);
            bool any = single || upper || lower;
            // A chord cell for which no voice chord is reported passes with any selector.
            bool content = m_request.voiceSelector == 3 || !any || (m_request.voiceSelector == 0 && single) ||
                           (m_request.voiceSelector == 1 && upper) || (m_request.voiceSelector == 2 && lower);
            if (!content) continue;
        }
        // Appended without a search, so the columns must come in time order; addHit and
        // chooseSlice rely on that.
        m_hits.push_back(hitAt(s->GetPosition()));
    }
    if (m_request.mode == kFindNearestGrid || m_request.mode == kFindLater) {
        // The staff measure's own candidates: its grid steps and the starts of its zones.
        CScoreQuery query;
        query.request = CScoreRequest::NoteSnapUnit;
        if (m_score) m_score->CallQuery(m_staffMeasure, query);
        LONG grid = query.value;
        // A grid of zero or less adds no steps, which also keeps the loop below from running
        // forever. With a length of 1000 and a grid of 300 the steps are 0, 300, 600 and 900.
        if (grid <= 0) grid = 0;
        if (grid > 0)
            for (LONG t = 0; t < length; t += grid) addHit(hitAt(CSlice::FromTicks(t)));
        if (tm)
            for (CTrackMeasureZone* z = tm->GetFirstZone(); z; z = z->GetNext()) addHit(hitAt(z->GetStart()));
    }
}

// Gives an absolute x, comparable with the x of the request.
LONG CFindLocation::xOfPosition(LONG ticks) const {
    return m_verticalMeasure->GetAbsoluteLeft() + m_verticalMeasure->GetXOfPosition(CSlice::FromTicks(ticks));
}

bool CFindLocation::chooseSlice() {
    if (m_hits.empty()) return false;
    const LONG x = m_request.x;
    const CLocationHit* earlier = nullptr;
    const CLocationHit* later = nullptr;
    for (const CLocationHit& h : m_hits) {
        if (xOfPosition(h.position) <= x)
            earlier = &h;
        else if (!later)
            later = &h;
    }
    // Past the last candidate, that one serves as the later one too, so later is never null from
    // here on.
    if (!later) later = &m_hits.back();
    LONG toEarlier = earlier ? x - xOfPosition(earlier->position) : std::numeric_limits<LONG>::max();
    LONG toLater = std::abs(xOfPosition(later->position) - x);
    // At equal distances the later candidate wins.
    const CLocationHit* nearer = !earlier || toLater <= toEarlier ? later : earlier;

    LONG ticks;
    switch (m_request.mode) {
    case kFindEarlier:
        // Left of all candidates, the first one is used.
        ticks = (earlier ? earlier : later)->position;
        break;
    case kFindLater:
        ticks = later->position;
        break;
    case kFindBetween:
    case kFindBetween2: {
        // Time is interpolated by x: between position 0 at x = 100 and position 480 at x = 200, a
        // point at x = 125 gives 120. The test for x strictly between the two keeps the divisor
        // above zero.
        LONG xe = earlier ? xOfPosition(earlier->position) : 0;
        LONG xl = xOfPosition(later->position);
        if (earlier && toEarlier == 0)
            ticks = earlier->position;
        else if (toLater == 0)
            ticks = later->position;
        else if (earlier && xe < x && x < xl)
            ticks = earlier->position +
                    static_cast<LONG>(std::int64_t(later->position - earlier->position) * (x - xe) / (xl - xe));
        else
            ticks = nearer->position;
        break;
    }
    default:
        ticks = nearer->position;
        break;
    }
    m_slice = CSlice::FromTicks(ticks);
    // Between the candidates the time may fall where no column stands: the
    // column nearest the point serves.
    m_verticalSlice = nullptr;
    if (m_request.mode == kFindBetween || m_request.mode == kFindBetween2)
        m_verticalSlice = m_staffMeasure->FindSliceNearX(x - m_verticalMeasure->GetAbsoluteLeft(),
                                                         m_request.mode == kFindBetween2);
    // Looks for an existing column first; one is created only if this fails.
    if (!m_verticalSlice) m_verticalSlice = m_verticalMeasure->GetVerticalSlice(m_slice, false);
    // A grid step between the columns gets a column of its own.
    if (!m_verticalSlice) m_verticalSlice = m_verticalMeasure->GetVerticalSlice(m_slice, true);
    m_xInSlice = x - (m_verticalMeasure->GetAbsoluteLeft() + m_verticalSlice->GetX());

    // The zone comes from the last candidate at or before the chosen time, so an interpolated time
    // takes the zone data of the candidate preceding it.
    const CLocationHit* zone = &m_hits.front();
    for (const CLocationHit& h : m_hits) {
        if (h.position > ticks) break;
        zone = &h;
    }
    m_zoneGroup = zone->group;
    m_zoneStart = zone->start;
    m_zoneEnd = zone->end;
    return true;
}

bool CFindLocation::FindVoiceAndPitch() {
    CScoreServices* services = CScoreServices::Get();
    if (m_request.wantNoteHead && services && services->NoteHeadClass()) {
        // Without a root of its own, the search for a note head is confined to the chosen staff
        // measure.
        COndrel* root = m_request.noteHeadRoot ? m_request.noteHeadRoot : m_staffMeasure;
        m_noteHead = root->FindObjectAtAbsPoint(m_request.dc, m_request.x, m_request.y, nullptr,
                                                services->NoteHeadClass(), 1);
        if (m_noteHead) {
            m_pitch = services->GetPitch(m_noteHead);
            if (COndrel* chord = services->GetChordOfNoteHead(m_noteHead)) m_voice = services->GetVoice(chord);
        }
    }
    if (!m_noteHead) {
        // Voice 3, meaning any, remains if the column has no chord of this track.
        m_voice = 3;
        if (CCell* cell = m_verticalSlice ? m_verticalSlice->FindChordCell(m_track) : nullptr; cell && services) {
            COndrel *single = nullptr, *upper = nullptr, *lower = nullptr;
            services->GetVoiceChords(cell, single, upper, lower, true);
            if (single) {
                m_voice = services->GetVoice(single);
            } else if (upper && lower) {
                CRect u = upper->GetAbsoluteBounds(m_request.dc), l = lower->GetAbsoluteBounds(m_request.dc);
                // Between two chords the smaller gap decides: with the upper one ending at 100 and
                // the lower one starting at 140, y = 115 gives the upper voice, and the midpoint
                // 120 gives the lower.
                m_voice = m_request.y - u.bottom < l.top - m_request.y ? services->GetVoice(upper)
                                                                       : services->GetVoice(lower);
            } else if (upper || lower) {
                m_voice = services->GetVoice(upper ? upper : lower);
            }
        }
    }
    // The conductor's staff gets a fixed pitch and step, even over those of a note head found
    // above.
    if (m_staff->IsConductorStaff()) {
        m_pitch = 64;
        m_staffStep = 0;
    } else if (!m_noteHead) {
        m_pitch = m_staffMeasure->GetPitchAtPosition(m_slice, m_staffStep, false);
    }
    // Voice and pitch are filled in even when a missing note head makes the result false.
    return !m_request.wantNoteHead || m_noteHead;
}

}  // namespace KE
