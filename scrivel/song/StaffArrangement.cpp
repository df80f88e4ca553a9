/*
 * Keeps one part of a song: an ordered list of staves that show tracks, along with page set-up,
 * spacing, names, fonts and hidden object types. A setter given an undo manager calls
 * PrepareModify before it writes, and the staff list has undoable inserts and removals. Inserting,
 * moving a range and loading bring the conductor's staff to the head of the list. Solo, play and
 * hidden states sit on the staves and reach the tracks through ApplyMuteStatesToTracks. Layout
 * settings sit in the song's measures, looked up by part, so deleting a part from its song must
 * clear them there.
 */
#include "scrivel/song/StaffArrangement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/Archive.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/foundation/Utilities.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/LayoutItem.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/PartNames.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

// The schema number is that of the base pass in Serialize, which sorts out older layouts itself by
// the file's version.
IMPLEMENT_SERIAL(CStaffArrangement, CObject, VERSIONABLE_SCHEMA | 600)

namespace {

// A staff without a track is not the conductor's; callers need no null test of their own.
bool isConductorStaff(const CStaffDescription* staff) { return staff->GetTrack() && staff->GetTrack()->IsConductor(); }

}  // namespace

// ---- the staff list's index ----

CStaffDescriptionList::STrackStaff CStaffDescriptionList::FindTrack(const CTrack* track) const {
    // The index has three states. After a change the first look-up walks the list, the second
    // builds the map, and later ones read the map without the lock. The acquire here pairs with
    // the release that stores kValid, so a thread that sees kValid also sees the finished map.
    int state = m_indexState.load(std::memory_order_acquire);
    if (state != kValid) {
        std::lock_guard<std::mutex> lock(m_indexMutex);
        // Another thread may have moved the state on while this one waited for the lock, so it is
        // read again.
        state = m_indexState.load(std::memory_order_acquire);
        if (state == kStale) {
            // The first look-up after a change walks the list.
            m_indexState.store(kLookedUpOnce, std::memory_order_release);
            // The walk counts places from 0, so that it answers with the same index the map would
            // give.
            int index = 0;
            for (POSITION pos = GetHeadPosition(); pos; ++index) {
                POSITION at = pos;
                CStaffDescription* staff = GetNext(pos);
                if (staff->GetTrack() == track) return {staff, at, index};
            }
            // The default result stands for a track without a staff; IsTrackBefore relies on its
            // index being negative.
            return {};
        }
        // Building the map pays only when look-ups repeat. Code that changes the list and looks up
        // once, in turn, costs a walk and no map each time.
        if (state == kLookedUpOnce) {
            m_firstOfTrack.clear();
            m_firstOfTrack.reserve(size_t(GetCount()));
            int index = 0;
            for (POSITION pos = GetHeadPosition(); pos; ++index) {
                POSITION at = pos;
                CStaffDescription* staff = GetNext(pos);
                // emplace keeps the first entry for a track, so a track with two staves gives the
                // first one, just as the walk does.
                m_firstOfTrack.emplace(staff->GetTrack(), STrackStaff{staff, at, index});
            }
            // Stored last, since from this moment other threads read the map without taking the
            // lock.
            m_indexState.store(kValid, std::memory_order_release);
        }
    }
    // This read is unlocked, so the list must not be changed while other threads look tracks up.
    auto found = m_firstOfTrack.find(track);
    return found == m_firstOfTrack.end() ? STrackStaff{} : found->second;
}

// The index holds list positions and counted places, and taking the head away makes both wrong, so
// it is dropped before the base class removes the staff.
CStaffDescription* CStaffDescriptionList::RemoveHead() {
    changed();
    return Base::RemoveHead();
}

// The places of the other staves stay right here, but the index would still find the staff that
// has gone.
CStaffDescription* CStaffDescriptionList::RemoveTail() {
    changed();
    return Base::RemoveTail();
}

// ---- construction ----

CStaffArrangement::CStaffArrangement() : CUndoObj(nullptr) {}

// A part given a list joins it at once; with a null list it stands alone, without an owner list,
// until SetOwnerList gives it one.
CStaffArrangement::CStaffArrangement(CUndoManager* undo, CListStaffArrangement* list, Placement placement)
    : CUndoObj(undo) {
    if (list) {
        m_pOwnerList = list;
        // The part is linked before its staff list exists, so linking must not ask it for staves.
        list->LinkPart(undo, this, placement);
    }
    m_pStaves = new CStaffDescriptionList(undo, 10);
    // The host fills the page set-up and hidden types of a new part; without
    // a host the engine's defaults stay.
    CallEngineHost(kHostNewPartPageOptions, this);
}

// A part that was not released takes its staves along, without an undo record. The qualified call
// names this class's OnDelete outright, as virtual dispatch in a destructor reaches no further
// than this class.
CStaffArrangement::~CStaffArrangement() {
    if (!IsReleased()) CStaffArrangement::OnDelete(nullptr);
}

// Deletes the staves, then the list that held them. Clearing m_pStaves makes a second call do
// nothing.
void CStaffArrangement::OnDelete(CUndoManager* undo) {
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) m_pStaves->GetNext(pos)->DeleteUndoable(undo);
    CStaffDescriptionList* staves = m_pStaves;
    // The undo record must be made while m_pStaves still points to the list, or undoing would
    // bring back a part without staves.
    PrepareModify(undo);
    m_pStaves = nullptr;
    staves->DeleteUndoable(undo);
}

