/*
 * Holds a song together: it owns the tracks, parts, fonts, page texts and undo history, and it
 * loads, saves and edits them. An edit runs from BeginTransaction through the setters to
 * EndTransaction, which checks the changed measures, lets the host's callback accept the result
 * and rolls back when either fails. Undoable setters call PrepareModify before they assign, so
 * that the old values reach the snapshot, and many then mark what must be laid out again. Loading
 * builds the song from an archive, attaches the callbacks, turns undo on and reports a partly read
 * song as a warning.
 */
#include "scrivel/song/Song.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/InputFile.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoAtom.h"
#include "undo/UndoTransaction.h"
#include "undo/UndoableObList.h"

namespace KE {

IMPLEMENT_SERIAL(CSong, CObject, VERSIONABLE_SCHEMA | 600)

const char* const CSong::kAutoChannelMessage =
    "Some tracks in file %s had auto MIDI channel assignments, by which MIDI channels are dynamically assigned "
    "during playback. In version 2.6 and later of this Ondrel software, auto MIDI channel assignments have been "
    "replaced with fixed MIDI channels that are assigned to tracks (staves) at the time the tracks are "
    "created.\n\nThe auto MIDI channel assignments in file %s have been replaced with fixed MIDI channels.  "
    "However, there are more than 16 tracks in this song file.  Therefore, some channels (starting with "
    "channel 1) have been assigned to two tracks.";

// ---- construction ----

CSong::CSong() : CUndoObj(nullptr), m_UndoManager(1) {
    // A song made this way has no tracks, conductor, fonts or current part yet, which is why
    // methods such as GetConductor test those pointers for null.
    m_pPartList = new CListStaffArrangement(nullptr);
    m_pPartList->SetSong(this);
    m_pNoteDurations = new CNoteDurationAdjustmentTable();
    m_pPickupOptions = new CPickupBeatsOptions();
}

CSong::CSong(SongBeforeChangeFn beforeChange, SongAfterEditFn afterEdit, void* userData, int fontFlag)
    : CUndoObj(nullptr), m_UndoManager(1) {
    m_pfnBeforeChange = beforeChange;
    m_pfnAfterEdit = afterEdit;
    m_pUserData = userData;
    m_bUndoEnabled = 1;
    // A new song starts with a conductor and one part, which becomes the current one. The null
    // managers keep this setup out of the undo history.
    m_pTrackList = new CTrackList(nullptr, this, /*withConductor=*/true);
    m_pSysExList = new CNamedSysExList(nullptr);
    m_pPartList = new CListStaffArrangement(nullptr);
    m_pPartList->SetSong(this);
    auto* part = new CStaffArrangement(nullptr, m_pPartList, Placement::After);
    part->SetName(nullptr, kNewPartName, /*unique=*/false);
    m_pCurrentPart = part;
    m_pFontManager = new CSongFontManager(nullptr, this, fontFlag != 0);
    m_pNoteDurations = new CNoteDurationAdjustmentTable();
    m_pPickupOptions = new CPickupBeatsOptions();
}

// The order is history, handles, then the owned objects. The handle loop ends only because each
// handle's destructor unlinks it from m_Handles, so that unlinking must stay in place.
CSong::~CSong() {
    // The history goes first: undo snapshots own handles of their own (a
    // view's saved selection) and take them out of the list as they die.
    SetUndoEnabled(0);
    // Handles still registered belong to views that outlive nothing of the song.
    while (COndrelPtrListEntry* handle = m_Handles.GetHead()) delete handle;
    if (!IsReleased()) CSong::OnDelete(nullptr);
    // OnDelete does not drop these two, so they are freed here whether or not the song was already
    // released.
    delete m_pNoteDurations;
    m_pNoteDurations = nullptr;
    if (m_pPickupOptions) m_pPickupOptions->DeleteUndoable(nullptr);
    m_pPickupOptions = nullptr;
}

void CSong::OnDelete(CUndoManager* undo) {
    // Each part goes even when another cannot (a song read half way); the
    // first failure is raised once all are gone.
    std::exception_ptr failure;
    auto drop = [&](CUndoObj* child) {
        if (!child) return;
        try {
            child->DeleteUndoable(undo);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    drop(m_pTrackList);
    drop(m_pSysExList);
    drop(m_pPageTexts);
    drop(m_pPartList);
    drop(m_pFontManager);
    // Cleared even after a failure, before it is raised again, so a second call finds nothing to
    // drop. The current part is only forgotten, since it belongs to the part list.
    m_pTrackList = nullptr;
    m_pSysExList = nullptr;
    m_pPageTexts = nullptr;
    m_pPartList = nullptr;
    m_pCurrentPart = nullptr;
    m_pFontManager = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void CSong::Serialize(CArchive& ar) { CSongFile::Serialize(*this, ar); }

int CSong::HasPageTexts() const { return m_pPageTexts && !m_pPageTexts->IsEmpty() ? 1 : 0; }

void CSong::SetPageTextList(CUndoManager* undo, CUndoableObList* list) {
    // The snapshot must be taken before the pointer changes. The list replaced is not deleted
    // here.
    PrepareModify(undo);
    m_pPageTexts = list;
}

void CSong::SetHostCallbacks(SongBeforeChangeFn beforeChange, SongAfterEditFn afterEdit, void* userData) {
    m_pfnBeforeChange = beforeChange;
    m_pfnAfterEdit = afterEdit;
    m_pUserData = userData;
}

int CSong::SetUndoEnabled(int enabled) {
    int previous = m_bUndoEnabled;
    m_bUndoEnabled = enabled ? 1 : 0;
    // Turning undo off discards the history, so turning it on again starts with nothing to undo.
    if (!m_bUndoEnabled) m_UndoManager.ClearAll();
    return previous;
}

CUndoManager* CSong::setterManager(CUndoManager* given) {
    if (given) return given;
    return GetActiveUndoManager();
}

// ---- transactions ----

int CSong::BeginTransaction(const std::string& name, UINT commandId) {
    if (m_pfnBeforeChange) m_pfnBeforeChange(this, m_pUserData);
    if (m_bUndoEnabled) {
        m_UndoManager.BeginTransaction(name.c_str(), int(commandId));
        // Changed measures are combined by minimum, so INT_MAX stands for none yet.
        m_nLowestChangedMeasure = INT_MAX;
        m_nChangeFlags = 0;
    }
    m_bTracksChanged = 0;
    m_bStavesChanged = 0;
    SetLastEngineError(0, nullptr, nullptr);
    return 1;
}

int CSong::ContinueTransaction(const std::string& name, UINT commandId) {
    // Only a closed transaction can take further changes; inside an open one
    // the continued edit nests like any other.
    CUndoTransaction* last = m_UndoManager.GetLastCompletedTransaction();
    // Two edits in a row with the same command id become one undo step, and the before-change
    // callback is not called for the second. A different id begins a new step.
    if (m_bUndoEnabled && !m_UndoManager.IsTransactionOpen() && last && last->GetCommandId() == int(commandId))
        return ReopenTransaction(last);
    return BeginTransaction(name, commandId);
}

int CSong::ReopenTransaction(CUndoTransaction*) {
    SetLastEngineError(0, nullptr, nullptr);
    if (!m_bUndoEnabled) return 1;
    // The manager reopens its newest transaction, whichever one is named.
    // While a transaction is open nothing can be reopened; a nested one keeps
    // the caller's end from closing the open transaction early.
    if (m_UndoManager.IsTransactionOpen() || !m_UndoManager.ReopenLastTransaction())
        m_UndoManager.BeginTransaction("Internal transaction", 0);
    return 1;
}

int CSong::RollbackTransaction(LONG measure) {
    if (!m_bUndoEnabled) return 1;
    m_UndoManager.RollBackTransaction();
    // Inside an outer transaction the host is not called; it hears of a rollback only when no
    // transaction is left open.
    if (m_pfnAfterEdit && !m_UndoManager.IsTransactionOpen()) return m_pfnAfterEdit(this, m_pUserData, measure);
    return 1;
}

// Runs the checks that edits have asked for. The flag on the track saves walking the measures of
// tracks with no request, and CreateMissing::No keeps the walk from adding measures.
void CSong::runEntryChecks() {
    if (!m_pTrackList) return;
    POSITION pos = m_pTrackList->GetHeadPosition();
    while (pos) {
        CTrack* track = m_pTrackList->GetNext(pos);
        if (!track->HasMeasureToCheck()) continue;
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            CTrackMeasure* measure = track->GetMeasure(i, nullptr, CreateMissing::No);
            if (measure && measure->HasEntryCheckRequest())
                measure->EntryCheck(/*checkZones=*/true, /*checkZoneTies=*/true);
        }
        track->SetMeasureToCheck(false);
    }
}

// Drops requests without running them, so a failed or rolled back edit leaves none for the next
// one. After a successful runEntryChecks the track flags are already off, and only requests made
// since then are found.
void CSong::clearEntryCheckRequests() {
    if (!m_pTrackList) return;
    POSITION pos = m_pTrackList->GetHeadPosition();
    while (pos) {
        CTrack* track = m_pTrackList->GetNext(pos);
        if (!track->HasMeasureToCheck()) continue;
        for (int i = 0; i < track->GetMeasureCount(); ++i)
            if (CTrackMeasure* measure = track->GetMeasure(i, nullptr, CreateMissing::No))
                measure->ClearEntryCheckRequest();
        track->SetMeasureToCheck(false);
    }
}

int CSong::EndTransaction(LONG measure, bool setModified) {
    bool kept = true;
    try {
        runEntryChecks();
        // The checks come first so that the host sees the measures after them. Nested ends skip
        // the callback. A zero from the host refuses the edit and takes the same path as a failed
        // check.
        if (m_pfnAfterEdit && m_UndoManager.GetDepth() <= 1) {
            if (!m_pfnAfterEdit(this, m_pUserData, measure)) ThrowEngineException();
            m_bTracksChanged = 0;
            m_bStavesChanged = 0;
        }
    } catch (const COndrelException&) {
        // With undo off there is nothing to roll back to, so the changes stay and the caller gets
        // an exception instead of a 0.
        if (!m_bUndoEnabled) {
            clearEntryCheckRequests();
            ThrowEngineException();
        }
        kept = false;
        // The host is called again after the rollback so that it can show the restored song; this
        // time its answer is ignored.
        m_UndoManager.RollBackTransaction();
        if (m_pfnAfterEdit) m_pfnAfterEdit(this, m_pUserData, measure);
    }
    // A rolled back transaction is already closed, so only a kept one is ended, and only a kept
    // one can mark the song modified.
    if (kept) {
        if (setModified) m_bModified[0] = m_bModified[1] = 1;
        if (m_bUndoEnabled) m_UndoManager.EndTransaction(1, 1);
    }
    clearEntryCheckRequests();
    return kept ? 1 : 0;
}

// ---- what a score asks ----

void CSong::SetMinimumMeasureCount(LONG n) {
    // Holds an index, not a count: n of 8 raises it to 7, and a smaller n does not lower it.
    if (m_nHighestLaidOut < n - 1) m_nHighestLaidOut = n - 1;
}

void CSong::MarkConductorMeasureDirty(LONG measure) {
    CConductor* conductor = GetConductor();
    if (!conductor) return;
    if (CTrackMeasure* m = conductor->GetMeasure(measure, nullptr, CreateMissing::No)) m->MarkDirty();
}

// Returns false with layout untouched when there is no current part. The six margins come in a
// fixed order, from first page top to gutter, which the assignments below must follow.
bool CSong::GetCurrentPageLayout(CScorePageLayout& layout) {
    if (!m_pCurrentPart) return false;
    int margins[6];
    int units = 1, odd = 0;
    m_pCurrentPart->GetPageLayout(&units, margins, &odd);
    layout.units = units;
    layout.firstPageTop = margins[0];
    layout.top = margins[1];
    layout.bottom = margins[2];
    layout.left = margins[3];
    layout.right = margins[4];
    layout.gutter = margins[5];
    layout.oddPagesOnLeft = odd;
    return true;
}

// ---- structure ----

CConductor* CSong::GetConductor() const { return m_pTrackList ? m_pTrackList->GetConductor() : nullptr; }

// The cast selects the const overload; without it this function would call itself without end.
CConductor* CSong::GetConductor() { return static_cast<const CSong*>(this)->GetConductor(); }

CTrack* CSong::GetConductorTrack() { return GetConductor(); }

CPartFonts* CSong::GetCurrentFontPart() { return m_pCurrentPart; }

LONG CSong::GetFirstPageNumber() { return m_pCurrentPart ? m_pCurrentPart->GetFirstPageNumber() : 1; }

CTrack* CSong::GetFirstTrack(POSITION& position, int skipConductor) const {
    if (!m_pTrackList) {
        position = nullptr;
        return nullptr;
    }
    CTrack* track = m_pTrackList->GetFirstTrack(position);
    // Only the first track is tested, so skipping relies on the conductor standing at the head of
    // the list.
    if (track && skipConductor && track->IsConductor()) track = GetNextTrack(position);
    return track;
}

CTrack* CSong::GetNextTrack(POSITION& position) const {
    return (m_pTrackList && position) ? m_pTrackList->GetNextTrack(position) : nullptr;
}

// Reaches the conductor too, and passes over measures not yet made. With dirty false it only takes
// the flag away.
void CSong::MarkAllMeasuresDirty(bool dirty) {
    POSITION pos = nullptr;
    for (CTrack* track = GetFirstTrack(pos, 0); track; track = GetNextTrack(pos)) {
        for (int i = 0; i < track->GetMeasureCount(); ++i) {
            CTrackMeasure* measure = track->GetMeasure(i, nullptr, CreateMissing::No);
            if (!measure) continue;
            if (dirty)
                measure->MarkDirty();
            else
                measure->SetDirtyFlag(false);
        }
    }
}

void CSong::InvalidateMeasureLayouts(CUndoManager* undo) {
    if (CConductor* conductor = GetConductor()) conductor->MarkAllLayoutsChanged(undo);
}

// PrepareModify makes sure the open transaction has a snapshot of this song, so that GetAtom can
// find it. The callers then write into that snapshot and not into the song's own fields. Null
// comes back without an open transaction, and the change is then not noted.
CSongUndoSnapshot* CSong::savedForOpenTransaction(CUndoManager* undo) {
    if (!undo || !undo->IsTransactionOpen()) return nullptr;
    PrepareModify(undo);
    CUndoAtom* atom = GetAtom(undo);
    return atom ? dynamic_cast<CSongUndoSnapshot*>(atom->GetData()) : nullptr;
}

// Starting from INT_MAX, changes at measures 12, 5 and 9 in one transaction leave 5.
void CSong::SetUndoableLayoutValue(CUndoManager* undo, int measure) {
    // A second change in the same transaction must not narrow what the first
    // one asked to lay out again.
    if (CSongUndoSnapshot* saved = savedForOpenTransaction(undo))
        saved->lowestChangedMeasure = std::min(saved->lowestChangedMeasure, measure);
}

void CSong::SetUndoableLayoutFlags(CUndoManager* undo, int flags) {
    if (CSongUndoSnapshot* saved = savedForOpenTransaction(undo)) saved->changeFlags |= flags;
}

void CSong::EnsurePartsShowAllTracks(CUndoManager* undo) {
    if (m_pPartList && m_pTrackList) m_pPartList->EnsureAllTracks(undo, m_pTrackList);
}

void CSong::HideSilentStaves(CUndoManager* undo) {
    if (!m_pCurrentPart) return;
    POSITION pos = nullptr;
    for (CTrack* track = GetFirstTrack(pos, 1); track; track = GetNextTrack(pos)) {
        // A silent track that carries lyrics keeps its staff. Staves are only hidden here; one
        // hidden earlier is not shown again when its track gains notes.
        if (track->HasSoundingEvents() || track->HasLyrics()) continue;
        if (CStaffDescription* staff = m_pCurrentPart->FindStaffDescriptionOfTrack(track))
            staff->SetHiddenState(undo, kStaffHidden);
    }
}

// Records with exactly the manager given and marks no measures dirty, unlike
// SetCurrentStaffArrangement, so the caller must see to any new layout.
void CSong::ReplaceCurrentStaffArrangement(CUndoManager* undo, CStaffArrangement* part) {
    PrepareModify(undo);
    m_pCurrentPart = part;
}

// ---- loading and saving ----

namespace {

const char kSongFileDamagedText[] = "The song file is damaged or incomplete and cannot be read.";

// Inside a catch block: why the song file could not be read.
CEngineResult ReadFailure() {
    return CEngineResult::FromCurrentException("song file", kDamagedFileError, kSongFileDamagedText);
}

}  // namespace

// A read that ended its later passes early: the song is what could be read,
// never a clean load.
CEngineResult CSong::reportIncompleteRead(const std::string& shownName, bool quiet) {
    // Both modified flags go on because the song in memory no longer matches its file. The quiet
    // flag holds back only the message; the warning is returned either way.
    if (!m_bReadIncomplete) return CEngineResult::Success();
    m_bModified[0] = m_bModified[1] = 1;
    std::string text = CSongFile::kDamagedFileMessage;
    const std::string name = shownName.empty() ? std::string() : " \"" + shownName + "\"";
    for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, name);
    if (!quiet) ShowHostMessage(text.c_str());
    return CEngineResult::Warning(kMissingPassEndError, text);
}

// For an archive that is already open. The caller owns the song returned, and null means that the
// archive held none.
CSong* CSong::ReadSong(CArchive& ar, const CSongLoadOptions& options) {
    CSong* song = readSong(ar, options, std::string());
    if (song) song->reportIncompleteRead(song->GetFileName(1), options.quiet);
    return song;
}

// Reads the object, then adds what loading must supply: callbacks, undo, standard parts for
// schemas below 522 and fixed channels. The song is a bare pointer until it is returned, so the
// catch deletes it before passing the failure on.
CSong* CSong::readSong(CArchive& ar, const CSongLoadOptions& options, const std::string& shownName) {
    CSong* song = CSongFile::ReadSongObject(ar);
    if (!song) return nullptr;
    try {
        song->SetHostCallbacks(options.beforeChange, options.afterEdit, options.userData);
        song->SetUndoEnabled(1);
        if (song->m_nFileSchema < 522) CSongFile::CreateStandardParts(*song);
        int overflow = 0;
        if (song->m_pTrackList) song->m_pTrackList->AssignAutoChannels(nullptr, &overflow);
        if (overflow && !options.quiet) {
            std::string name = song->GetFileName(1);
            std::string text = kAutoChannelMessage;
            for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, name);
            ShowHostMessage(text.c_str());
        }
    } catch (...) {
        delete song;
        throw;
    }
    return song;
}

CEngineResult CSong::LoadFromFile(const std::string& path, const CSongLoadOptions& options,
                                  std::unique_ptr<CSong>& song) {
    // Whatever the caller held is released first, so a failed load leaves no song rather than the
    // old one.
    song.reset();
    CUndoManager::SetCurrentUndoManager(nullptr);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!CInputFile::ReadFile(path, bytes, &reason))
        return CEngineResult::Failure(kFileOpenError, "The song file cannot be opened: " + reason + ".");
    if (bytes.empty()) return CEngineResult::Failure(kFileOpenError, "The song file is empty.");
    try {
        CArchive ar(bytes.data(), bytes.size());
        song.reset(readSong(ar, options, path));
        if (!song) return CEngineResult::Failure(kDamagedFileError, "The file holds no song.");
    } catch (...) {
        return ReadFailure();
    }
    // A partly read song comes back together with a warning, so a result other than plain success
    // does not mean that song is empty.
    return song->reportIncompleteRead(path, options.quiet);
}

