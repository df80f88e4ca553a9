/*
 * Maintains the song's doubly linked list of parts and runs the work that spans several parts.
 * Structural edits go through LinkPart and UnlinkPart, which prepare the list, the part and the
 * touched neighbours before changing links, because each object restores only its own fields on
 * undo. Searches by track reduce to one test of which tracks a part shows, and the score building
 * and duplicate merging rest on it. Loops that may delete parts fetch the following part
 * beforehand and settle the song's current part afterwards.
 */
#include "scrivel/song/ListStaffArrangement.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Archive.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/PartNames.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

IMPLEMENT_SERIAL(CListStaffArrangement, CObject, VERSIONABLE_SCHEMA | 600)

const char* const kNewPartName = "<new part>";

CListStaffArrangement::CListStaffArrangement() : CUndoObj(nullptr) {}

CListStaffArrangement::CListStaffArrangement(CUndoManager* undo) : CUndoObj(undo) {}

CListStaffArrangement::~CListStaffArrangement() {
    if (!IsReleased()) CListStaffArrangement::OnDelete(nullptr);
}

void CListStaffArrangement::OnDelete(CUndoManager* undo) {
    if (!m_pHead) return;
    std::vector<CStaffArrangement*> parts;
    // The parts are gathered first, so the deletion loop does not need the next link of a part
    // that is already deleted.
    for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) parts.push_back(part);
    PrepareModify(undo);
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    for (CStaffArrangement* part : parts) part->DeleteUndoable(undo);
}

void CListStaffArrangement::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (m_nCount > 0xFFFF) ar.Fail(CArchiveException::badFormat, "too many parts to store");
        ar << WORD(m_nCount);
        ar.WriteObject(m_pHead);
        ar.WriteObject(m_pTail);
        for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) ar.WriteObject(part);
        return;
    }
    auto damaged = [&ar](const char* what) {
        ar.Fail(CArchiveException::badFormat, std::string("damaged song: ") + what);
    };
    // Loading appends to the list, so it has to start empty; otherwise old and new parts would
    // mix.
    if (m_pHead || m_nCount) damaged("a part list read twice");
    const size_t count = ar.ReadWord();
    // Each part takes at least a two-byte reference.
    if (count > ar.BytesLeft() / 2) damaged("more parts than the file holds");
    CStaffArrangement* head = ar.ReadObjectAs<CStaffArrangement>();
    CStaffArrangement* tail = ar.ReadObjectAs<CStaffArrangement>();
    std::vector<CStaffArrangement*> parts;
    std::unordered_set<const CStaffArrangement*> seen;
    parts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CStaffArrangement* part = ar.ReadObjectAs<CStaffArrangement>();
        if (!part) damaged("an empty place in the part list");
        if (!seen.insert(part).second) damaged("a part listed twice");
        // A part that already has a list or neighbours would have those links overwritten below,
        // which would break the other list.
        if (part->GetList() || part->GetNext() || part->GetPrev()) damaged("a part of another list");
        parts.push_back(part);
    }
    // The stored ends must agree with the parts read: both null for an empty list, otherwise the
    // first and last part. Linking starts only after this check, so damaged data leaves the list
    // empty.
    if (parts.empty() ? (head || tail) : (head != parts.front() || tail != parts.back()))
        damaged("the ends of the part list");
    // Linked in reading order; the last part's next link is null.
    for (CStaffArrangement* part : parts) {
        part->SetList(this);
        linkAtTail(part);
        ++m_nCount;
    }
}

// ---- linking ----

void CListStaffArrangement::LinkPart(CUndoManager* undo, CStaffArrangement* part, Placement placement) {
    // The list, the part and the old end part are all prepared before any link changes. Any
    // placement other than After puts the part at the head.
    PrepareModify(undo);
    part->PrepareModify(undo);
    if (placement == Placement::After) {
        if (m_pTail) m_pTail->PrepareModify(undo);
        linkAtTail(part);
    } else {
        if (m_pHead) m_pHead->PrepareModify(undo);
        part->SetNext(m_pHead);
        part->SetPrev(nullptr);
        if (m_pHead)
            m_pHead->SetPrev(part);
        else
            m_pTail = part;
        m_pHead = part;
    }
    ++m_nCount;
}

void CListStaffArrangement::linkAtTail(CStaffArrangement* part) {
    // The old tail is read here, before m_pTail moves to the new part. In an empty list the part
    // becomes head as well.
    part->SetPrev(m_pTail);
    part->SetNext(nullptr);
    if (m_pTail)
        m_pTail->SetNext(part);
    else
        m_pHead = part;
    m_pTail = part;
}

