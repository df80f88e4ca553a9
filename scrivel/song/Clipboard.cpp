/*
 * Copies a region of another song into this private song and pastes it into a region of a
 * destination. A copy first empties the clipboard, builds conductor measures with the source's
 * meters and then adds a track for each copied track but the conductor, so that a paste can pair
 * clips and staves by order. The slice of m_start is where content begins in measure 0, and a
 * length of 0 stops a paste. Staff copies and pastes open their own transaction on the other song,
 * while CopyTracks and PasteTracks leave that to the caller.
 */
#include "scrivel/song/Clipboard.h"

#include <memory>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/CopyRegionOptions.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_DYNAMIC(CClipboard, CSong)

namespace {

// The internal errors name the clipboard's source file and line as the program always has.
[[noreturn]] void missingPart(int line) { RaiseInternalError(line, "SCRIVEL/Clipbrd"); }

CTrack* nextTrack(CTrackList* list, POSITION& pos) { return pos ? list->GetNextTrack(pos) : nullptr; }

}  // namespace

// With undo off, the clipboard's own objects are built with a null manager throughout; only
// changes to the other song are recorded.
CClipboard::CClipboard() : CSong(nullptr, nullptr, nullptr, 1) { SetUndoEnabled(0); }

CClipboard::~CClipboard() = default;

// The history is cleared before the tracks it may refer to are deleted. m_start and
// m_bConductorCopied keep their old values; the zero length means they do not count until the next
// copy sets them.
void CClipboard::Clear() {
    GetUndoManager()->ClearAll();
    if (CTrackList* old = GetTrackList()) old->DeleteUndoable(nullptr);
    SetTrackList(new CTrackList(nullptr, this, 1));
    m_nLength = 0;
}

// Tracks are added behind the conductor, so a conductor in last place is alone. A missing or empty
// list also gives 1.
int CClipboard::HasNoTracks() const {
    CTrackList* list = GetTrackList();
    POSITION pos = nullptr;
    CTrack* last = list ? list->GetLastTrack(pos) : nullptr;
    return !last || last->IsConductor() ? 1 : 0;
}

int CClipboard::makeMeasures(CConductor* source, const CLocation& start, const CLocation& end) {
    // An end at the very start of a measure leaves that measure out: from measure 2 to the start
    // of measure 5 gives last = 4 and three measures, while an end inside measure 5 gives four.
    const int last = end.m_slice.IsZero() ? end.m_measure - 1 : end.m_measure;
    int n = 0;
    for (int m = start.m_measure; m <= last; ++m) {
        ++n;
        // AddMeasures takes the wanted total, not a number to add, so the rising n appends one
        // measure each time. The conductor must be empty beforehand.
        GetConductor()->AddMeasures(nullptr, source->GetMeter(m), source->GetBeatGrouping(m), n, FinalBarline::Stays);
    }
    return n;
}

// Content starts m_start's slice into measure 0, so that offset is added to the length. With a
// clip that starts 480 ticks into its measure and a destination region of 1920 ticks, the end is
// clipboard tick 2400, or measure 1 at 480 in 4/4.
CLocation CClipboard::regionEndFor(CConductor* destination, const CLocation& start, const CLocation& end) {
    const LONG length = destination->GetTickOfLocation(end) - destination->GetTickOfLocation(start);
    return GetConductor()->GetLocationOfTick(length + m_start.m_slice.ToTicks());
}

int CClipboard::Copy(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
                     bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part) {
    return copyRange(filter, start, end, skipOffset, includeConductor, firstTrack, lastTrack, part, false);
}

int CClipboard::Cut(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
                    bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part) {
    return copyRange(filter, start, end, skipOffset, includeConductor, firstTrack, lastTrack, part, true);
}