// The song file calls this once per pass: the base pass 600 holds nearly
// everything, pass 609 the last font slot and pass 615 the accompaniment
// flag. Reading an older file follows its version's gates.
void CStaffArrangement::Serialize(CArchive& ar) {
    CIncrementalSection& passes = GetIncrementalArchiveContext(ar);
    const WORD pass = passes.GetCurrentPass();
    const bool storing = ar.IsStoring();
    if (pass == 609) {
        // In a file without this pass the last slot takes the base font, the same value the base
        // pass leaves in it.
        if (storing)
            ar << std::int16_t(m_nFontSlots[kFontPurposeCount - 1]);
        else
            m_nFontSlots[kFontPurposeCount - 1] = passes.FileHasCurrentPass() ? ar.ReadShort() : m_nBaseFont;
        return;
    }
    if (pass == 615) {
        // A file without this pass gives a part that is not an accompaniment.
        if (storing)
            ar << BYTE(m_bAccompanimentPart);
        else
            m_bAccompanimentPart = passes.FileHasCurrentPass() ? ar.ReadByte() : 0;
        return;
    }
    // In other passes the part neither writes nor reads, so the archive stays in step for whoever
    // comes next.
    if (pass != 600) return;
    CPageOptions& o = m_PageOptions;
    // Reading below follows this order and these widths field by field. A field added or widened
    // here shifts what comes after it, so it needs its own pass, as the last font slot and the
    // accompaniment flag have.
    if (storing) {
        m_pStaves->Serialize(ar);
        ar << BYTE(m_bAutoFirstSystemTop) << BYTE(m_bFixedSystemHeights) << WORD(m_nFirstSystemTop)
           << WORD(m_nFixedSystemGap);
        ar.WriteString(m_strName);
        ar << WORD(o.MarginUnits) << WORD(o.FirstPageTopMargin) << WORD(o.TopMargin) << WORD(o.BottomMargin)
           << WORD(o.LeftMargin) << WORD(o.RightMargin) << WORD(o.Gutter) << BYTE(o.OddNumberPagesOnLeft);
        ar << WORD(m_nFirstPageNumber) << BYTE(o.PortraitOrientation) << WORD(o.DevModePaperSize);
        ar << BYTE(m_bShowTransposedPitches) << BYTE(m_bAskAboutNewStaves);
        ar << BYTE(m_bHideInstrumentNames) << BYTE(m_bShortNameBesideGroupLabel)
           << std::int32_t(m_nInstrumentNameAlign);
        for (int mode : m_nNameModes) ar << WORD(mode);
        m_HiddenTypes.Serialize(ar);
        ar << std::int16_t(m_nBaseFont) << std::int16_t(m_nHorizontalSpacing) << WORD(m_nSystemGap)
           << WORD(m_nStaffGap);
        // The last slot is left out here and goes into pass 609.
        for (int i = 0; i < kFontPurposeCount - 1; ++i) ar << std::int32_t(m_nFontSlots[i]);
        ar << BYTE(m_bBreaksFrozen);
        return;
    }

    // A negative version is taken as 600, so the gates below choose their newest layout. An older
    // one takes only what it had: a file of 464 reads margins, paper size and hidden types, but
    // gets first page number 1 and shows no transposed pitches.
    const int v = passes.GetFileVersion() < 0 ? 600 : passes.GetFileVersion();
    // A staff list that already exists means this part has been read before; a second read would
    // lose the first list.
    if (m_pStaves) ar.Fail(CArchiveException::badFormat, "damaged song: a part read twice");
    // The staves in the collection form; each staff is this part's, once,
    // and shows a track, before the list holds it.
    m_pStaves = new CStaffDescriptionList(nullptr, 10);
    const size_t count = ar.ReadCount(2);
    std::unordered_set<const CStaffDescription*> seen;
    for (size_t i = 0; i < count; ++i) {
        CStaffDescription* staff = ar.ReadObjectAs<CStaffDescription>();
        // The part deletes the staves in its list, so a staff owned by another part would be
        // deleted by both.
        if (!staff || staff->GetOwner() != this || !staff->GetTrack())
            ar.Fail(CArchiveException::badFormat, "damaged song: a staff of another part");
        // insert reports false for a staff already seen; listed twice, it would be deleted twice.
        if (!seen.insert(staff).second) ar.Fail(CArchiveException::badFormat, "damaged song: a staff listed twice");
        // Loading goes straight into the list, as there is nothing to undo yet.
        m_pStaves->AddTail(staff);
    }
    m_bAutoFirstSystemTop = ar.ReadByte();
    m_bFixedSystemHeights = ar.ReadByte();
    m_nFirstSystemTop = ar.ReadWord();
    m_nFixedSystemGap = ar.ReadWord();
    m_strName = ar.ReadString();
    if (v >= 462) {
        o.MarginUnits = ar.ReadWord();
        // The margins were written as 16-bit words, and the cast brings the sign back: -20 is
        // stored as 65516 and read as -20 again.
        o.FirstPageTopMargin = std::int16_t(ar.ReadWord());
        o.TopMargin = std::int16_t(ar.ReadWord());
        o.BottomMargin = std::int16_t(ar.ReadWord());
        o.LeftMargin = std::int16_t(ar.ReadWord());
        o.RightMargin = std::int16_t(ar.ReadWord());
        o.Gutter = std::int16_t(ar.ReadWord());
        o.OddNumberPagesOnLeft = ar.ReadByte();
    }
    m_nFirstPageNumber = v >= 465 ? ar.ReadWord() : 1;
    if (v >= 462) o.PortraitOrientation = ar.ReadByte();
    if (v >= 463) o.DevModePaperSize = ar.ReadWord();
    // Only a stored 1 turns this on; other values read as off.
    m_bShowTransposedPitches = v >= 488 ? (ar.ReadByte() == 1 ? 1 : 0) : 0;
    m_bAskAboutNewStaves = v >= 490 ? ar.ReadByte() : 1;
    // In files before 491, the flag for hiding names and the four name modes keep what the
    // constructor gave them.
    if (v >= 491) {
        m_bHideInstrumentNames = ar.ReadByte();
        m_bShortNameBesideGroupLabel = v >= 517 ? ar.ReadByte() : 0;
        m_nInstrumentNameAlign = v >= 515 ? ar.ReadLong() : 0;
        for (int& mode : m_nNameModes) mode = ar.ReadWord();
    } else {
        m_bShortNameBesideGroupLabel = 0;
        m_nInstrumentNameAlign = 0;
    }
    if (v >= 464)
        m_HiddenTypes.Serialize(ar);
    else
        m_HiddenTypes.Clear();
    // A font table embedded by files of 484 to 491; the song keeps its own.
    if (v >= 484 && v < 492) DropObjectAfterReading(ar, ar.ReadObject(RUNTIME_CLASS(CSongFontManager)));
    // Older files leave the base font, the spacing and the slots at their defaults, so the last
    // slot then follows the default base font.
    if (v >= 484) {
        m_nBaseFont = ar.ReadShort();
        m_nHorizontalSpacing = ar.ReadShort();
        m_nSystemGap = ar.ReadWord();
        m_nStaffGap = ar.ReadWord();
        // Files before 513 hold one slot fewer; the loop after the read sets the slot they lack to
        // 0.
        const int stored = v >= 513 ? kFontPurposeCount - 1 : kFontPurposeCount - 2;
        for (int i = 0; i < stored; ++i) m_nFontSlots[i] = ar.ReadLong();
        for (int i = stored; i < kFontPurposeCount - 1; ++i) m_nFontSlots[i] = 0;
    }
    m_bBreaksFrozen = v >= 524 ? ar.ReadByte() : 0;
    // Until pass 609 says otherwise, the last slot follows the base font.
    m_nFontSlots[kFontPurposeCount - 1] = m_nBaseFont;
    // A stored list may have the conductor's staff further down, so it is brought to the head,
    // without an undo record since this is loading.
    MoveConductorStaffFirst(nullptr);
}

// ---- the song and layout notices ----

CSong* CStaffArrangement::getSong() const {
    // The song of the last score comes first. If there is none, or it is not a CSong, the owner
    // list is asked, and a part with neither has no song.
    if (m_pLastScore)
        if (auto* song = dynamic_cast<CSong*>(m_pLastScore->GetSongOfScore())) return song;
    return m_pOwnerList ? m_pOwnerList->GetSong() : nullptr;
}

// Asks in the opposite order to getSong: the list this part is linked to comes before that of the
// last score's song.
CListStaffArrangement* CStaffArrangement::GetOwnerList() const {
    if (m_pOwnerList) return m_pOwnerList;
    if (m_pLastScore)
        if (auto* song = dynamic_cast<CSong*>(m_pLastScore->GetSongOfScore())) return song->GetPartList();
    return nullptr;
}

// Display settings lay out every measure again once the part has been laid out.
void CStaffArrangement::invalidateLayout(CUndoManager* undo) {
    // Without a last score the part has not been laid out, so there is no layout to throw away.
    if (!m_pLastScore) return;
    if (CSong* song = getSong()) song->InvalidateMeasureLayouts(undo);
}

// For edits whose layout change goes to the song's active undo manager instead of one handed in by
// the caller.
void CStaffArrangement::invalidateSongLayout() {
    if (!m_pLastScore) return;
    if (CSong* song = getSong()) song->InvalidateMeasureLayouts(song->GetActiveUndoManager());
}

void CStaffArrangement::markSongDirty() {
    if (!m_pLastScore) return;
    if (CSong* song = getSong()) song->MarkAllMeasuresDirty(/*dirty=*/true);
}

// The song is told only after a first layout; before that the staves may change freely, as when a
// new part is filled.
void CStaffArrangement::setStavesChanged() {
    if (!m_pLastScore) return;
    if (CSong* song = getSong()) song->SetStavesChanged(1);
}

// Changes only the pointer back to the list. Linking the part into the list or out of it is left
// to the caller.
void CStaffArrangement::SetOwnerList(CUndoManager* undo, CListStaffArrangement* list) {
    PrepareModify(undo);
    m_pOwnerList = list;
}

// ---- creation, copying, deletion ----

CStaffArrangement* CStaffArrangement::CreateStaffArrangement(CUndoManager* undo, CListStaffArrangement* list,
                                                             const CStaffArrangement* source) {
    // The copy is linked into the list first and filled afterwards. CopyFormat does not take the
    // name over, so the new part still needs one.
    auto* part = new CStaffArrangement(undo, list, Placement::After);
    part->CopyFrom(undo, source);
    return part;
}

// The format is copied before the staves. Staves this part already has are not removed, so an
// empty part is needed for a true copy.
void CStaffArrangement::CopyFrom(CUndoManager* undo, const CStaffArrangement* source) {
    CopyFormat(undo, source, nullptr);
    if (!source->m_pStaves) return;
    POSITION pos = source->m_pStaves->GetHeadPosition();
    while (pos) source->m_pStaves->GetNext(pos)->CloneInto(undo, this);
}