// Takes the part out without deleting it. The part must belong to this list: one without
// neighbours is taken for the only part, so both ends become null and the count still drops.
void CListStaffArrangement::UnlinkPart(CUndoManager* undo, CStaffArrangement* part) {
    PrepareModify(undo);
    part->PrepareModify(undo);
    CStaffArrangement* prev = part->GetPrev();
    CStaffArrangement* next = part->GetNext();
    if (prev) {
        prev->PrepareModify(undo);
        prev->SetNext(next);
    } else {
        m_pHead = next;
    }
    if (next) {
        next->PrepareModify(undo);
        next->SetPrev(prev);
    } else {
        m_pTail = prev;
    }
    part->SetNext(nullptr);
    part->SetPrev(nullptr);
    --m_nCount;
}

// ---- keeping parts in step with the tracks ----

void CListStaffArrangement::EnsureAllTracks(CUndoManager* undo, CTrackList* tracks) {
    // The track list's own song is preferred, and the list's song is the fallback. Both may be
    // null, in which case the steps that concern the current part are skipped.
    CSong* song = tracks->GetSong() ? tracks->GetSong() : m_pSong;
    // An empty list gets a first part, made current, whose conductor staff is set not to play. The
    // loop below then adds the tracks to it as to the others.
    if (!m_pHead) {
        auto* part = new CStaffArrangement(undo, this, Placement::After);
        if (song) song->SetCurrentStaffArrangement(undo, part);
        if (CConductor* conductor = tracks->GetConductor()) {
            CStaffDescription* staff = part->AddStaffDescription(undo, conductor, Placement::After, nullptr);
            staff->SetPlays(undo, 0);
        }
    }
    CStaffArrangement* current = song ? song->GetCurrentStaffArrangement() : nullptr;
    bool currentDeleted = false;
    for (CStaffArrangement* part = m_pHead; part;) {
        // Fetched now because AddMissingTracks may report this part as deleted.
        CStaffArrangement* next = part->GetNext();
        int deleted = 0;
        part->AddMissingTracks(undo, tracks, part != current, /*muteNew=*/false, &deleted);
        if (deleted && part == current) currentDeleted = true;
        part = next;
    }
    // Replacing the current part waits until the walk is over, when the head is a part that
    // survived it.
    if (currentDeleted && song) song->ReplaceCurrentStaffArrangement(undo, m_pHead);
}

void CListStaffArrangement::AddTrackToAllParts(CUndoManager* undo, CTrack* newTrack, CTrack* existingTrack) {
    for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) {
        // The new track's staff goes after the existing track's staff and copies its settings. A
        // part without such a staff still gets the new track, with no settings copied.
        CStaffDescription* reference = part->FindStaffDescriptionOfTrack(existingTrack);
        CStaffDescription* staff = part->AddStaffDescription(undo, newTrack, Placement::After, reference);
        if (reference) staff->CopySettingsFrom(undo, reference);
    }
}

// ---- finding parts ----

CStaffArrangement* CListStaffArrangement::FindPartByName(const std::string& name) const {
    for (CStaffArrangement* part = m_pHead; part; part = part->GetNext())
        if (part->GetName() == name) return part;
    return nullptr;
}

CStaffArrangement* CListStaffArrangement::FindPartShowingTrack(const CTrack* track, bool shownOnly) const {
    for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) {
        CStaffDescription* staff = part->FindStaffDescriptionOfTrack(track);
        // Only the staff that the lookup returns is judged; if it is hidden, the search moves on
        // to the next part.
        if (staff && (!shownOnly || staff->IsShown())) return part;
    }
    return nullptr;
}

namespace {

// The first staff of each wanted track is shown, and no other track (the
// conductor aside) has a shown staff.
bool partShowsExactly(const CStaffArrangement* part, const std::unordered_set<const CTrack*>& wanted) {
    const CStaffDescriptionList* staves = part->GetStaves();
    std::unordered_set<const CTrack*> seen;
    for (POSITION pos = staves ? staves->GetHeadPosition() : nullptr; pos;) {
        const CStaffDescription* staff = staves->GetNext(pos);
        const CTrack* track = staff->GetTrack();
        const bool wantedTrack = wanted.count(track) != 0;
        // The insert succeeds just once per track, so later staves of the same track may be
        // hidden. With A and B wanted, staves A shown, A hidden, B shown match, while a hidden
        // first staff of B does not.
        if (wantedTrack && seen.insert(track).second && !staff->IsShown()) return false;
        if (!wantedTrack && staff->IsShown() && track && !track->IsConductor()) return false;
    }
    // A wanted track without any staff leaves seen smaller than wanted, so the part is refused.
    return seen.size() == wanted.size();
}

}  // namespace

