/*
 * Gives slurs, pedals, shapes and other spanning objects their position, storage, search and
 * editing. The start is a slice within the owning measure and the extent is a length in ticks, so
 * the end location is worked out through the conductor each time it is asked for. Moving the start
 * therefore moves the end unless the length is corrected. Editing methods call RecordChange before
 * they alter a field, which records the old state and marks the old range; those that change the
 * extent or end track mostly mark the new range afterwards.
 */
#include "scrivel/engrave/EngraveSpanningObject.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LookBackIndex.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_DYNAMIC(CEngraveSpanningObject, CEngrave)

CEngraveSpanningObject::CEngraveSpanningObject(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start,
                                               int startY)
    : CTrackMeasureSpanningObject(undo), m_start(start), m_nStartY(startY) {
    // An object made without a measure stays unattached until CopyCommonFields places it.
    if (!measure) return;
    m_pEndTrack = measure->GetTrack();
    measure->AddEngraveObject(undo, this);
    const CLocation here(measure->GetIndex(), start);
    // The first length runs to the end of the measure: a start at tick 960 with the next measure
    // at 3840 gives 2880.
    if (CConductor* conductor = GetConductor())
        m_nLength = std::max<LONG>(
            0, conductor->GetMeasureStartTick(measure->GetIndex() + 1) - conductor->GetTickOfLocation(here));
    measure->MarkDirty();
}

// True when the length does not survive a cut to 16 bits: 32767 does, 40000 does not.
bool CEngraveSpanningObject::NeedsWideValues() const { return m_nLength != std::int16_t(m_nLength); }

void CEngraveSpanningObject::SerializeWideValues(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << std::int32_t(m_nLength);
        return;
    }
    const std::int32_t length = ar.ReadLong();
    // Far beyond any song; what lies further would overflow the tick arithmetic.
    constexpr std::int32_t kFarthest = 1 << 30;
    // The ordinary record must have been read before this one, because its clamped length is the
    // check: a wide 40000 is accepted only if Serialize read 32767.
    if (length < -kFarthest || length > kFarthest || std::clamp<LONG>(length, INT16_MIN, INT16_MAX) != m_nLength)
        RaiseDamagedSongData(&ar, "a wide spanning-object length that does not match the object");
    m_nLength = length;
}

void CEngraveSpanningObject::Serialize(CArchive& ar) {
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        StoreSlice(ar, m_start);
        // Clamped and not cut, so that a long length stays long and SerializeWideValues can match
        // it; 40000 is written as 32767.
        ar << std::int16_t(std::clamp<LONG>(m_nLength, INT16_MIN, INT16_MAX));
        ar.WriteObject(m_pEndTrack);
        ar << std::int16_t(m_nStartY) << std::int16_t(m_nEndY) << std::int16_t(m_nStartX) << std::int16_t(m_nEndX);
        return;
    }
    // Inside a song every object hangs on the measure that lists it.
    if ((GetOwner() || GetSongOfArchive(ar)) && !DYNAMIC_DOWNCAST(CTrackMeasure, GetOwner()))
        RaiseDamagedSongData(&ar, "a spanning object outside a measure");
    LoadSlice(ar, m_start);
    CheckStoredSlice(&ar, m_start, "a spanning object");
    if (GetStoredFileVersion(ar) >= 519) {
        m_nLength = ar.ReadShort();
    } else {
        // The end location becomes a length once the conductor is there.
        const CLocation end = ReadOldStoredLocation(ar, "a spanning object's end");
        // The end is captured by value because this runs after Serialize has returned. Owner and
        // conductor are tested at that time, and an end before the start gives length 0.
        DeferLoadFixUp(ar, ELoadFixUp::spanningEnds, [this, end] {
            if (GetOwner() && GetConductor()) m_nLength = std::max<LONG>(0, GetTicksFromStart(end, nullptr));
        });
    }
    CObject* endTrack = ReadAnyObject(ar);
    m_pEndTrack = dynamic_cast<CTrack*>(endTrack);
    // No end track is valid and means the object's own track; an object of another class is
    // damage.
    if (endTrack && !m_pEndTrack) RaiseDamagedSongData(&ar, "a spanning object ending on no track");
    m_nStartY = ar.ReadShort();
    m_nEndY = ar.ReadShort();
    m_nStartX = ar.ReadShort();
    m_nEndX = ar.ReadShort();
}