// A null sourceSong means both parts belong to the same song. The name, the accompaniment flag and
// the owner list are not copied in either case.
void CStaffArrangement::CopyFormat(CUndoManager* undo, const CStaffArrangement* source, CSong* sourceSong) {
    PrepareModify(undo);
    m_bAutoFirstSystemTop = source->m_bAutoFirstSystemTop;
    m_nFirstSystemTop = source->m_nFirstSystemTop;
    m_bFixedSystemHeights = source->m_bFixedSystemHeights;
    m_nFixedSystemGap = source->m_nFixedSystemGap;
    m_PageOptions = source->m_PageOptions;
    m_nFirstPageNumber = source->m_nFirstPageNumber;
    m_bShowTransposedPitches = source->m_bShowTransposedPitches;
    m_bBreaksFrozen = source->m_bBreaksFrozen;
    m_bAskAboutNewStaves = source->m_bAskAboutNewStaves;
    m_bHideInstrumentNames = source->m_bHideInstrumentNames;
    m_bShortNameBesideGroupLabel = source->m_bShortNameBesideGroupLabel;
    m_nInstrumentNameAlign = source->m_nInstrumentNameAlign;
    std::copy(std::begin(source->m_nNameModes), std::end(source->m_nNameModes), std::begin(m_nNameModes));
    m_HiddenTypes = source->m_HiddenTypes;
    m_nHorizontalSpacing = source->m_nHorizontalSpacing;
    m_nSystemGap = source->m_nSystemGap;
    m_nStaffGap = source->m_nStaffGap;
    // Font indexes point into a song's own font table. Within one song they can be copied as
    // numbers; from another song the fonts have to be entered in this song's table, which gives
    // them new places.
    if (!sourceSong) {
        m_pLastScore = source->m_pLastScore;
        m_nBaseFont = source->m_nBaseFont;
        std::copy(std::begin(source->m_nFontSlots), std::end(source->m_nFontSlots), std::begin(m_nFontSlots));
    } else {
        CopyFontsFromSong(undo, source, sourceSong);
    }
}

// Removes the part and the traces it left in the song: measures hold layout items looked up by
// part, and these would outlast it. Without a song only the staves, the link to the list and the
// part itself go.
void CStaffArrangement::DeleteFromSong(CUndoManager* undo, CSong* song) {
    if (song) {
        if (CConductor* conductor = song->GetConductor())
            for (int i = 0; i < conductor->GetMeasureCount(); ++i) {
                CConductorMeasure* measure = conductor->GetMeasureAt(i);
                if (!measure) continue;
                // Looked up with CreateMissing::No, so a measure in which this part has no
                // settings gets no item just to lose it again.
                if (CConductorMeasureLayoutItem* item = measure->FindLayoutItem(this, CreateMissing::No, undo))
                    measure->RemoveLayoutItem(undo, item);
            }
        POSITION pos = nullptr;
        // Goes through the song's tracks and not through this part's staves, so items of tracks
        // that no longer have a staff here are found as well.
        for (CTrack* track = song->GetFirstTrack(pos, 1); track; track = song->GetNextTrack(pos))
            for (int i = 0; i < track->GetMeasureCount(); ++i) {
                CTrackMeasure* measure = track->GetMeasure(i, nullptr, CreateMissing::No);
                CLayout* layout = measure ? measure->GetLayoutList() : nullptr;
                if (CLayoutItem* item = layout ? layout->Find(this) : nullptr) layout->Remove(undo, item);
            }
        DeleteStaves(undo, /*keepConductor=*/false);
    } else {
        DeleteStaves(undo, /*keepConductor=*/false);
    }
    // The part leaves the list before it is deleted, so the list does not hold on to a deleted
    // part.
    if (m_pOwnerList) m_pOwnerList->UnlinkPart(undo, this);
    DeleteUndoable(undo);
}

void CStaffArrangement::DeleteStaves(CUndoManager* undo, bool keepConductor) {
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        // GetNext moves pos past the staff, so the node to remove has to be remembered first.
        POSITION at = pos;
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (keepConductor && isConductorStaff(staff)) continue;
        // The staff leaves the list before it is deleted, so the list does not hold a deleted
        // staff in between.
        m_pStaves->RemoveAtUndoable(undo, at);
        staff->DeleteUndoable(undo);
    }
}

// Deletes the part along with the tracks that no part shows any longer. Another part that has the
// track only on a hidden staff does not save it, because of shownOnly.
void CStaffArrangement::DeleteWithOrphanTracks(CUndoManager* undo, CSong* song) {
    if (m_pStaves) {
        POSITION pos = m_pStaves->GetHeadPosition();
        while (pos) {
            CStaffDescription* staff = m_pStaves->GetNext(pos);
            // The track is fetched before the staff that points to it is deleted.
            CTrack* track = staff->GetTrack();
            // This part's own staff must go before the test below, or the part would still be
            // found as one that shows the track.
            RemoveStaffDescription(undo, staff);
            if (song && track && !track->IsConductor() && song->GetPartList() &&
                !song->GetPartList()->FindPartShowingTrack(track, /*shownOnly=*/true))
                song->GetTrackList()->DeleteTrack(undo, track);
        }
    }
    if (m_pOwnerList) m_pOwnerList->UnlinkPart(undo, this);
    DeleteUndoable(undo);
}

// ---- staves ----

POSITION CStaffArrangement::findStaff(const CStaffDescription* staff) const {
    return (m_pStaves && staff) ? m_pStaves->Find(staff) : nullptr;
}

CStaffDescription* CStaffArrangement::AddStaffDescription(CUndoManager* undo, CTrack* track, Placement placement,
                                                          CStaffDescription* reference) {
    auto* staff = new CStaffDescription(undo, this, track);
    InsertStaffDescription(undo, staff, placement, reference);
    return staff;
}

// The conductor's staff goes to the head whatever placement and reference say. For others the
// reference must be a staff of this part; without one, Placement::After means the end of the list.
void CStaffArrangement::InsertStaffDescription(CUndoManager* undo, CStaffDescription* staff, Placement placement,
                                               CStaffDescription* reference) {
    setStavesChanged();
    if (isConductorStaff(staff)) {
        m_pStaves->AddHeadUndoable(undo, staff);
        return;
    }
    if (reference) {
        POSITION pos = findStaff(reference);
        if (!pos) KE_INTERNAL_ERROR();
        if (placement == Placement::After)
            m_pStaves->InsertAfterUndoable(undo, pos, staff);
        else
            m_pStaves->InsertBeforeUndoable(undo, pos, staff);
    } else if (placement == Placement::After) {
        m_pStaves->AddTailUndoable(undo, staff);
    } else {
        m_pStaves->AddHeadUndoable(undo, staff);
    }
}

// Appends a staff per track, in the song's order. With hideSilent, a track with neither sounding
// events nor lyrics gets a hidden staff; lyrics alone are enough to keep it shown.
void CStaffArrangement::AddAllTracks(CUndoManager* undo, CTrackList* tracks, bool hideSilent) {
    POSITION pos = nullptr;
    for (CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
        CStaffDescription* staff = AddStaffDescription(undo, track, Placement::After, nullptr);
        // The conductor's staff stays: it carries no notes of its own.
        if (hideSilent && !track->IsConductor() && !track->HasSoundingEvents() && !track->HasLyrics())
            staff->SetHiddenState(undo, kStaffHidden);
    }
}

void CStaffArrangement::RemoveStaffDescription(CUndoManager* undo, CStaffDescription* staff) {
    setStavesChanged();
    POSITION pos = findStaff(staff);
    // A staff that is not in this part is not deleted either.
    if (!pos) return;
    m_pStaves->RemoveAtUndoable(undo, pos);
    staff->DeleteUndoable(undo);
}

// Does nothing when either staff is not in this part. Both are looked up before the removal, so a
// failed look-up cannot leave the staff taken out and not put back.
void CStaffArrangement::MoveStaff(CUndoManager* undo, CStaffDescription* staff, Placement placement,
                                  CStaffDescription* reference) {
    if (staff == reference) return;
    POSITION from = findStaff(staff);
    POSITION to = findStaff(reference);
    if (!from || !to) return;
    // Only the moved staff's node goes; the position of the reference stays good for the insert.
    m_pStaves->RemoveAtUndoable(undo, from);
    if (placement == Placement::After)
        m_pStaves->InsertAfterUndoable(undo, to, staff);
    else
        m_pStaves->InsertBeforeUndoable(undo, to, staff);
    invalidateSongLayout();
}

// Moves the first conductor staff it finds. One already at the head ends the search with no
// change, so no undo record is made for it.
void CStaffArrangement::MoveConductorStaffFirst(CUndoManager* undo) {
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        POSITION at = pos;
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (!isConductorStaff(staff)) continue;
        if (at == m_pStaves->GetHeadPosition()) return;
        m_pStaves->RemoveAtUndoable(undo, at);
        m_pStaves->AddHeadUndoable(undo, staff);
        return;
    }
}