CStaffArrangement* CListStaffArrangement::FindMatchingPart(const std::vector<CTrack*>& tracks,
                                                           const CStaffArrangement* excluded,
                                                           CStaffArrangement* start) const {
    // One walk over each part's staves: a song may hold tens of thousands of tracks.
    const std::unordered_set<const CTrack*> wanted(tracks.begin(), tracks.end());
    // A null entry can't be matched to a track, so the search ends at once. Order and repeats in
    // the list do not matter, since it is turned into a set.
    if (wanted.count(nullptr)) return nullptr;
    // A null start means the head, so a caller that has reached the end of the list must not pass
    // its null next part on.
    for (CStaffArrangement* part = start ? start : m_pHead; part; part = part->GetNext()) {
        if (part == excluded) continue;
        if (partShowsExactly(part, wanted)) return part;
    }
    return nullptr;
}

CStaffArrangement* CListStaffArrangement::FindPartWithSameStaves(const CStaffArrangement* part) const {
    std::vector<CTrack*> tracks;
    // The part itself is excluded from the search, which would otherwise be free to return it.
    // Only the tracks shown are compared, not their order or format.
    part->CollectStaffTracks(tracks, /*includeMuted=*/true, /*excludeConductor=*/true);
    return FindMatchingPart(tracks, part, nullptr);
}

// ---- building parts ----

CStaffArrangement* CListStaffArrangement::CreatePartForTrack(CUndoManager* undo, CTrack* track) {
    auto* part = new CStaffArrangement(undo, this, Placement::After);
    part->SetName(undo, track->GetName(), /*unique=*/true);
    part->AddStaffDescription(undo, track, Placement::After, nullptr);
    return part;
}

void CListStaffArrangement::CreatePartPerTrack(CUndoManager* undo, CSong* song, const CStaffArrangement* templatePart,
                                               bool onlySounding) {
    CTrackList* tracks = song->GetTrackList();
    CConductor* conductor = song->GetConductor();
    // The tracks that already have a part of their own (the conductor and
    // the track), found in one walk of the parts instead of one per track.
    std::unordered_set<const CTrack*> haveOwnPart;
    // Without a conductor this set stays empty, and every track that passes the filters below gets
    // a new part.
    if (conductor) {
        for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) {
            std::vector<CTrack*> shown;
            part->CollectStaffTracks(shown, 1, 1);
            // A part showing the conductor and a flute marks the flute. If it also shows an oboe,
            // the oboe is a shown track outside the pair, the test fails and nothing is marked.
            if (!shown.empty() && partShowsExactly(part, {conductor, shown.front()})) haveOwnPart.insert(shown.front());
        }
    }
    CTrack* firstTrack = nullptr;
    POSITION pos = nullptr;
    // The names gathered once for all the new parts.
    CPartNames names(*this);
    for (CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
        if (track->IsConductor()) continue;
        // Noted before the filters, so the fallback part below can use a track that is silent.
        if (!firstTrack) firstTrack = track;
        if (onlySounding && !track->HasSoundingEvents()) continue;
        if (haveOwnPart.count(track)) continue;
        auto* part = new CStaffArrangement(undo, this, Placement::After);
        // The new part's own name counts as taken while it is named, as with SetName.
        names.Take(part->GetName());
        // Each chosen name is taken at once, so two tracks with the same name get different part
        // names. SetName need not search for a unique name again.
        const std::string name = names.Unique(track->GetName());
        names.Take(name);
        part->SetName(undo, name, /*unique=*/false);
        if (conductor) part->AddStaffDescription(undo, conductor, Placement::After, nullptr);
        part->AddStaffDescription(undo, track, Placement::After, nullptr);
        if (templatePart) part->CopyFormat(undo, templatePart, nullptr);
        part->SetAskAboutNewStaves(undo, false);
    }
    // Reached with an empty list when, for instance, only sounding tracks were wanted and none
    // sounds. One part is then made, with the first track if there is one.
    if (m_pHead) return;
    auto* part = new CStaffArrangement(undo, this, Placement::After);
    if (firstTrack) part->AddStaffDescription(undo, firstTrack, Placement::After, nullptr);
    if (templatePart) part->CopyFormat(undo, templatePart, nullptr);
    part->SetAskAboutNewStaves(undo, false);
}