CEngraveSpanningObject* CEngraveSpanningObject::FindCovering(CTrack* track, const CRuntimeClass* cls, int measure) {
    auto firstOf = [&](CTrackMeasure* m) -> CEngraveSpanningObject* {
        return dynamic_cast<CEngraveSpanningObject*>(m->FindSpanningObjectOfClass(cls));
    };
    CTrackMeasure* here = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    if (!here) return nullptr;
    // An object of exactly this class at the very start of the measure takes precedence over one
    // reaching in from earlier.
    for (CTrackMeasureSpanningObject* o = here->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (o->GetRuntimeClass() == cls && o->GetStartSlice() == CSlice(0, kSliceDenominator))
            return static_cast<CEngraveSpanningObject*>(o);
    // The nearest earlier measure with such an object decides alone. For measure 8, an object in 5
    // that ends in 7 gives null, even if one in 3 reaches 9. A missing measure also ends the walk.
    for (int j = measure - 1; j >= 0; --j) {
        CTrackMeasure* earlier = track->GetMeasure(j, nullptr, CreateMissing::No);
        if (!earlier) return nullptr;
        if (CEngraveSpanningObject* found = firstOf(earlier))
            return found->GetEndLocationValue().m_measure >= measure ? found : nullptr;
    }
    return nullptr;
}

// The links come in the measure's list order and still belong to the measure.
std::vector<CEngraveSpanningLink*> CEngraveSpanningObject::LinksStartingIn(CTrack* track, int measure) {
    std::vector<CEngraveSpanningLink*> links;
    // A measure of nothing kept as its state holds none.
    CTrackMeasure* here = track ? track->GetHeldMeasure(measure) : nullptr;
    if (!here) return links;
    for (CTrackMeasureSpanningObject* o = here->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (auto* link = dynamic_cast<CEngraveSpanningLink*>(o)) links.push_back(link);
    return links;
}

namespace {

// The first object of the kind in the track measure; measures without a
// track measure (or kept as their state) hold nothing.
CTrackMeasureSpanningObject* FirstOfKind(CTrack* track, LONG measure, ESpanKind kind) {
    CTrackMeasure* here = track->GetHeldMeasure(int(measure));
    if (!here) return nullptr;
    for (CTrackMeasureSpanningObject* o = here->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (auto* link = dynamic_cast<CEngraveSpanningLink*>(o); link && link->GetSpanKind() == kind) return o;
    return nullptr;
}

}  // namespace

CEngraveSpanningLink* CEngraveSpanningObject::LinkReachingInto(CTrack* track, int measure, ESpanKind kind) {
    if (!track) return nullptr;
    // A layout run asks at every system; its index keeps the walk short.
    const LONG nearest = CLookBackIndex::NearestBefore(track, int(kind), measure,
                                                       [&](LONG j) { return FirstOfKind(track, j, kind) != nullptr; });
    if (nearest < 0) return nullptr;
    // The search asks only for links of a kind, so this cast requires that every such link in a
    // measure is a CEngraveSpanningObject.
    auto* found = static_cast<CEngraveSpanningObject*>(FirstOfKind(track, nearest, kind));
    // An end anywhere in the measure counts as reaching into it, even at its first tick.
    if (!found || found->GetEndLocationValue().m_measure < measure) return nullptr;
    return dynamic_cast<CEngraveSpanningLink*>(found);
}

// ---- kinds ----

LONG CEngraveSpanningObject::ChangeLength(CUndoManager* undo, LONG ticks, LONG measureIndex) {
    // The end measure is taken before any change and returned in every case, so the object is not
    // used again after Delete.
    const LONG endMeasure = GetEndLocationValue().m_measure;
    if (endMeasure < measureIndex) return endMeasure;
    if (m_nLength + ticks <= 0) {
        Delete(undo, 1);
        return endMeasure;
    }
    RecordChange(undo);
    m_nLength += ticks;
    // RecordChange has marked the range of the old length; this marks that of the new one.
    MarkRangeDirty();
    return endMeasure;
}

bool CEngraveSpanningObject::Normalize(CUndoManager* undo) {
    const CLocation start = GetStartLocationValue();
    const CLocation end = GetEndLocationValue();
    // With both ends at one location, the x offsets decide which comes first.
    if (start < end || (start == end && m_nEndX >= m_nStartX)) return false;
    Touch(undo);
    // With the start at 960 and the end at 480, the first call moves the start to 480 with length
    // 0, and the second sets the end to 960 with length 480. Both locations were copied
    // beforehand, as the first call changes what they derive from.
    SetStartLocation(undo, GetTrack(), end);
    SetEndLocation(undo, start);
    SwapXOffsets();
    return true;
}

// There is no general copy; a kind that can be copied must override this.
CEngraveSpanningObject* CEngraveSpanningObject::CopyToTrack(CUndoManager*, CTrack*, LONG) { KE_INTERNAL_ERROR(); }

void CEngraveSpanningObject::CopyCommonFields(CUndoManager* undo, const CEngraveSpanningObject& source, CTrack* track,
                                              LONG shift) {
    CConductor* conductor = track->GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    // Source start 1920 with a shift of 960 is placed at tick 2880 of the target's conductor, so
    // measure and slice may differ from the source's.
    const CLocation at = conductor->GetLocationOfTick(source.GetStartTick() + shift);
    CTrackMeasure* measure = track->GetMeasure(int(at.m_measure), undo, CreateMissing::Yes);
    if (!measure) KE_INTERNAL_ERROR();
    m_start = at.m_slice;
    m_nLength = source.m_nLength;
    m_nStartY = source.m_nStartY;
    m_nEndY = source.m_nEndY;
    m_nStartX = source.m_nStartX;
    m_nEndX = source.m_nEndX;
    // The copy ends on the target track, even if the source ended on another one.
    m_pEndTrack = track;
    // Attached only after its fields are set, so the measure receives a finished object.
    measure->AddEngraveObject(undo, this);
    measure->MarkDirty();
}

// ---- fields ----

CTrackMeasure* CEngraveSpanningObject::GetOwnerTrackMeasure() const {
    auto* measure = dynamic_cast<CTrackMeasure*>(GetOwner());
    // Having no owning measure is an error here, so code that may meet an unattached object tests
    // GetOwner first.
    if (!measure) KE_INTERNAL_ERROR();
    return measure;
}

CLocation CEngraveSpanningObject::GetStartLocationValue() const {
    return CLocation(GetOwnerTrackMeasure()->GetIndex(), m_start);
}

LONG CEngraveSpanningObject::GetStartTick() const {
    CConductor* conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    return conductor->GetTickOfLocation(GetStartLocationValue());
}

CLocation CEngraveSpanningObject::GetEndLocationValue() const {
    CConductor* conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    // A start at tick 960 with length 2880 ends at the location of tick 3840.
    return conductor->GetLocationOfTick(GetStartTick() + m_nLength);
}

LONG CEngraveSpanningObject::GetTicksFromStart(const CLocation& location, const CConductor* conductor) const {
    if (!conductor) conductor = GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    // The result is negative for a location before the start; callers clamp it where that is not
    // allowed.
    return conductor->GetTickOfLocation(location) - conductor->GetTickOfLocation(GetStartLocationValue());
}

void CEngraveSpanningObject::SetStartY(CUndoManager* undo, int y) {
    RecordChange(undo);
    m_nStartY = y;
}

void CEngraveSpanningObject::SetEndY(CUndoManager* undo, int y) {
    RecordChange(undo);
    m_nEndY = y;
}

void CEngraveSpanningObject::SetStartXOffset(CUndoManager* undo, int x) {
    RecordChange(undo);
    m_nStartX = x;
}

void CEngraveSpanningObject::SetEndXOffset(CUndoManager* undo, int x) {
    RecordChange(undo);
    m_nEndX = x;
}

void CEngraveSpanningObject::RecordChange(CUndoManager* undo) {
    // An object not placed yet (a copy being made) has no measure to mark.
    if (!GetOwner()) {
        PrepareModify(undo);
        return;
    }
    // Both steps come before the caller's assignment, while the old values are still in place.
    Touch(undo);
    MarkRangeDirty();
}

void CEngraveSpanningObject::SetEndTrack(CUndoManager* undo, CTrack* track) {
    // Marked before and after, because the old and the new end track may take in different staves.
    MarkRangeDirty();
    RecordChange(undo);
    m_pEndTrack = track;
    MarkRangeDirty();
}

void CEngraveSpanningObject::SetStartLocation(CUndoManager* undo, CTrack* track, const CLocation& location) {
    RecordChange(undo);
    // The end is saved first, since it would move along with the start.
    const CLocation end = GetEndLocationValue();
    CTrackMeasure* owner = GetOwnerTrackMeasure();
    if (!track) track = GetTrack();
    if (location.m_measure != owner->GetIndex() || track != GetTrack()) {
        CTrackMeasure* target = track->GetMeasure(int(location.m_measure), undo, CreateMissing::Yes);
        if (!target) KE_INTERNAL_ERROR();
        // The object must be listed by the measure its start lies in, because the owner supplies
        // the measure index for every location.
        owner->RemoveEngraveObject(undo, this);
        target->AddEngraveObject(undo, this);
    }
    m_start = location.m_slice;
    // The length may become negative: moving the start from 960 to 2400 with the end at 1920 gives
    // -480, which Normalize can turn round.
    m_nLength = GetTicksFromStart(end, nullptr);
    ExtendSongEnd();
    MarkRangeDirty();
}

void CEngraveSpanningObject::SetEndLocation(CUndoManager* undo, const CLocation& location) {
    RecordChange(undo);
    // Unlike a moved start, an end set before the start gives length 0.
    m_nLength = std::max<LONG>(0, GetTicksFromStart(location, nullptr));
    MarkRangeDirty();
    ExtendSongEnd();
}

void CEngraveSpanningObject::ExtendSongEnd() {
    CTrack* track = GetTrack();
    CSong* song = track ? track->GetSong() : nullptr;
    if (!song || !GetConductor()) return;
    song->RaiseLastUsedMeasure(int(GetEndLocationValue().m_measure));
}

void CEngraveSpanningObject::MarkRangeDirty() {
    CTrack* own = GetTrack();
    if (!own) return;
    const int first = GetOwnerTrackMeasure()->GetIndex();
    // Without a conductor the end is unknown, so only the first measure is marked.
    const int last = GetConductor() ? int(GetEndLocationValue().m_measure) : first;
    CTrack* endTrack = GetEndTrack();
    CSong* song = own->GetSong();
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    CStaffDescriptionList* staves = part ? part->GetStaves() : nullptr;
    bool started = false;
    for (POSITION pos = staves ? staves->GetHeadPosition() : nullptr; pos;) {
        CTrack* track = staves->GetNext(pos)->GetTrack();
        if (!track || track->IsConductor()) continue;
        // Marking begins at the object's own staff and runs down to the end track: with staves A,
        // B, C, D, a span from B to C marks B and C. An end track above the own one is not met
        // again, so marking runs to the last staff.
        started = started || track == own;
        if (!started) continue;
        track->MarkMeasuresTrackDirty(first, last);
        if (track == endTrack) return;
    }
    // Reached without a start when the current arrangement does not show the own track; then that
    // track alone is marked.
    if (!started) own->MarkMeasuresTrackDirty(first, last);
}

// ---- CEngrave ----

void CEngraveSpanningObject::SetLinkedOndrel(COndrel* drawn) {
    const char* name = DrawnClassName();
    // A kind without a drawn class name cannot be linked to a drawn object.
    if (!name) KE_INTERNAL_ERROR();
    CheckDrawnTwinClass(drawn, name);
    m_pLinked = drawn;
}

void CEngraveSpanningObject::ScaleSlice(CUndoManager* undo, int d, int n) {
    // A slice that is not normal keeps its value. The length is not scaled here.
    if (!m_start.IsNormal()) return;
    PrepareModify(undo);
    m_start = ScaleSlicePosition(m_start, d, n);
}

// ---- CTrackMeasureSpanningObject ----

bool CEngraveSpanningObject::GetEndLocation(CLocation& end) const {
    // Tested first because GetEndLocationValue treats a missing owner or conductor as an internal
    // error.
    if (!GetOwner() || !GetConductor()) return false;
    end = GetEndLocationValue();
    return true;
}

void CEngraveSpanningObject::StretchBy(CUndoManager* undo, LONG ticks) {
    // A length of 480 changed by -480 deletes the object, while -240 leaves 240.
    if (m_nLength + ticks <= 0) {
        Delete(undo, 1);
        return;
    }
    RecordChange(undo);
    m_nLength += ticks;
}

void CEngraveSpanningObject::AdjustToEdit(CUndoManager* undo, const CLocation& start, const CLocation& end,
                                          LONG shift) {
    CConductor* conductor = GetConductor();
    if (!conductor || !GetOwner()) return;
    const LONG a = conductor->GetTickOfLocation(start);
    // An end before the start counts as an empty range, which is how a pure insertion appears.
    const LONG b = std::max(a, conductor->GetTickOfLocation(end));
    const LONG s = GetStartTick();
    const LONG e = s + m_nLength;
    // An object that ends before the edit, or just touches its start from the left, is unaffected.
    if (e < a || (e == a && s < a)) return;
    // An object wholly inside a non-empty range goes with it; one starting exactly at the range's
    // end does not.
    if (a < b && s >= a && s < b && e <= b) {
        Delete(undo, 1);
        return;
    }
    // Ticks at or after the edit's end move by the shift; those inside the
    // range collapse onto its (moved) end, or onto its start for an end.
    const LONG newStart = s >= b ? s + shift : s > a ? b + shift : s;
    // Removing ticks 1000 to 2000 with shift -1000 turns 500-1500 into 500-1000, and 1500-3000
    // into 1000-2000. Inserting 500 at 1000 turns 500-1500 into 500-2000.
    const LONG newEnd = e >= b ? e + shift : a;
    if (newStart == s && newEnd == e) return;
    // An object squeezed to nothing is deleted, but one that had no length before may keep none.
    if (newEnd < newStart || (newEnd == newStart && e > s)) {
        Delete(undo, 1);
        return;
    }
    // SetStartLocation keeps the old end by changing the length, so the final length must be
    // assigned after it.
    if (newStart != s) SetStartLocation(undo, GetTrack(), conductor->GetLocationOfTick(newStart));
    RecordChange(undo);
    m_nLength = newEnd - newStart;
    MarkRangeDirty();
}

// A null end track means that the object ends on its own track.
CTrack* CEngraveSpanningObject::GetEndTrack() const { return m_pEndTrack ? m_pEndTrack : GetTrack(); }

bool CEngraveSpanningObject::GetSliceLocation(CLocation& location) const {
    if (!dynamic_cast<CTrackMeasure*>(GetOwner())) return false;
    location = GetStartLocationValue();
    return true;
}

void CEngraveSpanningObject::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveSpanningObjectUndoSnapshot&>(*snapshot));
}

}  // namespace KE