// Moves the staves first to last as a block. target is a place in the order before the move: going
// down, the block lands behind the staff there; going up, before it. With A B C D E, moving B (1)
// to 3 gives A C D B E, and moving D (3) to 1 gives A D B C E.
void CStaffArrangement::MoveStaffRange(CUndoManager* undo, int first, int last, int target) {
    int count = m_pStaves->GetCount();
    if (first < 0 || last < first || last >= count) KE_INTERNAL_ERROR();
    // The old order is kept in a copy, because places in the list shift as soon as staves are
    // taken out.
    std::vector<CStaffDescription*> all;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) all.push_back(m_pStaves->GetNext(pos));

    // The insertion point is fixed before anything moves. An anchor inside the
    // block would be taken out with it, so the staff after the block stands in.
    CStaffDescription* anchor = nullptr;
    // The anchor is the staff the block goes in front of. Going down, this is the one behind the
    // target: moving 1 to 3 anchors on index 4. A target at or beyond the last staff has no
    // anchor, and the block goes to the end.
    if (target < count - 1) anchor = all[first < target ? target + 1 : target];
    if (anchor) {
        auto it = std::find(all.begin(), all.end(), anchor);
        int index = int(it - all.begin());
        // Moving 1-3 to 2 would anchor on index 3, inside the block; index 4 stands in and the
        // order stays as it was.
        if (index >= first && index <= last) anchor = last + 1 < count ? all[last + 1] : nullptr;
    }

    // Remembered before the move, to see afterwards whether another track's staff has become the
    // top one.
    CStaffDescription* oldFirst = GetFirstVisibleStaffDescription(/*skipConductor=*/true);
    int removed = 0;
    for (int i = first; i <= last; ++i) {
        POSITION at = findStaff(all[i]);
        if (!at) continue;
        m_pStaves->RemoveAtUndoable(undo, at);
        ++removed;
    }
    // A missing staff would make the loop below put in one that was not taken out, so the counts
    // must agree before it starts.
    if (removed != last - first + 1) KE_INTERNAL_ERROR();
    // Each staff goes in front of the same anchor, or to the end, so the block keeps its inner
    // order: B then C before E gives B C E.
    for (int i = first; i <= last; ++i) {
        if (anchor)
            m_pStaves->InsertBeforeUndoable(undo, findStaff(anchor), all[i]);
        else
            m_pStaves->AddTailUndoable(undo, all[i]);
    }
    CStaffDescription* newFirst = GetFirstVisibleStaffDescription(/*skipConductor=*/true);
    // The old and the new top track and the conductor are marked only when the top shown staff is
    // another one; other moves need just the new layout requested at the end.
    if (newFirst != oldFirst) {
        if (oldFirst && oldFirst->GetTrack()) oldFirst->GetTrack()->MarkAllMeasuresDirty();
        if (newFirst && newFirst->GetTrack()) newFirst->GetTrack()->MarkAllMeasuresDirty();
        if (CSong* song = getSong())
            if (CConductor* conductor = song->GetConductor()) conductor->MarkAllMeasuresDirty();
    }
    // The block may have held the conductor's staff or landed before it.
    MoveConductorStaffFirst(undo);
    invalidateSongLayout();
}

// Brings the staves in line with the song: adds one per track without a staff, removes those of
// tracks that have gone, and makes sure a track's staff is shown if there is one. A part left
// without staves deletes itself.
void CStaffArrangement::AddMissingTracks(CUndoManager* undo, CTrackList* tracks, bool hideNew, bool muteNew,
                                         int* deleted) {
    if (deleted) *deleted = 0;
    // Each track's first staff and place, and the song's tracks, looked up
    // in tables: a song may hold tens of thousands of tracks.
    std::unordered_map<const CTrack*, std::pair<CStaffDescription*, POSITION>> staffOf;
    // next is moved on inside the loop while at stays on the staff just read; emplace keeps a
    // track's first staff.
    for (POSITION at = m_pStaves->GetHeadPosition(), next = at; at; at = next) {
        CStaffDescription* staff = m_pStaves->GetNext(next);
        staffOf.emplace(staff->GetTrack(), std::make_pair(staff, at));
    }
    std::unordered_set<const CTrack*> inSong;
    // Position of the staff of the last track handled. If the song has T1, T2, T3 and the part has
    // T1 and T3, the new staff of T2 goes right after that of T1.
    POSITION previous = nullptr;
    POSITION pos = nullptr;
    for (CTrack* track = tracks->GetFirstTrack(pos); track; track = tracks->GetNextTrack(pos)) {
        inSong.insert(track);
        auto found = staffOf.find(track);
        if (found != staffOf.end()) {
            previous = found->second.second;
            continue;
        }
        auto* staff = new CStaffDescription(undo, this, track);
        // After the previous track's staff, else first (the conductor's always first).
        setStavesChanged();
        if (isConductorStaff(staff) || !previous)
            previous = m_pStaves->AddHeadUndoable(undo, staff);
        else
            previous = m_pStaves->InsertAfterUndoable(undo, previous, staff);
        // The mark is what CheckNewStaves looks for later, to ask about the staff or hide it.
        staff->SetNewStaff(undo, 1);
        if (hideNew) staff->SetHiddenState(undo, kStaffHidden);
        if (muteNew) staff->SetPlays(undo, 0);
        track->MarkAllMeasuresDirty();
    }
    // Staves of tracks that left the song go.
    for (POSITION at = m_pStaves->GetHeadPosition(), next = at; at; at = next) {
        CStaffDescription* staff = m_pStaves->GetNext(next);
        // inSong was filled in the loop above from the song's whole track list, so a track not in
        // it has left the song.
        if (inSong.count(staff->GetTrack())) continue;
        setStavesChanged();
        m_pStaves->RemoveAtUndoable(undo, at);
        staff->DeleteUndoable(undo);
    }
    if (m_pStaves->IsEmpty()) {
        // Nothing of this part may be touched after it has deleted itself, hence the return.
        // deleted is how the caller learns not to use its pointer again.
        DeleteFromSong(undo, tracks->GetSong());
        if (deleted) *deleted = 1;
        return;
    }
    // With only the conductor's staff shown, the part would show no track. The first track staff
    // is therefore shown, even if hideNew has just hidden it.
    if (!HasVisibleTrackStaff()) {
        POSITION spos = m_pStaves->GetHeadPosition();
        while (spos) {
            CStaffDescription* staff = m_pStaves->GetNext(spos);
            if (!isConductorStaff(staff)) {
                staff->SetHiddenState(undo, kStaffShown);
                break;
            }
        }
    }
}

// ---- queries ----

CStaffDescription* CStaffArrangement::GetFirstStaffDescription(POSITION& position, bool skipConductor) const {
    // On return, position stands behind the staff given back, ready for GetNextStaffDescription.
    // Only the head is tested for the conductor, as its staff is kept there.
    position = m_pStaves ? m_pStaves->GetHeadPosition() : nullptr;
    if (!position) return nullptr;
    CStaffDescription* staff = m_pStaves->GetNext(position);
    if (skipConductor && isConductorStaff(staff)) return position ? m_pStaves->GetNext(position) : nullptr;
    return staff;
}

// Moves position past the staff it returns; a null position ends the walk. The conductor's staff
// is returned like the others.
CStaffDescription* CStaffArrangement::GetNextStaffDescription(POSITION& position, bool skipHidden) const {
    while (position) {
        CStaffDescription* staff = m_pStaves->GetNext(position);
        if (!skipHidden || staff->IsShown()) return staff;
    }
    return nullptr;
}

CStaffDescription* CStaffArrangement::GetFirstStaffDescriptionFast() const {
    return (m_pStaves && !m_pStaves->IsEmpty()) ? m_pStaves->GetHead() : nullptr;
}

CStaffDescription* CStaffArrangement::GetLastStaffDescription() const {
    return (m_pStaves && !m_pStaves->IsEmpty()) ? m_pStaves->GetTail() : nullptr;
}

// Hidden staves count unless skipHidden is set. A staff not in this part gives null, the same
// answer as the last staff.
CStaffDescription* CStaffArrangement::GetNextStaffDescriptionAfter(const CStaffDescription* staff,
                                                                   bool skipHidden) const {
    POSITION pos = findStaff(staff);
    if (!pos) return nullptr;
    m_pStaves->GetNext(pos);
    return GetNextStaffDescription(pos, skipHidden);
}

