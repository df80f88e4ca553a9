/*
 * Finds or creates the song track behind each staff of an imported part. A main staff is looked up
 * by part track and staff number, and its overflow is reached through the link between the two
 * records. Records are appended as they are made, so the table's own order says nothing about
 * staff order. ApplyToMeasure then carries a record's clef and key over to the song.
 */
#include "scrivel/musicxml/MusicXmlStaffMap.h"

#include <string>

#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

MusicXmlStaffMap::Staff& MusicXmlStaffMap::AddPart(CTrack* partTrack) {
    auto staff = std::make_unique<Staff>();
    staff->partTrack = partTrack;
    staff->staffTrack = partTrack;
    m_staves.push_back(std::move(staff));
    return *m_staves.back();
}

MusicXmlStaffMap::Staff* MusicXmlStaffMap::GetStaff(CTrack* partTrack, LONG staffNumber) {
    if (staffNumber < 1 || staffNumber > kMaxStavesPerPart) return nullptr;
    CTrack* before = nullptr;
    for (const auto& s : m_staves) {
        // An overflow record is a copy with the same part and number as its main staff, so without
        // this test it could be returned in its place.
        if (s->partTrack != partTrack || s->overflowOf) continue;
        if (s->staffNumber == staffNumber) return s.get();
        if (s->staffNumber == staffNumber - 1) before = s->staffTrack;
    }
    // Staves in between come first, so that the tracks stand in staff order.
    if (!before && staffNumber > 1) {
        // With only staff 1 present, a request for staff 3 first makes staff 2 here, then places
        // track 3 after track 2. The recursion ends at staff 1, which never gets here.
        Staff* previous = GetStaff(partTrack, staffNumber - 1);
        before = previous ? previous->staffTrack : nullptr;
    }
    CTrack* track = m_song.GetConductor()->CreateTrack(nullptr, true, Placement::After, before ? before : partTrack);
    const std::string base = partTrack->GetName().empty() ? std::string("Staff") : partTrack->GetName();
    track->SetName(nullptr, (base + " #" + std::to_string(staffNumber)).c_str(), 0);
    auto staff = std::make_unique<Staff>();
    staff->partTrack = partTrack;
    staff->staffNumber = staffNumber;
    staff->staffTrack = track;
    m_staves.push_back(std::move(staff));
    return m_staves.back().get();
}

std::vector<MusicXmlStaffMap::Staff*> MusicXmlStaffMap::StavesOf(CTrack* partTrack) {
    std::vector<Staff*> out;
    // Goes through the numbers rather than the table, because staves may have been made in another
    // order.
    for (LONG n = 1; n <= kMaxStavesPerPart; ++n)
        for (const auto& s : m_staves)
            if (s->partTrack == partTrack && s->staffNumber == n && !s->overflowOf) {
                out.push_back(s.get());
                if (s->overflow) out.push_back(s->overflow);
            }
    return out;
}

MusicXmlStaffMap::Staff& MusicXmlStaffMap::GetOverflow(Staff& staff) {
    if (staff.overflow) return *staff.overflow;
    CTrack* track = m_song.GetConductor()->CreateTrack(nullptr, true, Placement::After, staff.staffTrack);
    const std::string base = staff.staffTrack->GetName().empty() ? std::string("Staff") : staff.staffTrack->GetName();
    track->SetName(nullptr, (base + " (more voices)").c_str(), 0);
    // The same sound as the staff's own notes.
    track->SetMidiChannel(nullptr, staff.staffTrack->GetMidiChannel());
    if (staff.staffTrack->IsDrumTrack()) track->InitDrumFlag(nullptr);
    // The copy takes over part, number, clef, key and transposition; the fields that belong to one
    // track or one link are reset below.
    auto overflow = std::make_unique<Staff>(staff);
    overflow->staffTrack = track;
    overflow->cursor = -1;
    overflow->trackTransposed = false;
    overflow->overflow = nullptr;
    overflow->overflowOf = &staff;
    if (staff.trackTransposed) {
        track->SetTransposition(nullptr, staff.transposeSemitones);
        overflow->trackTransposed = true;
    }
    // Must come before the move, which leaves the local pointer null.
    staff.overflow = overflow.get();
    m_staves.push_back(std::move(overflow));
    return *staff.overflow;
}

void MusicXmlStaffMap::ApplyToMeasure(Staff& staff, LONG measureIndex) {
    CTrackMeasure* measure = staff.staffTrack->GetMeasure(int(measureIndex), nullptr, CreateMissing::Yes);
    if (!measure) return;
    measure->SetClef(nullptr, int(staff.clef));
    // A count of zero overrides whatever keyKind holds.
    const LONG kind = staff.keyCount == 0 ? kKeyNoAccidentals : staff.keyKind;
    measure->SetKeySignature(nullptr, int(staff.keyCount), int(kind), true);
}

}  // namespace KE