CEngineResult CSong::LoadFromMemory(const void* data, size_t size, const CSongLoadOptions& options,
                                    std::unique_ptr<CSong>& song) {
    // This path does not go through readSong, and so skips its standard parts for old schemas and
    // its assignment of fixed channels.
    song.reset();
    CUndoManager::SetCurrentUndoManager(nullptr);
    try {
        CArchive ar(data, size);
        song.reset(CSongFile::ReadSongObject(ar));
        if (!song) return CEngineResult::Failure(kDamagedFileError, "The data holds no song.");
        song->SetHostCallbacks(options.beforeChange, options.afterEdit, options.userData);
        song->SetUndoEnabled(1);
        song->m_UndoManager.ClearAll();
    } catch (...) {
        // Here song may already be set when a later step throws, so it is emptied. In
        // LoadFromFile, readSong deletes its own.
        song.reset();
        return ReadFailure();
    }
    return song->reportIncompleteRead(std::string(), options.quiet);
}

CEngineResult CSong::SaveToFile(const std::string& path) { return CSongFile::WriteFile(*this, path); }

void CSong::SaveToMemory(std::vector<std::uint8_t>& out) { CSongFile::Write(*this, out); }

// ---- other ----

CLocation CSong::GetLastDisplayedLocation() const {
    CConductor* conductor = GetConductor();
    int count = conductor ? conductor->GetMeasureCount() : 0;
    // With no measures the result is the measure before the first: number 0 when numbering starts
    // at 1.
    if (!conductor || count == 0) return CLocation(m_nFirstMeasureNumber - 1, g_sliceZero);
    CSlice length = conductor->GetMeasureLengthSlice(count - 1);
    // The last tick inside the last measure: 8 measures numbered from 1, the last one 1920 ticks
    // long, give measure 8, tick 1919.
    return CLocation(m_nFirstMeasureNumber + count - 1, CSlice::FromTicks(length.ToTicks() - 1));
}