CStaffDescription* CStaffArrangement::GetPreviousStaffDescription(const CStaffDescription* staff,
                                                                  bool skipHidden) const {
    POSITION pos = findStaff(staff);
    if (!pos) return nullptr;
    // The first step back only gets past the staff itself; the search starts with the one before
    // it.
    m_pStaves->GetPrev(pos);
    while (pos) {
        CStaffDescription* prev = m_pStaves->GetPrev(pos);
        if (!skipHidden || prev->IsShown()) return prev;
    }
    return nullptr;
}

// Uses the list's index, so repeated look-ups without changes between them do not walk the list. A
// track with several staves gives the first.
CStaffDescription* CStaffArrangement::FindStaffDescriptionOfTrack(const CTrack* track) const {
    if (!m_pStaves || !track) return nullptr;
    return m_pStaves->FindTrack(track).staff;
}

int CStaffArrangement::CountStaffDescriptions(bool skipHidden, bool skipConductor) const {
    int count = 0;
    if (!m_pStaves) return 0;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (skipHidden && staff->IsHidden()) continue;
        if (skipConductor && isConductorStaff(staff)) continue;
        ++count;
    }
    return count;
}

CStaffDescription* CStaffArrangement::GetFirstVisibleStaffDescription(bool skipConductor) const {
    if (!m_pStaves) return nullptr;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->IsShown() && !(skipConductor && isConductorStaff(staff))) return staff;
    }
    return nullptr;
}

// Searches from the tail. The conductor's staff can be the answer when no track staff is shown.
CStaffDescription* CStaffArrangement::GetLastVisibleStaffDescription() const {
    if (!m_pStaves) return nullptr;
    POSITION pos = m_pStaves->GetTailPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetPrev(pos);
        if (staff->IsShown()) return staff;
    }
    return nullptr;
}

int CStaffArrangement::HasVisibleTrackStaff() const {
    return GetFirstVisibleStaffDescription(/*skipConductor=*/true) ? 1 : 0;
}

bool CStaffArrangement::HasStaffWithFlag() const {
    if (!m_pStaves) return false;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos)
        if (m_pStaves->GetNext(pos)->GetStoredByteA() != 0) return true;
    return false;
}

CStaffDescription* CStaffArrangement::FindPlayAlongStaff() const {
    if (!m_pStaves) return nullptr;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->GetPlayAlong()) return staff;
    }
    return nullptr;
}

// Starts from the first staff of the track and walks outward to the nearest one that passes the
// filters. The conductor's track can be the result; null means there is none on that side or the
// track has no staff here.
CTrack* CStaffArrangement::FindAdjacentTrack(const CTrack* track, bool forward, bool skipHidden,
                                             bool skipSilent) const {
    POSITION pos = m_pStaves && track ? m_pStaves->FindTrack(track).position : nullptr;
    if (!pos) return nullptr;
    if (forward)
        m_pStaves->GetNext(pos);
    else
        m_pStaves->GetPrev(pos);
    while (pos) {
        CStaffDescription* staff = forward ? m_pStaves->GetNext(pos) : m_pStaves->GetPrev(pos);
        if (skipHidden && staff->IsHidden()) continue;
        if (skipSilent && IsStaffSilent(staff)) continue;
        return staff->GetTrack();
    }
    return nullptr;
}

// Compares the places of the two tracks' first staves. A p without a staff is not before anything,
// while a p with a staff is before a q without one.
int CStaffArrangement::IsTrackBefore(const CTrack* p, const CTrack* q) const {
    if (!m_pStaves || p == q) return 0;
    const int atP = m_pStaves->FindTrack(p).index;
    if (atP < 0) return 0;
    const int atQ = m_pStaves->FindTrack(q).index;
    return (atQ < 0 || atP < atQ) ? 1 : 0;
}

// Both ends belong to the range. If first comes after last in the part, only the two end tracks
// count; if last has no staff, the tracks after first do.
int CStaffArrangement::IsTrackBetween(const CTrack* track, const CTrack* first, const CTrack* last) const {
    if (track == first || track == last) return 1;
    return IsTrackBefore(first, track) && IsTrackBefore(track, last);
}

// Gives the tracks of shown staves in staff order. Muting is read from the track and not from the
// staff, so ApplyMuteStatesToTracks should have run since the last change of solo or play states.
void CStaffArrangement::CollectStaffTracks(std::vector<CTrack*>& list, bool includeMuted, bool excludeConductor) const {
    list.clear();
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        if (!staff->IsShown() || !track) continue;
        if (excludeConductor && track->IsConductor()) continue;
        if (!includeMuted && track->IsMuted()) continue;
        list.push_back(track);
    }
}

// The sum of the shown staves' own heights, the conductor's included; the gap between systems is
// not part of it.
int CStaffArrangement::GetFixedSystemHeight() const {
    int height = 0;
    if (!m_pStaves) return 0;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->IsShown()) height += staff->GetFixedStaffHeight();
    }
    return height;
}

// The six margins have the same order as in SetMargins. Null pointers leave out what the caller
// does not need.
void CStaffArrangement::GetPageLayout(int* units, int margins[6], int* oddPagesOnLeft) const {
    const CPageOptions& o = m_PageOptions;
    if (units) *units = o.MarginUnits;
    if (margins) {
        margins[0] = o.FirstPageTopMargin;
        margins[1] = o.TopMargin;
        margins[2] = o.BottomMargin;
        margins[3] = o.LeftMargin;
        margins[4] = o.RightMargin;
        margins[5] = o.Gutter;
    }
    if (oddPagesOnLeft) *oddPagesOnLeft = o.OddNumberPagesOnLeft;
}

void CStaffArrangement::GetVerticalSpacing(int* staffGap, int* systemGap) const {
    if (staffGap) *staffGap = m_nStaffGap;
    if (systemGap) *systemGap = m_nSystemGap;
}

void CStaffArrangement::GetVerticalSpacingLimits(int* staffGap, int* systemGap) {
    if (staffGap) *staffGap = kMaxStaffGap;
    if (systemGap) *systemGap = kMaxSystemGap;
}

// The first group with a label that spans the track wins, and a group with an empty label is
// passed over. label stays untouched when the result is 0.
int CStaffArrangement::IsTrackInLabelledGroup(bool fullNames, const CTrack* track,
                                              const std::vector<SStaffGroupLabel>& groups, std::string& label) const {
    for (const SStaffGroupLabel& group : groups) {
        const std::string& text = fullNames ? group.fullLabel : group.shortLabel;
        if (text.empty() || !IsTrackBetween(track, group.first, group.last)) continue;
        label = text;
        return 1;
    }
    return 0;
}

// Width needed for the names beside the staves: the widest text plus a gap, or 0 when there is
// none. Names measuring 40 and 65 give 65 + kInstrumentNameGap.
LONG CStaffArrangement::GetInstrumentNameWidth(const CSong* song, const SInstrumentNameMeasure& measure,
                                               bool fullNames) const {
    if (!m_pStaves || !measure.textWidth) return 0;
    const bool leaveOutResting = song && song->GetHideRestingStaves();
    LONG widest = 0;
    bool allResting = true;
    const CTrack* firstResting = nullptr;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        // The conductor's staff shows no instrument name.
        if (!staff->IsShown() || !track || track->IsConductor()) continue;
        std::string text;
        // The label of a group stands in for the names of its tracks, and such a track is not
        // tested for resting.
        if (!IsTrackInLabelledGroup(fullNames, track, measure.groups, text)) {
            if (leaveOutResting && track->GetHideWhenEmpty() && !track->HasSoundingEvents() && !track->HasLyrics()) {
                // The topmost resting track is remembered in case it turns out that the others
                // rest as well.
                if (!firstResting) firstResting = track;
                continue;
            }
            text = fullNames ? track->GetName() : track->GetShortName();
        }
        // Set even for an empty name, since what matters is that a staff will be shown.
        allResting = false;
        if (!text.empty()) widest = std::max(widest, measure.textWidth(text));
    }
    // When every staff rests the layout still shows the top one, name and all.
    if (allResting && firstResting) {
        const std::string& text = fullNames ? firstResting->GetName() : firstResting->GetShortName();
        if (!text.empty()) widest = measure.textWidth(text);
    }
    return widest > 0 ? widest + kInstrumentNameGap : 0;
}