// Walks the part's staves in order, skips those before firstTrack, and copies each track up to
// lastTrack into a new clipboard track. The source conductor, if wanted, takes a round of the loop
// before any staff does. A COndrelException rolls the source back and gives 0.
int CClipboard::copyRange(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end, LONG skipOffset,
                          bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part,
                          bool cut) {
    CSong* source = firstTrack ? firstTrack->GetSong() : nullptr;
    if (!source) KE_INTERNAL_ERROR();
    // Copying splits the source's notes at the region's edges and joins them
    // again; a transaction that is always rolled back takes even that back.
    std::unique_ptr<CUndoManager> own;
    CUndoManager* undo = source->GetActiveUndoManager();
    if (!undo) {
        own = std::make_unique<CUndoManager>(1);
        undo = own.get();
    }
    // Asked for again instead of reusing undo, which may be the temporary manager made above and
    // not the source's own.
    CUndoManager* sourceUndo = source->GetActiveUndoManager();
    Clear();
    const bool open = undo->BeginTransaction(cut ? "Cut to Clipboard" : "Copy to Clipboard", 0) != nullptr;
    try {
        if (!GetCurrentStaffArrangement()) {
            auto* created = new CStaffArrangement(nullptr, GetPartList(), Placement::After);
            ReplaceCurrentStaffArrangement(nullptr, created);
        }
        CStaffArrangement* own_part = GetCurrentStaffArrangement();
        // The staves are rebuilt from none, conductor first, so that the staff order follows the
        // order in which tracks are added below.
        own_part->DeleteStaves(nullptr, 0);
        own_part->AddStaffDescription(nullptr, GetConductor(), Placement::After, nullptr);

        CConductor* sourceConductor = source->GetConductor();
        const int count = makeMeasures(sourceConductor, start, end);
        m_start = start;
        m_nLength = sourceConductor->GetTickOfLocation(end) - sourceConductor->GetTickOfLocation(start);
        m_bConductorCopied = 0;
        if (!part) missingPart(193);

        SCopyRegionOptions options;
        options.clefsEverywhere = true;
        options.skipOffset = skipOffset;
        options.ramp = false;
        bool started = false;
        bool withConductor = includeConductor;
        POSITION pos = nullptr;
        CStaffDescription* staff = part->GetFirstStaffDescription(pos, 0);
        while (staff) {
            CTrack* considered = withConductor ? sourceConductor : staff->GetTrack();
            if (considered && (considered == firstTrack || withConductor || started)) {
                CTrack* destination = nullptr;
                if (considered->IsConductor()) {
                    destination = GetConductor();
                    m_bConductorCopied = 1;
                } else {
                    destination = GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
                    if (!destination) KE_INTERNAL_ERROR();
                    own_part->AddStaffDescription(nullptr, destination, Placement::After, nullptr);
                    destination->EnsureMeasureCount(nullptr, count);
                    destination->LinkToSourceTrack(nullptr, considered);
                }
                // The region keeps its offset within the measure: a copy from measure 7 at 480
                // lands in measure 0 at 480.
                destination->CopyRegion(nullptr, filter, considered, options, start, end, CLocation(0, start.m_slice));
                // Clearing must follow the copy, which still reads this track's content.
                if (cut) considered->ClearRegion(sourceUndo, filter, start, end, true);
            }
            if (considered == firstTrack) {
                started = true;
                withConductor = false;
            } else if (withConductor) {
                withConductor = false;
                // The conductor's round used up no staff, so the same staff is considered again,
                // now with its own track.
                continue;
            }
            if (considered == lastTrack || (!lastTrack && started)) break;
            staff = part->GetNextStaffDescription(pos, 0);
        }
    } catch (const COndrelException&) {
        if (open) undo->RollBackTransaction();
        return 0;
    }
    if (open) {
        if (cut)
            undo->EndTransaction(true, true);
        else
            undo->RollBackTransaction();
    }
    return 1;
}

// Pairs the part's staves from firstTrack on with the clipboard's tracks, until lastTrack is
// reached or either side runs out. Each target region is cleared and then filled, and a
// COndrelException rolls all of it back.
int CClipboard::Paste(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end,
                      bool includeConductor, CTrack* firstTrack, CTrack* lastTrack, CStaffArrangement* part) {
    if (m_nLength <= 0) return 0;
    CSong* destination = firstTrack ? firstTrack->GetSong() : nullptr;
    if (!destination) KE_INTERNAL_ERROR();
    CUndoManager* undo = destination->GetActiveUndoManager();
    const bool open = undo && undo->BeginTransaction("Paste from Clipboard", 0) != nullptr;
    try {
        CConductor* conductor = destination->GetConductor();
        const CLocation clipStart(0, m_start.m_slice);
        const CLocation clipEnd = regionEndFor(conductor, start, end);
        if (!part) missingPart(394);

        SCopyRegionOptions options;
        CTrackList* clips = GetTrackList();
        POSITION clipPos = nullptr;
        CTrack* source = clips->GetFirstTrack(clipPos);
        bool conductorPending = m_bConductorCopied != 0;
        bool started = false;
        bool withConductor = includeConductor;
        // Without a filter, or with neither flag set, the conductor's round pastes nothing unless
        // the conductor is firstTrack itself.
        const bool conductorAllowed = filter && (filter->conductorSlices || filter->conductorChordNames);
        bool done = false;
        POSITION pos = nullptr;
        CStaffDescription* staff = part->GetFirstStaffDescription(pos, 0);
        while (staff && !done) {
            CTrack* target = withConductor ? conductor : staff->GetTrack();
            if (target && (target == firstTrack || (withConductor && conductorAllowed) || started)) {
                bool paste = true;
                if (conductorPending) {
                    // The clipboard's conductor content is for the destination conductor only.
                    conductorPending = false;
                    if (!target->IsConductor() && !(source = nextTrack(clips, clipPos))) paste = false;
                } else if (target->IsConductor()) {
                    staff = part->GetNextStaffDescription(pos, 0);
                    target = staff ? staff->GetTrack() : nullptr;
                    if (!target) paste = false;
                } else if (source->IsConductor()) {
                    // The clipboard's list begins with its conductor even when no conductor
                    // content was copied, so an ordinary track steps past it to the first real
                    // clip.
                    if (!(source = nextTrack(clips, clipPos))) paste = false;
                }
                if (!paste) break;
                target->ClearRegion(undo, filter, start, end, true);
                target->CopyRegion(undo, filter, source, options, clipStart, clipEnd, start);
                const int after = end.m_measure + (clipEnd.m_slice.IsZero() ? 0 : 1);
                if (after < firstTrack->GetMeasureCount())
                    firstTrack->GetMeasure(after, undo, CreateMissing::No)->SetKeyChangeFlag(undo, 1);
                // When the clips run out, the remaining staves keep their content; clips are not
                // repeated.
                if (!(source = nextTrack(clips, clipPos))) done = true;
            }
            if (target == firstTrack) {
                started = true;
                withConductor = false;
            } else if (withConductor) {
                withConductor = false;
                continue;
            }
            if (target == lastTrack || (!lastTrack && started)) break;
            if (staff) staff = part->GetNextStaffDescription(pos, 0);
        }
    } catch (const COndrelException&) {
        if (open) undo->RollBackTransaction();
        return 0;
    }
    if (open) undo->EndTransaction(true, true);
    return 1;
}

