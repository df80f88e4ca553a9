/*
 * Keeps a song's tracks in order, with the conductor looked for at the head, and carries out the
 * edits that add, copy, delete and move them. Edits pass through the caller's undo manager. Adding
 * and deleting open a transaction of their own when they can, roll it back on failure and tell the
 * song that its tracks changed. Copying a track builds on adding one and then fills in contents,
 * name and staff. Loading bypasses undo and checks each track before the list takes it. MIDI
 * channels are worked out from what the tracks in the list already use.
 */
#include "scrivel/song/TrackList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_set>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackList, CUndoableObList, VERSIONABLE_SCHEMA | 600)

CTrackList::CTrackList() : CUndoableTypedPtrList<CUndoableObList, CTrack*>(nullptr, 10) {}

CTrackList::CTrackList(CUndoManager* undo, CSong* song, bool withConductor)
    : CUndoableTypedPtrList<CUndoableObList, CTrack*>(undo, 10), m_pSong(song) {
    if (withConductor) {
        auto* conductor = new CConductor(undo, this);
        // The conductor goes to the head because GetConductor looks nowhere else.
        AddHeadUndoable(undo, conductor);
        conductor->SetName(undo, " ", /*renamePart=*/false);
        conductor->SetStaffLineCount(undo, 0);
    }
}

CTrackList::~CTrackList() {
    // With no undo manager the removal is not recorded. The qualified call spells out that this
    // class's version runs, as virtual dispatch in a destructor reaches no further down anyway.
    if (!IsReleased()) CTrackList::OnDelete(nullptr);
}

// The conductor goes as well, after the other tracks.
void CTrackList::OnDelete(CUndoManager* undo) { RemoveNonConductorTracks(undo, /*keepConductor=*/false); }

// The list in its collection form, then the owning song.
void CTrackList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CUndoableObList::Serialize(ar);
        ar.WriteObject(m_pSong);
        return;
    }
    // The collection form, each track checked before the list holds it.
    if (GetCount()) ar.Fail(CArchiveException::badFormat, "damaged song: a track list read twice");
    const size_t count = ar.ReadCount(2);
    // An archive can hand back the same object for a repeated reference. A track held twice would
    // later be deleted twice by RemoveNonConductorTracks, so the second mention is refused.
    std::unordered_set<const CTrack*> seen;
    for (size_t i = 0; i < count; ++i) {
        CTrack* track = ar.ReadObjectAs<CTrack>();
        if (!track) ar.Fail(CArchiveException::badFormat, "damaged song: an empty place in the track list");
        if (!seen.insert(track).second) ar.Fail(CArchiveException::badFormat, "damaged song: a track listed twice");
        AddTail(track);
    }
    // Must stay after the tracks, the order in which storing writes them.
    m_pSong = ar.ReadObjectAs<CSong>();
    // The song is the file's first object: the list's song can only be it.
    if (m_pSong != GetSongOfArchive(ar))
        ar.Fail(CArchiveException::badFormat, "damaged song: a track list of another song");
}

// ---- adding, copying, deleting ----

CTrack* CTrackList::AddTrack(CUndoManager* undo, Placement placement, CTrack* reference, bool initialControllers) {
    // `open` is true only if a transaction really began. Otherwise this method neither ends nor
    // rolls back anything.
    bool open = undo && undo->BeginTransaction("Add Track", 0) != nullptr;
    CTrack* track = nullptr;
    try {
        track = new CTrack(undo, this, initialControllers);
        const bool after = placement == Placement::After;
        if (reference) {
            POSITION pos = FindTrackNode(reference);
            if (!pos) KE_INTERNAL_ERROR();
            if (after)
                InsertAfterUndoable(undo, pos, track);
            else
                InsertBeforeUndoable(undo, pos, track);
        } else if (after) {
            // With no reference track, After means the end of the list and Before means its head.
            AddTailUndoable(undo, track);
        } else {
            AddHeadUndoable(undo, track);
        }
        track->SetName(undo, "Unnamed", /*renamePart=*/false);
        if (m_pSong) m_pSong->SetTracksChanged(1);
    } catch (const COndrelException&) {
        if (open) {
            // Takes the new track back out of the song.
            undo->RollBackTransaction();
            return nullptr;
        }
        // Without a transaction there is nothing to roll back, so the track's place decides. One
        // that was created but not inserted is deleted here. If the constructor threw, `track` is
        // still null.
        if (track && !FindTrackNode(track)) {
            // Never inserted: nothing else will own it.
            track->DeleteUndoable(nullptr);
            track = nullptr;
        }
        // A failure after insertion, such as in SetName, leaves the track in the list, so it is
        // returned even though its set-up may be incomplete.
        return track;
    }
    if (open) undo->EndTransaction(1, 1);
    return track;
}