namespace {

// (duration × pitch)² of each slice's first note, summed without overflow.
std::uint64_t melodyScore(CTrack* track) {
    // Squaring favours long, high notes over many short ones: a note of 480 ticks at pitch 60
    // scores 28800² = 829,440,000, two of 240 ticks only half of that together.
    std::uint64_t score = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    CTrackSliceIterator it;
    it.Init(track, /*forward=*/true);
    while (CTrackMeasureSlice* slice = it.Next()) {
        CTrackMeasureNote* note = slice->GetFirstNote();
        CEventNoteOn* event = note ? note->GetEvent() : nullptr;
        if (!event) continue;
        // A negative duration counts as 0, and the product is formed in 64 bits.
        std::uint64_t product = std::uint64_t(std::max(0, int(event->GetDurationOrZero()))) * event->GetPitch();
        // Dividing tells whether the square would overflow without forming it; the test for 0
        // guards the division. A square too large counts as the maximum, and the sum below stops
        // there in the same way.
        std::uint64_t square = (product != 0 && product > kMax / product) ? kMax : product * product;
        score = (square > kMax - score) ? kMax : score + square;
    }
    return score;
}

}  // namespace

// Picks the track most likely to carry the tune: the first shown one named "Melody" or "Vocal",
// otherwise the best score among the staves that play.
CTrack* CStaffArrangement::FindMelodyTrack(CTrack*) const {
    CTrack* best = nullptr;
    std::uint64_t bestScore = 0;
    if (!m_pStaves) return nullptr;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        if (!staff->IsShown() || !track || track->IsConductor()) continue;
        // The name is tested before the play state, so a named track is found even when its staff
        // is silent, and also when a track above it already has a score.
        if (track->GetName() == "Melody" || track->GetName() == "Vocal") return track;
        if (!staff->GetPlays()) continue;
        std::uint64_t score = melodyScore(track);
        // The first candidate is taken whatever its score. After that a higher score wins, and a
        // drum track gives way to a track that is not one even if the latter scores less. Equal
        // scores keep the upper staff.
        if (!best || score > bestScore || (best->IsDrumTrack() && !track->IsDrumTrack())) {
            best = track;
            bestScore = score;
        }
    }
    return best;
}

// Notes may sound before the written place of their slice. Starting from the location's own tick,
// the result can only move earlier: notes at 1908 and 1925 in a slice at 1920 give 1908. Muted
// tracks do not count, hidden ones do.
std::int32_t CStaffArrangement::GetEarliestNoteTick(const CLocation& location) const {
    CSong* song = getSong();
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor || !m_pStaves) return 0;
    std::int32_t earliest = conductor->GetTickOfLocation(location);
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CTrack* track = m_pStaves->GetNext(pos)->GetTrack();
        if (!track || track->IsMuted()) continue;
        // A query: the slice is looked for, never made.
        CTrackMeasureSlice* slice = track->FindOrCreateSliceAt(location.m_measure, location.m_slice, nullptr,
                                                               SliceCreation::None);
        if (!slice) continue;
        for (CTrackMeasureNote* note = slice->GetFirstNote(); note; note = note->GetNextInSlice())
            if (CEventNoteOn* event = note->GetEvent()) earliest = std::min(earliest, event->GetTick());
    }
    return earliest;
}

// ---- setters ----

void CStaffArrangement::SetName(CUndoManager* undo, const std::string& name, bool unique) {
    // A unique name needs a list of parts to compare with; without one the name is taken as given.
    std::string candidate = name;
    if (CListStaffArrangement* list = unique ? GetOwnerList() : nullptr) candidate = CPartNames(*list).Unique(name);
    PrepareModify(undo);
    m_strName = candidate;
}

void CStaffArrangement::SetHorizontalSpacing(CUndoManager* undo, int percent) {
    if (undo) PrepareModify(undo);
    m_nHorizontalSpacing = percent;
    invalidateLayout(undo);
}

void CStaffArrangement::SetVerticalSpacing(CUndoManager* undo, int staffGap, int systemGap) {
    PrepareModify(undo);
    m_nStaffGap = staffGap;
    m_nSystemGap = systemGap;
    invalidateLayout(undo);
}

// Requests no new layout, in contrast to the setters for orientation, paper size and margins.
void CStaffArrangement::SetPageOptions(CUndoManager* undo, const CPageOptions& options) {
    PrepareModify(undo);
    m_PageOptions = options;
}

void CStaffArrangement::SetPortraitOrientation(CUndoManager* undo, int portrait) {
    PrepareModify(undo);
    m_PageOptions.PortraitOrientation = portrait;
    invalidateLayout(undo);
}

void CStaffArrangement::SetPaperSize(CUndoManager* undo, int paperSize) {
    PrepareModify(undo);
    m_PageOptions.DevModePaperSize = paperSize;
    invalidateLayout(undo);
}

// The order is that of GetPageLayout. Values are cut to 16 bits, the width at which the file
// stores them, so they must lie from -32768 to 32767.
void CStaffArrangement::SetMargins(CUndoManager* undo, int units, const int margins[6], int oddPagesOnLeft) {
    PrepareModify(undo);
    CPageOptions& o = m_PageOptions;
    o.MarginUnits = units;
    o.FirstPageTopMargin = std::int16_t(margins[0]);
    o.TopMargin = std::int16_t(margins[1]);
    o.BottomMargin = std::int16_t(margins[2]);
    o.LeftMargin = std::int16_t(margins[3]);
    o.RightMargin = std::int16_t(margins[4]);
    o.Gutter = std::int16_t(margins[5]);
    o.OddNumberPagesOnLeft = oddPagesOnLeft;
    invalidateLayout(undo);
}

void CStaffArrangement::SetFirstPageNumber(CUndoManager* undo, int number) {
    PrepareModify(undo);
    m_nFirstPageNumber = number;
}

void CStaffArrangement::SetFirstSystemTop(CUndoManager* undo, int top) {
    PrepareModify(undo);
    m_nFirstSystemTop = top;
}

void CStaffArrangement::SetAutoFirstSystemTop(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bAutoFirstSystemTop = flag;
}

void CStaffArrangement::SetFixedSystemHeights(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bFixedSystemHeights = flag;
}

void CStaffArrangement::SetFixedSystemGap(CUndoManager* undo, int gap) {
    PrepareModify(undo);
    m_nFixedSystemGap = gap;
}

void CStaffArrangement::SetHiddenObjectTypes(CUndoManager* undo, const CHideTypesOfObjects& types) {
    PrepareModify(undo);
    m_HiddenTypes = types;
    // Hidden types change what the measures show, so they are marked dirty across the song, not
    // just laid out again.
    markSongDirty();
}

void CStaffArrangement::SetHideInstrumentNames(CUndoManager* undo, int flag) {
    // An unchanged value returns early and so costs neither an undo record nor a new layout.
    if (flag == m_bHideInstrumentNames) return;
    PrepareModify(undo);
    m_bHideInstrumentNames = flag;
    invalidateLayout(undo);
}

void CStaffArrangement::SetShortNameBesideGroupLabel(CUndoManager* undo, bool flag) {
    if (flag == m_bShortNameBesideGroupLabel) return;
    PrepareModify(undo);
    m_bShortNameBesideGroupLabel = flag;
    invalidateLayout(undo);
}

void CStaffArrangement::SetInstrumentNameAlign(CUndoManager* undo, int align) {
    if (align == m_nInstrumentNameAlign) return;
    PrepareModify(undo);
    m_nInstrumentNameAlign = align;
    invalidateLayout(undo);
}

// The four modes are stored by place: window first and other, then page first and other. The file
// keeps them in this order.
void CStaffArrangement::SetInstrumentNameModes(CUndoManager* undo, int windowFirst, int windowOther, int pageFirst,
                                               int pageOther) {
    PrepareModify(undo);
    m_nNameModes[0] = windowFirst;
    m_nNameModes[1] = windowOther;
    m_nNameModes[2] = pageFirst;
    m_nNameModes[3] = pageOther;
    invalidateLayout(undo);
}

// The setting makes a difference only for tracks with a transposition, so the measures of other
// tracks are not marked.
void CStaffArrangement::SetShowTransposedPitches(CUndoManager* undo, int flag) {
    PrepareModify(undo);
    m_bShowTransposedPitches = flag;
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        if (staff->IsShown() && track && track->GetTransposition() != 0) track->MarkAllMeasuresDirty();
    }
}