void CSong::EnsureInitialVolumes(CUndoManager* undo) {
    POSITION pos = nullptr;
    // The conductor plays on no channel, so it keeps no volume.
    for (CTrack* track = GetFirstTrack(pos, 1); track; track = GetNextTrack(pos))
        track->CreateInitialVolume(undo, track->GetVolume(nullptr, nullptr));
}

void CSong::SetAllOutputDeviceNames(CUndoManager* undo, const std::string& deviceName) {
    POSITION pos = nullptr;
    for (CTrack* track = GetFirstTrack(pos, 0); track; track = GetNextTrack(pos))
        track->SetOutputDeviceName(undo, deviceName);
}

std::string CSong::GetTitle() const {
    // The placeholder counts as no title, and the file name as stored stands in for it.
    if (m_strTitle == "-- Song Title --") return m_strFileName;
    return m_strTitle;
}

std::string CSong::GetFileName(int whole) const {
    if (whole) return m_strFileName;
    size_t cut = m_strFileName.find_last_of("\\/");
    return cut == std::string::npos ? m_strFileName : m_strFileName.substr(cut + 1);
}

// Finds the lowest channel, counted from 0, that no competing track uses. When none is free it
// returns 0 and leaves channel unwritten.
int CSong::FindFreeChannel(int* channel, const char* outputDeviceName, bool drumsAllowed) const {
    bool used[16] = {};
    POSITION pos = nullptr;
    for (CTrack* track = GetFirstTrack(pos, 0); track; track = GetNextTrack(pos)) {
        // A missing device name on either side could mean the same device, so such a track also
        // blocks its channel.
        bool counts = !outputDeviceName || !*outputDeviceName || track->GetOutputDeviceName().empty() ||
                      track->GetOutputDeviceName() == outputDeviceName;
        int c = track->GetMidiChannel();
        if (counts && c >= 0 && c < 16) used[c] = true;
    }
    for (int c = 0; c < 16; ++c) {
        if (c == kDrumChannel && !drumsAllowed) continue;
        if (!used[c]) {
            if (channel) *channel = c;
            return 1;
        }
    }
    return 0;
}