CStaffArrangement* CListStaffArrangement::CreateConductorsScore(CUndoManager* undo, CSong* song,
                                                                CStaffArrangement* templatePart, bool rename) {
    CTrackList* tracks = song->GetTrackList();
    std::vector<CTrack*> all;
    tracks->CollectTracks(all, /*includeConductor=*/false);
    int voiced = 0;
    for (CTrack* track : all)
        if (track->HasSoundingEvents() || track->HasLyrics()) ++voiced;
    // A score needs at least two tracks that sound or have lyrics; silent ones without lyrics do
    // not count.
    if (voiced < 2) return nullptr;
    if (CStaffArrangement* existing = FindMatchingPart(all, nullptr, nullptr)) {
        // Only an unnamed part or one still carrying the new-part name is renamed, so a name the
        // user chose is kept.
        if (rename && (existing->GetName().empty() || existing->GetName() == kNewPartName))
            existing->SetName(undo, "Conductor's Score", /*unique=*/false);
        return nullptr;
    }
    auto* part = new CStaffArrangement(undo, this, Placement::After);
    // The new part's name has no s after the apostrophe, as it always had.
    part->SetName(undo, "Conductor' Score", /*unique=*/false);
    part->AddAllTracks(undo, tracks, /*hideSilent=*/true);
    // The result is the template part, not the new score. Null is also returned when a score was
    // made without a template, so it does not mean that nothing was created.
    if (!templatePart) return nullptr;
    part->CopyFormat(undo, templatePart, nullptr);
    templatePart->SetAskAboutNewStaves(undo, false);
    return templatePart;
}

void CListStaffArrangement::MergeDuplicateParts(CUndoManager* undo, CSong* song) {
    for (CStaffArrangement* a = m_pHead; a;) {
        CStaffArrangement* nextA = a->GetNext();
        std::vector<CTrack*> tracks;
        a->CollectStaffTracks(tracks, /*includeMuted=*/true, /*excludeConductor=*/true);
        // The search starts at this part because earlier ones have had their turn. Take an unnamed
        // part, Flute and Flute 2 with the same staves: the unnamed one gives way to Flute, and on
        // Flute's turn Flute 2 is deleted.
        CStaffArrangement* b = FindMatchingPart(tracks, a, a);
        while (b) {
            if (a->GetName().empty() && !b->GetName().empty()) {
                // Read before the deletion, which may itself change the song's current part; the
                // surviving duplicate then takes over.
                bool wasCurrent = song->GetCurrentStaffArrangement() == a;
                a->DeleteFromSong(undo, song);
                if (wasCurrent) song->ReplaceCurrentStaffArrangement(undo, b);
                break;
            }
            CStaffArrangement* after = b->GetNext();
            // The outer walk would otherwise continue from the part deleted just below.
            if (nextA == b) nextA = after;
            bool wasCurrent = song->GetCurrentStaffArrangement() == b;
            b->DeleteFromSong(undo, song);
            if (wasCurrent) song->ReplaceCurrentStaffArrangement(undo, a);
            // The search is skipped at the end of the list, because a null start would send it
            // back to the head.
            b = after ? FindMatchingPart(tracks, a, after) : nullptr;
        }
        a = nextA;
    }
}

// ---- applying settings ----

void CListStaffArrangement::ApplyPageOptionsToParts(CUndoManager* undo, CStaffArrangement* part,
                                                    const CPageOptions& options) {
    // With a part given, the loop body runs once and the step sets p to null; without one, it
    // walks the whole list. The methods below use the same loop.
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetPageOptions(undo, options);
}

void CListStaffArrangement::ApplyHiddenTypesToParts(CUndoManager* undo, CStaffArrangement* part,
                                                    const CHideTypesOfObjects& types) {
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetHiddenObjectTypes(undo, types);
}

void CListStaffArrangement::ApplyPortraitOrientationToParts(CUndoManager* undo, CStaffArrangement* part, int value) {
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetPortraitOrientation(undo, value);
}

void CListStaffArrangement::ApplyPaperSizeToParts(CUndoManager* undo, CStaffArrangement* part, int value) {
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetPaperSize(undo, value);
}

void CListStaffArrangement::ApplyMarginsToParts(CUndoManager* undo, CStaffArrangement* part, int units,
                                                const int margins[6], int oddPagesOnLeft) {
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetMargins(undo, units, margins, oddPagesOnLeft);
}

// Every part addressed gets the same number; the numbering does not run on from one part to the
// next.
void CListStaffArrangement::ApplyFirstPageNumberToParts(CUndoManager* undo, CStaffArrangement* part, int number) {
    for (CStaffArrangement* p = part ? part : m_pHead; p; p = part ? nullptr : p->GetNext())
        p->SetFirstPageNumber(undo, number);
}

void CListStaffArrangement::AdoptAllParts(CUndoManager* undo) {
    // Sets each linked part's owner list to this one and leaves the order, the links and the count
    // as they are.
    for (CStaffArrangement* part = m_pHead; part; part = part->GetNext()) part->SetOwnerList(undo, this);
}

// ---- undo ----

CUndoSnapshot* CListStaffArrangement::CreateSnapshot() { return new CListStaffArrangementUndoSnapshot; }

void CListStaffArrangement::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on the snapshot coming from CreateSnapshot above. One field visitor serves
    // both directions, so a field added there is saved and restored alike.
    SaveOrRestoreFields(*this, save, static_cast<CListStaffArrangementUndoSnapshot&>(*snapshot));
}

}  // namespace KE