void CStaffArrangement::SetAskAboutNewStaves(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bAskAboutNewStaves = flag;
    // With asking turned off, CheckNewStaves hides the staves still marked as new. Clearing the
    // marks now leaves the present ones as they are.
    if (!flag) ClearNewStaffMarks(undo);
}

void CStaffArrangement::SetBreaksFrozen(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bBreaksFrozen = flag;
}

void CStaffArrangement::SetAccompanimentPart(CUndoManager* undo, bool flag) {
    PrepareModify(undo);
    m_bAccompanimentPart = flag;
}

void CStaffArrangement::SetFontSlot(CUndoManager* undo, int purpose, int fontIndex) {
    // Purposes run from 0 to kFontPurposeCount - 1; the check comes before the undo record and the
    // write.
    if (purpose < 0 || purpose >= kFontPurposeCount) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    m_nFontSlots[purpose] = fontIndex;
}

void CStaffArrangement::SetBaseFont(CUndoManager* undo, LONG fontIndex) {
    PrepareModify(undo);
    m_nBaseFont = fontIndex;
}

// Writes the slot directly, without an undo record, so a caller that needs undo must use the other
// form.
void CStaffArrangement::SetFontSlot(int purpose, LONG fontIndex) {
    if (purpose < 0 || purpose >= kFontPurposeCount) KE_INTERNAL_ERROR();
    m_nFontSlots[purpose] = fontIndex;
}

// Enters each of the source part's fonts in this song's table by its description, because an index
// means nothing outside its own table. If either song has no table the fonts stay as they are.
void CStaffArrangement::CopyFontsFromSong(CUndoManager* undo, const CStaffArrangement* source, CSong* sourceSong) {
    CSong* song = getSong();
    CSongFontManager* table = song ? song->GetFontManager() : nullptr;
    CSongFontManager* sourceTable = sourceSong ? sourceSong->GetFontManager() : nullptr;
    if (table && sourceTable) {
        // The table's look-up takes a part that is not const.
        auto* from = const_cast<CStaffArrangement*>(source);
        for (int purpose = 0; purpose < kFontPurposeCount; ++purpose)
            table->SetFont(undo, this, purpose, sourceTable->GetPurposeFontDescription(from, purpose));
    }
    markSongDirty();
}

// ---- playback states ----

int CStaffArrangement::IsAnyStaffSoloed() const {
    // Hidden staves count, while a solo on the conductor's staff must not silence the others.
    if (!m_pStaves) return 0;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->GetSolo() && !isConductorStaff(staff)) return 1;
    }
    return 0;
}

// A staff is silent if it does not play or is the play-along staff, even when it is soloed itself.
// Otherwise a solo elsewhere silences it: with only A soloed, B is silent and A is not.
int CStaffArrangement::IsStaffSilent(const CStaffDescription* staff) const {
    if (!staff->GetPlays() || staff->GetPlayAlong()) return 1;
    return (!staff->GetSolo() && IsAnyStaffSoloed()) ? 1 : 0;
}

// Solo, play and play-along are kept on the staves, and a track hears of them only through this
// call. With two staves for one track, the lower one decides.
void CStaffArrangement::ApplyMuteStatesToTracks(CUndoManager* undo) {
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        if (!track) continue;
        int silent = IsStaffSilent(staff);
        track->SetMuted(undo, silent);
        // The play flag marks a track that sounds although its staff is hidden;
        // HideAudibleHiddenStaves uses it to find these again.
        track->SetPlayFlag(undo, (!silent && staff->IsHidden()) ? 1 : 0);
    }
}

// At most one staff is the play-along staff, so turning it on here turns it off elsewhere. Solo is
// cleared as well, on this staff and on the one that loses the role; solos on other staves stay.
void CStaffArrangement::TogglePlayAlongStaff(CStaffDescription* staff, CUndoManager* undo) {
    staff->SetPlayAlong(undo, staff->GetPlayAlong() ? 0 : 1);
    staff->SetSolo(undo, 0);
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* other = m_pStaves->GetNext(pos);
        if (other == staff || !other->GetPlayAlong()) continue;
        other->SetPlayAlong(undo, 0);
        other->SetSolo(undo, 0);
    }
    // Must follow the changes on both sides, as the silent states are worked out from the staves
    // as they stand.
    ApplyMuteStatesToTracks(undo);
    invalidateSongLayout();
}

// With no shown track staff the answer is 1, as there is none that is not soloed.
int CStaffArrangement::AreAllShownStavesSoloed() const {
    if (!m_pStaves) return 1;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->IsShown() && !isConductorStaff(staff) && !staff->GetSolo()) return 0;
    }
    return 1;
}

void CStaffArrangement::ToggleSoloAll(CUndoManager* undo) {
    // Asked once before the loop, whose own changes would otherwise alter the answer halfway.
    int all = AreAllShownStavesSoloed();
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (isConductorStaff(staff)) continue;
        // If the shown staves were all soloed, the solos go; otherwise the shown ones get it.
        // Hidden staves lose theirs either way. The tracks follow only when
        // ApplyMuteStatesToTracks is called.
        staff->SetSolo(undo, (!all && staff->IsShown()) ? 1 : 0);
        staff->SetPlayAlong(undo, 0);
    }
}

void CStaffArrangement::HideAccompanimentStaves(CUndoManager* undo) {
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        // A number above 0 marks a track as accompaniment. Its staff is hidden and also stops
        // playing, since hiding alone would leave it audible.
        if (staff->GetTrack() && staff->GetTrack()->GetAccompanimentPartNumber() > 0) {
            staff->SetHiddenState(undo, kStaffHidden);
            staff->SetPlays(undo, 0);
        }
    }
}

void CStaffArrangement::HideAudibleHiddenStaves(CUndoManager* undo) {
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (staff->GetTrack() && staff->GetTrack()->GetPlayFlag()) staff->SetHiddenState(undo, kStaffHidden);
    }
}

// Hides the staves first and then shows the listed ones, so the order of the list does not matter.
// Tracks without a staff here are passed over.
void CStaffArrangement::ShowOnlyTracks(CUndoManager* undo, const std::vector<CTrack*>& tracks, bool keepConductor) {
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        staff->SetHiddenState(undo, (keepConductor && isConductorStaff(staff)) ? kStaffShown : kStaffHidden);
    }
    for (CTrack* track : tracks)
        if (CStaffDescription* staff = FindStaffDescriptionOfTrack(track)) staff->SetHiddenState(undo, kStaffShown);
}

void CStaffArrangement::ShowAndPlayAll(CUndoManager* undo, bool on) {
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        // The conductor's staff is switched along with the others, so off leaves the part with no
        // shown staff.
        staff->SetHiddenState(undo, on ? kStaffShown : kStaffHidden);
        staff->SetPlays(undo, on ? 1 : 0);
    }
}

void CStaffArrangement::ScaleFonts(CUndoManager* undo, CSongFontManager* table, int oldSize, int newSize) {
    if (!table) return;
    // Begins at 1, so purpose 0 keeps its size.
    for (int purpose = 1; purpose < kFontPurposeCount; ++purpose) {
        LONG index = table->GetPurposeSlot(this, purpose);
        // Purposes without a font of their own, or with an index outside the table, have nothing
        // to scale.
        if (index == kNoSongFont || index < 0 || index >= table->GetFontCount()) continue;
        CFontDescription description = table->GetFontDescription(index);
        // A font that inherits its size needs no scaling of its own.
        if (description.m_inheritSize) continue;
        LONG size = description.m_size;
        // Sizes keep their ratio to the old size: 18 at an old size of 24 becomes 32 * 18 / 24 =
        // 24 for a new size of 32, with fractions cut off. The product is formed in 64 bits. An
        // old size of 0 gives no ratio, so only fonts of size 0 take the new size.
        if (oldSize == 0)
            size = size == 0 ? newSize : size;
        else
            size = LONG(std::int64_t(newSize) * size / oldSize);
        description.SetSize(size);
        table->SetSlotFont(undo, this, purpose, description);
    }
}

// ---- new staves ----