// Removes the song's other tracks, then refills it clip by clip: the conductor's content goes into
// the song's existing conductor, and each other clip becomes a new track at the tail, so the order
// is kept.
int CClipboard::CopyToSong(CSong* song) {
    CUndoManager* undo = song->GetActiveUndoManager();
    song->GetTrackList()->RemoveNonConductorTracks(undo, 1);
    CTrackList* clips = GetTrackList();
    POSITION pos = nullptr;
    for (CTrack* clip = clips->GetFirstTrack(pos); clip; clip = pos ? clips->GetNextTrack(pos) : nullptr) {
        CTrack* target = nullptr;
        if (clip->IsConductor()) {
            song->GetConductor()->CopyFrom(undo, static_cast<CConductor*>(clip));
            target = song->GetConductor();
        } else {
            target = new CTrack(undo, song->GetTrackList(), 0);
            song->GetTrackList()->AddTailUndoable(undo, target);
            target->CopyContentsFrom(clip);
        }
        target->LinkToSourceTrack(undo, clip);
    }
    song->EnsurePartsShowAllTracks(undo);
    song->MarkAllMeasuresDirty(1);
    return 1;
}

// Unlike copyRange, this takes the tracks as a list, opens no transaction and adds no staves to
// the clipboard's part. The tracks must share one song, because the first one's conductor supplies
// the meters and the length for all of them.
void CClipboard::CopyTracks(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end,
                            const std::vector<CTrack*>& tracks) {
    Clear();
    if (tracks.empty()) return;
    CConductor* sourceConductor = tracks.front()->GetConductor();
    const int count = makeMeasures(sourceConductor, start, end);
    m_start = start;
    m_nLength = sourceConductor->GetTickOfLocation(end) - sourceConductor->GetTickOfLocation(start);
    m_bConductorCopied = 0;
    SCopyRegionOptions options;
    options.clefsEverywhere = true;
    options.ramp = false;
    for (CTrack* track : tracks) {
        CTrack* destination = nullptr;
        if (track->IsConductor()) {
            destination = GetConductor();
            m_bConductorCopied = 1;
        } else {
            destination = GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
            if (!destination) KE_INTERNAL_ERROR();
            destination->EnsureMeasureCount(nullptr, count);
        }
        destination->CopyRegion(nullptr, filter, track, options, start, end, CLocation(0, start.m_slice));
    }
}

// Pairs tracks and clips by position, so the list must have the order used for copying, with the
// conductor first if it was copied. With fewer tracks than clips the rest stay unused; with more,
// an internal error is raised after the earlier tracks have been filled.
void CClipboard::PasteTracks(CUndoManager* undo, const CEventCopyFilter* filter, const CLocation& start,
                             const CLocation& end, const std::vector<CTrack*>& tracks) {
    if (m_nLength <= 0 || tracks.empty()) return;
    const CLocation clipStart(0, m_start.m_slice);
    const CLocation clipEnd = regionEndFor(tracks.front()->GetConductor(), start, end);
    SCopyRegionOptions options;
    CTrackList* clips = GetTrackList();
    POSITION pos = nullptr;
    CTrack* clip = clips->GetFirstTrack(pos);
    // The clipboard's conductor is the first of its tracks only when one was copied.
    if (!m_bConductorCopied) clip = nextTrack(clips, pos);
    for (CTrack* track : tracks) {
        if (!clip) KE_INTERNAL_ERROR();
        track->CopyRegion(undo, filter, clip, options, clipStart, clipEnd, start);
        clip = nextTrack(clips, pos);
    }
}

}  // namespace KE