void CSong::SetImportKey(int count, int kind, int major) {
    m_ImportKey.count = count;
    m_ImportKey.kind = kind;
    m_ImportKey.major = major;
}

// ---- setters ----

#define KE_SONG_TEXT_SETTER(Name, field)                            \
    void CSong::Name(CUndoManager* undo, const std::string& text) { \
        PrepareModify(setterManager(undo));                         \
        field = text;                                               \
    }
// Each of these records the old text and then stores the new one. None marks measures dirty, so
// redrawing is left to the caller.
KE_SONG_TEXT_SETTER(SetTitle, m_strTitle)
KE_SONG_TEXT_SETTER(SetCopyright, m_strCopyright)
KE_SONG_TEXT_SETTER(SetMusicAuthor, m_strMusicAuthor)
KE_SONG_TEXT_SETTER(SetArranger, m_strArranger)
KE_SONG_TEXT_SETTER(SetLyricist, m_strLyricist)
KE_SONG_TEXT_SETTER(SetCopyist, m_strCopyist)
KE_SONG_TEXT_SETTER(SetOtherInformation, m_strOtherInformation)
#undef KE_SONG_TEXT_SETTER

void CSong::SetFileName(const std::string& name, int cut) {
    m_strFileName = name;
    // Only an extension of exactly three characters is cut: waltz.abc becomes waltz, while
    // waltz.song and a bare .abc stay whole.
    if (cut && name.size() > 4 && name[name.size() - 4] == '.') m_strFileName = name.substr(0, name.size() - 4);
}