// Strips an earlier copy ending before numbering, so copies of copies do not pile up endings.
// "Flute" and "Flute Copy" both give "Flute Copy 2"; "Flute Copy 2" gives "Flute Copy 3" if 2 is
// taken.
std::string CTrackList::MakeCopyName(const std::string& sourceName, const std::vector<std::string>& used) {
    std::string base = sourceName;
    size_t pos = sourceName.rfind("Copy");
    if (pos != std::string::npos) {
        int number = 0;
        // The ending is cut only if "Copy" closes the name or a number follows it, so "Copyist"
        // stays whole. The number's value is not used. A name such as "Copy 2" is kept too, since
        // cutting at position 0 would leave nothing.
        if (pos + 4 == sourceName.size())
            base = sourceName.substr(0, pos);
        else if (pos > 0 && std::sscanf(sourceName.c_str() + pos + 4, "%i", &number) == 1)
            base = sourceName.substr(0, pos);
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Ends without an upper limit because `used` is finite, and so some number is free.
    for (int n = 2;; ++n) {
        std::string candidate = base + " Copy " + std::to_string(n);
        if (std::find(used.begin(), used.end(), candidate) == used.end()) return candidate;
    }
}

CTrack* CTrackList::CopyTrack(CUndoManager* undo, CTrack* source) {
    CTrack* copy = AddTrack(undo, Placement::After, source);
    if (!copy) return nullptr;
    copy->CopyContentsFrom(source);
    copy->CopyStaffSettings(undo, source, /*freeChannel=*/true);
    copy->MarkAllMeasuresDirty();

    std::vector<std::string> used;
    POSITION pos = GetHeadPosition();
    while (pos) used.push_back(GetNext(pos)->GetName());
    // The names were gathered after insertion and so include the new track's "Unnamed". That
    // cannot clash, as each candidate ends in "Copy" and a number.
    copy->SetName(undo, MakeCopyName(source->GetName(), used).c_str(), /*renamePart=*/false);

    if (CStaffArrangement* part = m_pSong ? m_pSong->GetCurrentStaffArrangement() : nullptr) {
        CStaffDescription* staff = part->AddStaffDescription(undo, copy, Placement::After,
                                                             part->FindStaffDescriptionOfTrack(source));
        // Comes after CopyStaffSettings, so these two values win over whatever hiding the source's
        // settings brought along.
        staff->SetHiddenState(undo, 0);
        copy->SetHideWhenEmpty(undo, false);
    }
    return copy;
}

int CTrackList::DeleteTrack(CUndoManager* undo, CTrack* track) {
    bool open = undo && undo->BeginTransaction("Delete Track", 0) != nullptr;
    try {
        POSITION pos = FindTrackNode(track);
        if (!pos) KE_INTERNAL_ERROR();
        // The track leaves the list before it is deleted, so the list does not hold a deleted
        // track in between.
        RemoveAtUndoable(undo, pos);
        track->DeleteUndoable(undo);
        if (m_pSong) {
            m_pSong->SetTracksChanged(1);
            m_pSong->InvalidateMeasureLayouts(undo);
        }
    } catch (const COndrelException&) {
        if (open) undo->RollBackTransaction();
        return 0;
    }
    if (open) undo->EndTransaction(1, 1);
    return 1;
}

// Deletes the whole set as one undo step and notifies the song once. Tracks in the set that are
// not in this list are ignored. Unlike DeleteTrack, which answers 0, a failure here is passed on
// to the caller.
void CTrackList::DeleteTracks(CUndoManager* undo, const std::unordered_set<const CTrack*>& tracks) {
    if (tracks.empty()) return;
    bool open = undo && undo->BeginTransaction("Delete Track", 0) != nullptr;
    try {
        bool deleted = false;
        for (POSITION pos = GetHeadPosition(); pos;) {
            POSITION at = pos;
            // GetNext moves `pos` on before the node at `at` is removed, so the loop does not step
            // from a node that is gone.
            CTrack* track = GetNext(pos);
            if (!tracks.count(track)) continue;
            RemoveAtUndoable(undo, at);
            track->DeleteUndoable(undo);
            deleted = true;
        }
        if (deleted && m_pSong) {
            m_pSong->SetTracksChanged(1);
            m_pSong->InvalidateMeasureLayouts(undo);
        }
    } catch (...) {
        if (open) undo->RollBackTransaction();
        throw;
    }
    if (open) undo->EndTransaction(1, 1);
}

// Returns the conductor if it is still in the list afterwards, otherwise null. It is only
// remembered during the walk and removed last, when `keepConductor` is false.
CConductor* CTrackList::RemoveNonConductorTracks(CUndoManager* undo, bool keepConductor) {
    CConductor* conductor = nullptr;
    POSITION conductorPos = nullptr;
    POSITION pos = GetHeadPosition();
    while (pos) {
        POSITION at = pos;
        CTrack* track = GetNext(pos);
        if (track->IsConductor()) {
            conductor = static_cast<CConductor*>(track);
            conductorPos = at;
            continue;
        }
        RemoveAtUndoable(undo, at);
        track->DeleteUndoable(undo);
    }
    if (keepConductor || !conductor) return conductor;
    RemoveAtUndoable(undo, conductorPos);
    conductor->DeleteUndoable(undo);
    return nullptr;
}

// ---- iteration and look-up ----

CTrack* CTrackList::GetFirstTrack(POSITION& position) const {
    // After the call `position` already stands at the following track, ready for GetNextTrack, and
    // is null when the returned track was the last.
    position = GetHeadPosition();
    return position ? GetNext(position) : nullptr;
}

CTrack* CTrackList::GetNextTrack(POSITION& position) const { return position ? GetNext(position) : nullptr; }

CTrack* CTrackList::GetLastTrack(POSITION& position) const {
    // The mirror of GetFirstTrack: `position` is left at the track before the returned one, for
    // GetPreviousTrack.
    position = GetTailPosition();
    return position ? GetPrev(position) : nullptr;
}

CTrack* CTrackList::GetPreviousTrack(POSITION& position) const { return position ? GetPrev(position) : nullptr; }

CConductor* CTrackList::GetConductor() const {
    if (IsEmpty()) return nullptr;
    CTrack* first = GetHead();
    return first->IsConductor() ? static_cast<CConductor*>(first) : nullptr;
}

POSITION CTrackList::FindTrackNode(const CTrack* track) const { return track ? Find(track) : nullptr; }

// Null means either that the track is the last or that it is not in the list; the caller cannot
// tell which.
CTrack* CTrackList::GetTrackAfter(const CTrack* track) const {
    POSITION pos = FindTrackNode(track);
    if (!pos) return nullptr;
    GetNext(pos);
    return pos ? GetAt(pos) : nullptr;
}

// The match is exact, including case, and the first one wins. The conductor is searched too. On a
// miss `position`, if given, is set to null.
CTrack* CTrackList::FindTrackByName(const std::string& name, POSITION* position) const {
    POSITION pos = GetHeadPosition();
    while (pos) {
        POSITION at = pos;
        CTrack* track = GetNext(pos);
        if (track->GetName() == name) {
            if (position) *position = at;
            return track;
        }
    }
    if (position) *position = nullptr;
    return nullptr;
}

// Appends to `out` without clearing it; the result counts only the tracks added by this call.
int CTrackList::CollectTracks(std::vector<CTrack*>& out, bool includeConductor) const {
    int count = 0;
    POSITION pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        if (track->IsConductor() && !includeConductor) continue;
        out.push_back(track);
        ++count;
    }
    return count;
}