int CStaffArrangement::CheckNewStaves() {
    // A result of 1 means the user has to be asked about new staves, and nothing is changed then.
    // When the part does not ask, new staves are hidden and their marks cleared, and the result is
    // 0.
    if (!m_pStaves) return 0;
    if (m_bAskAboutNewStaves) {
        POSITION pos = m_pStaves->GetHeadPosition();
        while (pos) {
            CStaffDescription* staff = m_pStaves->GetNext(pos);
            if (staff->GetNewStaff() && !isConductorStaff(staff)) return 1;
        }
        return 0;
    }
    CSong* song = getSong();
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        if (!staff->GetNewStaff()) continue;
        staff->SetHiddenState(undo, kStaffHidden);
        // Clearing the mark keeps the next check from hiding a staff that has been shown by hand
        // in the meantime.
        staff->SetNewStaff(undo, 0);
    }
    return 0;
}

void CStaffArrangement::ClearNewStaffMarks(CUndoManager* undo) {
    if (!m_pStaves) return;
    POSITION pos = m_pStaves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = m_pStaves->GetNext(pos);
        // Only marked staves are written, so the others get no needless change on the undo
        // manager.
        if (staff->GetNewStaff()) staff->SetNewStaff(undo, 0);
    }
}

// ---- layout items ----

namespace {

// Bits for the which argument of ResetLayout, to be combined: 0x03 takes away page and system
// breaks and leaves the rest.
constexpr int kResetPageBreak = 0x01;
constexpr int kResetSystemBreak = 0x02;
constexpr int kResetKeepMeasure = 0x04;
constexpr int kResetKeepSystem = 0x08;
constexpr int kResetSystemExtent = 0x10;
constexpr int kResetSystemOffset = 0x20;
constexpr int kResetSpacing = 0x40;
constexpr int kResetStaffOffsets = 0x80;

// Visits the layout items a part keeps: those of the conductor's measures
// when the conductor has a staff, those of each shown track staff's
// measures. Stops at the first visit that returns true, and returns whether
// one did.
template <class OnConductorItem, class OnTrackItem>
bool visitLayoutItems(CStaffDescriptionList* staves, const CStaffArrangement* part, OnConductorItem onConductorItem,
                      OnTrackItem onTrackItem) {
    if (!staves) return false;
    POSITION pos = staves->GetHeadPosition();
    while (pos) {
        CStaffDescription* staff = staves->GetNext(pos);
        CTrack* track = staff->GetTrack();
        if (!track) continue;
        // The conductor's items count even if its staff is hidden, while a track's items count
        // only when the staff is shown.
        if (track->IsConductor()) {
            auto* conductor = static_cast<CConductor*>(track);
            for (int m = 0; m < conductor->GetMeasureCount(); ++m) {
                // Measures and items are only looked for, never made, so a visit can be used from
                // const queries.
                CConductorMeasure* measure = conductor->GetMeasureAt(m);
                if (CConductorMeasureLayoutItem* item = measure
                                                            ? measure->FindLayoutItem(part, CreateMissing::No, nullptr)
                                                            : nullptr)
                    if (onConductorItem(item)) return true;
            }
        } else if (staff->IsShown()) {
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                CTrackMeasure* measure = track->GetMeasure(m, nullptr, CreateMissing::No);
                CLayout* layout = measure ? measure->GetLayoutList() : nullptr;
                if (CLayoutItem* item = layout ? layout->Find(part) : nullptr)
                    if (onTrackItem(item)) return true;
            }
        }
    }
    return false;
}

// Calls visit(index, measure, undo) for each of the song's conductor
// measures from first to last, as far as the song goes.
template <class Visit>
void forEachConductorMeasure(CSong* song, int first, int last, Visit visit) {
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor) return;
    CUndoManager* undo = song->GetActiveUndoManager();
    // A range reaching beyond the song is clipped at both ends, so callers may pass a last that is
    // too high. Missing measures are skipped, but the index passed to visit stays the true one.
    for (int m = std::max(first, 0); m <= last && m < conductor->GetMeasureCount(); ++m) {
        CConductorMeasure* measure = conductor->GetMeasureAt(m);
        if (!measure) continue;
        visit(m, measure, undo);
    }
}

}  // namespace

// Puts the chosen settings of the measures from first to last back to neutral: no breaks, nothing
// kept together, extent and offset 0, spacing 100 percent.
void CStaffArrangement::ResetLayout(int first, int last, int which) {
    forEachConductorMeasure(getSong(), first, last, [&](int m, CConductorMeasure* measure, CUndoManager* undo) {
        if (which & kResetPageBreak) measure->SetPageBreak(undo, this, false, /*frozen=*/false);
        if (which & kResetSystemBreak) measure->SetSystemBreak(undo, this, false, /*frozen=*/false);
        if (which & kResetKeepMeasure) measure->SetKeepMeasureWithPrevious(undo, this, false, /*frozen=*/false);
        if (which & kResetKeepSystem) measure->SetKeepSystemWithPrevious(undo, this, false, /*frozen=*/false);
        if (which & kResetSystemExtent) measure->SetSystemExtent(undo, this, 0);
        if (which & kResetSystemOffset) measure->SetSystemOffset(undo, this, 0);
        if (which & kResetSpacing) measure->SetSpacingPercent(undo, this, 100);
        // An item left without settings is removed so that empty ones do not pile up. Frozen
        // settings still count here, so an item that holds some stays.
        if (CConductorMeasureLayoutItem* item = measure->FindLayoutItem(this, CreateMissing::No, undo))
            if (!item->HasLayoutSettings(/*ignoreFrozen=*/false)) measure->RemoveLayoutItem(undo, item);
        // A track measure's item is removed whole, for hidden staves as well as shown ones. The
        // conductor is left out, since its items were dealt with above.
        if ((which & kResetStaffOffsets) && m_pStaves) {
            POSITION pos = m_pStaves->GetHeadPosition();
            while (pos) {
                CTrack* track = m_pStaves->GetNext(pos)->GetTrack();
                if (!track || track->IsConductor()) continue;
                CTrackMeasure* tm = track->GetMeasure(m, nullptr, CreateMissing::No);
                CLayout* layout = tm ? tm->GetLayoutList() : nullptr;
                if (CLayoutItem* item = layout ? layout->Find(this) : nullptr) layout->Remove(undo, item);
            }
        }
    });
}

// Clears the layout of the range and then builds lines of count measures. With count 4 and
// measures 0-9, lines start at 0, 4 and 8: 4 and 8 get a system break and the rest are kept with
// the measure before. A count below 1 only clears.
void CStaffArrangement::SetBarsPerLine(int count, int first, int last) {
    ResetLayout(first, last, kResetAllLayout);
    if (count < 1) return;
    int i = 0;
    forEachConductorMeasure(getSong(), first, last, [&](int m, CConductorMeasure* measure, CUndoManager* undo) {
        // i is the place within the line, counted from first and not from the song's start: with
        // first 2 and count 4 the breaks fall at 2 and 6. Measure 0 starts a line anyway and gets
        // none.
        if (i != 0)
            measure->SetKeepMeasureWithPrevious(undo, this, true, /*frozen=*/false);
        else if (m > 0)
            measure->SetSystemBreak(undo, this, true, /*frozen=*/false);
        i = (i + 1) % count;
    });
}

// Ends at the first item with settings. ignoreFrozen affects only the conductor's measures.
int CStaffArrangement::HasAnyLayoutSettings(bool ignoreFrozen) const {
    return visitLayoutItems(
               m_pStaves, this,
               [&](const CConductorMeasureLayoutItem* item) { return item->HasLayoutSettings(ignoreFrozen) != 0; },
               [](const CLayoutItem* item) { return item->HasSettings() != 0; })
               ? 1
               : 0;
}

// Hands the visited items to another part, so its layout takes over the settings kept under this
// one. The visitor returns false each time, because true would stop the walk after the first item.
void CStaffArrangement::ReassignLayoutItems(CUndoManager* undo, CStaffArrangement* other) {
    const auto reassign = [&](CLayoutItem* item) {
        item->SetPart(undo, other);
        return false;
    };
    visitLayoutItems(m_pStaves, this, reassign, reassign);
}

// ---- undo ----

CUndoSnapshot* CStaffArrangement::CreateSnapshot() { return new CStaffArrangementUndoSnapshot; }

void CStaffArrangement::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // Saving and restoring run through the same list of fields, so the two directions cannot drift
    // apart. A new field that should follow undo has to be part of that list.
    SaveOrRestoreFields(*this, save, static_cast<CStaffArrangementUndoSnapshot&>(*snapshot));
}

}  // namespace KE