void CSong::SetMeasureNumbering(int mode, int interval) {
    PrepareModify(GetActiveUndoManager());
    m_nMeasureNumberMode = mode;
    m_nMeasureNumberInterval = interval;
    InvalidateMeasureLayouts(GetActiveUndoManager());
}

void CSong::SetFirstMeasureNumber(int number) {
    PrepareModify(GetActiveUndoManager());
    m_nFirstMeasureNumber = number;
    MarkAllMeasuresDirty(/*dirty=*/true);
}

void CSong::SetCollapseMultiMeasureRests(int flag) {
    PrepareModify(GetActiveUndoManager());
    m_bCollapseMultiMeasureRests = flag;
    MarkAllMeasuresDirty(/*dirty=*/true);
}

void CSong::SetHideRestingStaves(int flag) {
    PrepareModify(GetActiveUndoManager());
    m_bHideRestingStaves = flag;
    InvalidateMeasureLayouts(GetActiveUndoManager());
}

void CSong::SetPageTurnAnticipation(CUndoManager* undo, int value) {
    // Recorded only when undo is on and a manager is given.
    if (m_bUndoEnabled && undo) PrepareModify(undo);
    m_nPageTurnAnticipation = value;
    MarkAllMeasuresDirty(/*dirty=*/true);
}