// A null `before` moves the track to the end. Nothing changes if either track is not in the list.
void CTrackList::MoveTrackBefore(CUndoManager* undo, CTrack* track, CTrack* before) {
    if (track == before) return;
    POSITION old = FindTrackNode(track);
    if (!old) return;
    if (before) {
        POSITION target = FindTrackNode(before);
        if (!target) return;
        InsertBeforeUndoable(undo, target, track);
    } else {
        AddTailUndoable(undo, track);
    }
    // For a moment the track is in the list twice. Moving C before A turns A B C into C A B C,
    // then C A B. The old node must be found before the insertion, as a later search from the head
    // would meet the new one.
    RemoveAtUndoable(undo, old);
}

namespace {

std::string lowerCase(std::string text) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// A name containing "word" or "lyric" outranks any lyric count. With Piano at 40 slices, Lyrics at
// 0 and Words at 12, the answer is Words. Without such a name the highest count wins, and null is
// returned if all counts are zero. On a tie the earlier track stays.
CTrack* CTrackList::FindLyricTrack() const {
    CTrack* best = nullptr;
    int bestCount = 0;
    bool keyword = false;
    POSITION pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        if (track->IsConductor()) continue;
        std::string name = lowerCase(track->GetName());
        if (name.find("word") != std::string::npos || name.find("lyric") != std::string::npos) {
            if (!keyword) {
                best = track;
                // The count starts over so that a larger one from a track without the keyword
                // cannot keep later keyword tracks from being compared fairly.
                bestCount = 0;
                keyword = true;
            }
        } else if (keyword) {
            continue;
        }
        int count = track->CountLyricSlices();
        if (count > bestCount) {
            best = track;
            bestCount = count;
        }
    }
    return best;
}

