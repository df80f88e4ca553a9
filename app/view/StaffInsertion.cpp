/*
 * Proposes where new measures go, builds a two-staff keyboard part and finds or makes a part with
 * no staff hidden. The keyboard part takes two calls: CreateKeyboardTrack makes the upper track,
 * then CompleteKeyboardStaves renames it, adds the lower track and groups the two. Nothing is kept
 * here between the calls, so the upper track itself carries the names, device, sound and channel
 * from the first to the second. Changes to the song go through the caller's undo manager.
 */
#include "app/view/StaffInsertion.h"

#include <string>
#include <vector>

#include "scrivel/foundation/Clef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

// A region from measure 2 to the start of measure 5 gives position 2 and count 3; if it ends
// inside measure 5 the count is 4.
CStaffInsertion::SMeasureProposal CStaffInsertion::ProposeMeasures(bool hasRegion, const KE::CLocation& start,
                                                                   const KE::CLocation& end, int measureCount) {
    SMeasureProposal proposal;
    if (!hasRegion) {
        // One past the last measure index, so new measures are appended; the count stays 0.
        proposal.position = measureCount;
        return proposal;
    }
    proposal.position = int(start.m_measure);
    proposal.count = int(end.m_measure - start.m_measure);
    const bool endInside = end.m_slice.IsDefined() && end.m_slice.m_num > 0;
    if (endInside) ++proposal.count;
    // An empty region at a measure's start comes to 0, which would be read as the dialog's own
    // count.
    if (proposal.count < 1) proposal.count = 1;
    // A whole staff chosen (the region spans the song) names no measures:
    // as without a region, rather than the song's length again at its start.
    if (proposal.position == 0 && proposal.count >= measureCount)
        return ProposeMeasures(false, start, end, measureCount);
    return proposal;
}

KE::CTrack* CStaffInsertion::CreateKeyboardTrack(KE::CSong& song, KE::CUndoManager* undo, KE::CTrack* after) {
    KE::CConductor* conductor = song.GetConductor();
    if (!conductor) return nullptr;
    KE::CTrack* track = conductor->CreateTrack(undo, false, KE::Placement::After, after);
    if (!track) return nullptr;
    track->SetHideWhenEmpty(undo, false);
    track->SetName(undo, "Keyboard");
    track->SetShortName(undo, "Keys");
    // The device and bank of the staff it follows (a drum staff's too), but a
    // piano's program on a channel of its own.
    if (after) track->SetOutputDeviceName(undo, after->GetOutputDeviceName());
    track->SetInstrumentSound(undo, after ? after->GetBank() : 0, 0, false);
    track->SetMidiChannel(undo, kAutomaticChannel);
    track->SetVolume(undo, kKeyboardVolume);
    return track;
}

KE::CTrack* CStaffInsertion::CompleteKeyboardStaves(KE::CSong& song, KE::CUndoManager* undo, KE::CTrack* upper) {
    KE::CConductor* conductor = song.GetConductor();
    if (!conductor || !upper) return nullptr;
    // Both names are copied before the upper track gets its suffix; read later, they would turn
    // the lower one into "Keyboard RH LH".
    const std::string name = upper->GetName();
    const std::string shortName = upper->GetShortName();
    // A track without measures gives -1, and then no clef is set.
    const int last = upper->GetMeasureCount() - 1;
    upper->SetName(undo, (name + " RH").c_str());
    upper->SetShortName(undo, shortName + " RH");
    if (last >= 0) upper->SetClefForMeasures(undo, 0, last, KE::kClefTreble);

    KE::CTrack* lower = conductor->CreateTrack(undo, false, KE::Placement::After, upper);
    if (!lower) return nullptr;
    lower->SetHideWhenEmpty(undo, false);
    lower->CopyStaffSettings(undo, upper, false);
    // Device, bank, program and channel are read from the upper track as it stands now, so what
    // the set-up changed reaches both staves. The volume is the fixed one for both.
    lower->SetOutputDeviceName(undo, upper->GetOutputDeviceName());
    lower->SetInstrumentSound(undo, upper->GetBank(), upper->GetProgram(), false);
    lower->SetMidiChannel(undo, upper->GetMidiChannel());
    lower->SetVolume(undo, kKeyboardVolume);
    lower->SetName(undo, (name + " LH").c_str());
    lower->SetShortName(undo, shortName + " LH");
    const int lowerLast = lower->GetMeasureCount() - 1;
    if (lowerLast >= 0) lower->SetClefForMeasures(undo, 0, lowerLast, KE::kClefBass);

    // Without a part list the two tracks are still made and the lower one is returned.
    if (KE::CListStaffArrangement* parts = song.GetPartList()) {
        KE::CStaffArrangement* part = parts->CreatePartForTrack(undo, upper);
        if (part) {
            part->SetName(undo, name, true);
            part->AddStaffDescription(undo, lower, KE::Placement::After, nullptr);
        }
    }
    return lower;
}

// Null also comes back when the song has no part list. The given part itself is not changed;
// staves are unhidden on the copy alone.
KE::CStaffArrangement* CStaffInsertion::PartWithAllStavesShown(KE::CSong& song, KE::CUndoManager* undo,
                                                               KE::CStaffArrangement& part) {
    KE::CListStaffArrangement* parts = song.GetPartList();
    if (!parts) return nullptr;
    std::vector<KE::CTrack*> tracks;
    bool anyHidden = false;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* staff = part.GetFirstStaffDescription(pos, false); staff;
         staff = part.GetNextStaffDescription(pos, false)) {
        KE::CTrack* track = staff->GetTrack();
        if (staff->IsHidden()) anyHidden = true;
        // Hidden staves are collected too, since the part looked for must show them; the
        // conductor's staff is left out of the comparison.
        if (track && !track->IsConductor()) tracks.push_back(track);
    }
    if (!anyHidden) return nullptr;
    if (KE::CStaffArrangement* equal = parts->FindMatchingPart(tracks, &part, nullptr)) return equal;
    KE::CStaffArrangement* copy = KE::CStaffArrangement::CreateStaffArrangement(undo, parts, &part);
    copy->SetName(undo, part.GetName(), /*unique=*/true);
    pos = nullptr;
    for (KE::CStaffDescription* staff = copy->GetFirstStaffDescription(pos, false); staff;
         staff = copy->GetNextStaffDescription(pos, false))
        if (staff->IsHidden()) staff->SetHiddenState(undo, KE::kStaffShown);
    return copy;
}

}  // namespace CX