void CSong::SetStaffAndSystemGap(CUndoManager* undo, int staffGap, int systemGap) {
    PrepareModify(setterManager(undo));
    m_nStaffGap = staffGap;
    m_nSystemGap = systemGap;
    InvalidateMeasureLayouts(setterManager(undo));
}

void CSong::SetTempoGraphRange(int low, int high) {
    PrepareModify(GetActiveUndoManager());
    m_nTempoGraphLow = low;
    m_nTempoGraphHigh = high;
}

void CSong::GetTempoGraphRange(int* low, int* high) const {
    if (low) *low = m_nTempoGraphLow;
    if (high) *high = m_nTempoGraphHigh;
}

void CSong::SetChordNameDisplayOptions(const SChordNameDisplayOptions& options) {
    PrepareModify(GetActiveUndoManager());
    m_ChordNameOptions = options;
    if (CConductor* conductor = GetConductor()) conductor->MarkAllMeasuresDirty();
}

void CSong::SetViewRangeStart(CUndoManager* undo, int measure) {
    // Runs before the assignment because it needs the old start: going from 10 to 4 or from 4 to
    // 10 both mark from 4 on.
    if (CConductor* conductor = GetConductor())
        conductor->MarkTracksDirty(std::min(m_nViewRangeFirst, measure), INT_MAX);
    PrepareModify(setterManager(undo));
    m_nViewRangeFirst = measure;
}

void CSong::SetViewRangeEnd(CUndoManager* undo, int measure) {
    // Only a later end adds measures to lay out, and they begin at the old end, so this too must
    // come before the assignment. An earlier end just stores the value.
    if (measure > m_nViewRangeLast)
        if (CConductor* conductor = GetConductor())
            conductor->MarkLayoutsChanged(setterManager(undo), m_nViewRangeLast, INT_MAX);
    PrepareModify(setterManager(undo));
    m_nViewRangeLast = measure;
}

void CSong::SetCurrentStaffArrangement(CUndoManager* undo, CStaffArrangement* part) {
    if (part == m_pCurrentPart) return;
    PrepareModify(setterManager(undo));
    m_pCurrentPart = part;
    MarkAllMeasuresDirty(/*dirty=*/true);
}

// ---- undo ----

CUndoSnapshot* CSong::CreateSnapshot() { return new CSongUndoSnapshot; }

// One routine serves both directions, so saving and restoring go through the same field list. The
// cast relies on CreateSnapshot making exactly this type.
void CSong::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CSongUndoSnapshot&>(*snapshot));
}

}  // namespace KE