// ---- channels ----

int CTrackList::GetFirstFreeChannel(bool drumsAllowed, int* found) const {
    bool used[16] = {};
    POSITION pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        int channel = track->GetMidiChannel();
        // A channel outside 0 to 15 occupies nothing here; AssignAutoChannels treats such a track
        // as waiting for a channel.
        if (!track->IsConductor() && channel >= 0 && channel < 16) used[channel] = true;
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (channel == kDrumChannel && !drumsAllowed) continue;
        if (!used[channel]) {
            if (found) *found = 1;
            return channel;
        }
    }
    // Channel 0 is also a valid answer, so only `found` tells a full set from a free channel 0.
    if (found) *found = 0;
    return 0;
}

// A melodic track never gets the drum channel; a drum track may.
void CTrackList::AssignAutoChannels(CUndoManager* undo, int* overflow) {
    if (overflow) *overflow = 0;
    bool used[16] = {};
    POSITION pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        int channel = track->GetMidiChannel();
        if (!track->IsConductor() && channel >= 0 && channel < 16) used[channel] = true;
    }
    // Tracks that already have a channel keep it. The others take free ones in list order: with 0
    // and 1 used, and the drum channel higher up, two waiting tracks get 2 and 3.
    bool leftOver = false;
    pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        int channel = track->GetMidiChannel();
        if (track->IsConductor() || (channel >= 0 && channel < 16)) continue;
        // Lowest channel not yet used that the track may take.
        int c = 0;
        while (c < 16 && (used[c] || (c == kDrumChannel && !track->IsDrumTrack()))) ++c;
        if (c < 16) {
            track->SetMidiChannel(undo, c);
            used[c] = true;
        } else {
            leftOver = true;
        }
    }
    if (!leftOver) return;
    if (overflow) *overflow = 1;
    // The remaining tracks share channels, going round from 0 without regard to use. With 18
    // melodic tracks all waiting, 15 got a channel of their own above; the last three get 0, 1 and
    // 2 if the drum channel lies beyond those.
    int k = 0;
    pos = GetHeadPosition();
    while (pos) {
        CTrack* track = GetNext(pos);
        // Read again from the track, so those served in the pass above now count as assigned and
        // are left alone.
        int channel = track->GetMidiChannel();
        if (track->IsConductor() || (channel >= 0 && channel < 16)) continue;
        if (k == kDrumChannel && !track->IsDrumTrack()) k = (k + 1) % 16;
        track->SetMidiChannel(undo, k);
        k = (k + 1) % 16;
    }
}

}  // namespace KE
