#pragma once
// The root of everything a song stores: its track list with the conductor,
// its parts and current part, fonts, page texts, texts and song-wide options.
// The song is also the engine's end of the edit cycle: every change runs
// between BeginTransaction and EndTransaction on the song's own undo manager.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/PartFonts.h"
#include "scrivel/song/OndrelPtrList.h"
#include "scrivel/song/ScoreSong.h"
#include "undo/UndoManager.h"
#include "undo/UndoObj.h"
#include "undo/UndoableObList.h"

class CArchive;

namespace KE {

class CTrack;
class CTrackList;
class CConductor;
class CStaffArrangement;
class CListStaffArrangement;
class CSongFontManager;
class CPickupBeatsOptions;
class CNamedSysExList;
class CUndoableObList;
class CNoteDurationAdjustmentTable;
class CLocation;
class CKeySigDef;
class CScore;
class CStaffSuggestion;
class COutputDevice;
class COutputDeviceConfig;
struct SStaffSuggestionChecks;
class CSong;

// Host callbacks of a song (the application passes its document as user data).
using SongBeforeChangeFn = void (*)(CSong* song, void* userData);
// Returns 0 to refuse the edit, which is then rolled back.
using SongAfterEditFn = int (*)(CSong* song, void* userData, int measure);

// The song's chord-name display choices (five 16-bit values).
struct SChordNameDisplayOptions {
    std::int16_t values[5] = {0, 0, 0, 0, 0};
    bool operator==(const SChordNameDisplayOptions& o) const {
        for (int i = 0; i < 5; ++i)
            if (values[i] != o.values[i]) return false;
        return true;
    }
};

// How a song file is opened.
struct CSongLoadOptions {
    // No message to the host: the caller reports the result's warning itself.
    bool quiet = false;
    SongBeforeChangeFn beforeChange = nullptr;
    SongAfterEditFn afterEdit = nullptr;
    void* userData = nullptr;
};

// Key of the first key signature of an imported MIDI file.
struct SImportKey {
    int count = 0;
    int kind = 0;
    int major = 0;
};

// Undo state of the song. The lowest changed measure and the change flags are
// merged on restore (the smaller measure, the flags or-ed), so that an undo
// widens the re-layout and the changes to report rather than narrowing them.
// Left out: the part list and the note-duration table, made once with the
// song and undoable on their own; the stored options that no undoable edit
// changes (hide instrument names, show transposed pitches, the option words,
// the default velocity, the import key, the event-list filter); and the
// run-time state (file names and format, host callbacks, the undo manager,
// handles, measure numbers, the highest laid-out measure, the change marks of
// tracks, staves and page texts, the last score).
class CSongUndoSnapshot : public CUndoSnapshot {
public:
    CStaffArrangement* currentPart = nullptr;
    CTrackList* trackList = nullptr;
    CNamedSysExList* sysExList = nullptr;
    CUndoableObList* pageTexts = nullptr;
    CSongFontManager* fontTable = nullptr;
    int hideRestingStaves = 1;
    int lowestChangedMeasure = INT_MAX;
    int changeFlags = 0;
    int pageTurnAnticipation = 0;
    int measureNumberMode = 0;
    int measureNumberInterval = 0;
    std::int16_t firstMeasureNumber = 1;
    int collapseMultiMeasureRests = 0;
    int staffGap = 64, systemGap = 96;
    int horizontalSpacing = 100;
    SChordNameDisplayOptions chordNameOptions;
    CPickupBeatsOptions* pickupOptions = nullptr;
    std::string title, copyright, musicAuthor, arranger, lyricist, copyist, otherInformation;
    int viewRangeFirst = 0, viewRangeLast = INT_MAX;
    int tempoGraphLow = 20, tempoGraphHigh = 240;
    int pass613Value = 0;
};

// The song also answers what a score and its drawn objects ask of it
// (CScoreSong) and what its font table asks (CSongFontHost).
class CSong : public CObject, public CUndoObj, public CScoreSong, public CSongFontHost {
    DECLARE_SERIAL(CSong)
    // The song file's frame reads and writes the song's own fields.
    friend class CSongFile;
    friend class CSongFileFrame;

public:
    // For dynamic creation while a song file is read: undo off, no tracks.
    CSong();
    // A new song: undo on, a track list holding a new conductor, one part "<new part>".
    CSong(SongBeforeChangeFn beforeChange, SongAfterEditFn afterEdit, void* userData, int fontFlag);
    ~CSong() override;
    CSong(const CSong&) = delete;
    CSong& operator=(const CSong&) = delete;

    // The whole song file frame (CSongFile).
    void Serialize(CArchive& ar) override;

    void SetHostCallbacks(SongBeforeChangeFn beforeChange, SongAfterEditFn afterEdit, void* userData);
    // Returns the previous setting; switching off clears the undo history.
    int SetUndoEnabled(int enabled);
    int IsUndoEnabled() const { return m_bUndoEnabled; }
    CUndoManager* GetUndoManager() { return &m_UndoManager; }
    // The manager that edits pass on: the song's own when undo is on, else none.
    CUndoManager* GetActiveUndoManager() { return m_bUndoEnabled ? &m_UndoManager : nullptr; }

    // ---- transactions ----
    // Each returns 1; a transaction is opened only while undo is on.
    int BeginTransaction(const std::string& name, UINT commandId) override;
    int ContinueTransaction(const std::string& name, UINT commandId) override;
    int ReopenTransaction(CUndoTransaction* transaction) override;
    // The after-edit callback's answer when it was called, else 1.
    int RollbackTransaction(LONG measure) override;
    // 1 when the edit was kept, 0 when a check or the host refused it and it
    // was rolled back. With undo off a refusal is raised to the caller.
    int EndTransaction(LONG measure, bool setModified) override;

    // ---- what a score asks of its song ----
    CUndoManager* GetEnabledUndoManager() override { return GetActiveUndoManager(); }
    bool IsPlaying() const override { return false; }
    void SetSelectionChanged() override { m_bSelectionChanged = 1; }
    void SetMinimumMeasureCount(LONG n) override;
    void RegisterScore(CScore* score) override { m_pLastScore = score; }
    void MarkConductorMeasureDirty(LONG measure) override;
    CConductor* GetConductor() override;
    CTrack* GetConductorTrack() override;
    CStaffArrangement* GetCurrentPart() override { return m_pCurrentPart; }
    bool GetCurrentPageLayout(CScorePageLayout& layout) override;
    CSongFontManager* GetSongFontManager() override { return m_pFontManager; }
    COndrelPtrList& GetOndrelPtrList() override { return m_Handles; }
    void SetPageTextsChanged() override { m_bPageTextsChanged = 1; }
    LONG GetFirstPageNumber() override;
    LONG GetFirstMeasureNumber() override { return m_nFirstMeasureNumber; }
    // The font table's way to the current part.
    CPartFonts* GetCurrentFontPart() override;

    // ---- structure ----
    CTrackList* GetTrackList() const { return m_pTrackList; }
    void SetTrackList(CTrackList* list) { m_pTrackList = list; }
    CConductor* GetConductor() const;
    CListStaffArrangement* GetPartList() const { return m_pPartList; }
    CStaffArrangement* GetCurrentStaffArrangement() const { return m_pCurrentPart; }
    CSongFontManager* GetFontManager() const { return m_pFontManager; }
    CPickupBeatsOptions* GetPickupOptions() const { return m_pPickupOptions; }
    CNamedSysExList* GetNamedSysExList() const { return m_pSysExList; }
    CNoteDurationAdjustmentTable* GetNoteDurationTable() const { return m_pNoteDurations; }
    CEventListFilter& GetEventFilter() { return m_EventFilter; }
    // Walks the tracks; with skipConductor the conductor is passed over.
    CTrack* GetFirstTrack(POSITION& position, int skipConductor) const;
    CTrack* GetNextTrack(POSITION& position) const;

    // ---- song-wide marks ----
    // Every existing measure of every track gets its dirty flag set or cleared.
    void MarkAllMeasuresDirty(bool dirty);
    // Marks every conductor measure's layout as changed.
    void InvalidateMeasureLayouts(CUndoManager* undo) override;
    // Inside an open transaction only, they go into the song's record of the
    // transaction, so that undoing the change lays out again from the measure
    // (the lowest one recorded) and with the change flags (all recorded).
    void SetUndoableLayoutValue(CUndoManager* undo, int measure);
    void SetUndoableLayoutFlags(CUndoManager* undo, int flags);
    void EnsurePartsShowAllTracks(CUndoManager* undo);
    // Hides in the current part the staves of tracks without notes or lyrics.
    void HideSilentStaves(CUndoManager* undo);
    // The current part without marking measures dirty.
    void ReplaceCurrentStaffArrangement(CUndoManager* undo, CStaffArrangement* part);

    // ---- song-wide operations (SongWideOperations.cpp) ----
    // A track other than the conductor has notes (with playFilter: and its play flag is clear).
    int HasSoundingTrack(bool playFilter) const;
    // From the last measure down to `start`, the first index where a track has a note; else min(start, count) - 1.
    int GetLastMeasureWithNotes(int start) const;
    int HasNotesInMeasures(int first, int last) const;
    // Deletes measures from the end while no track but the conductor has a
    // note (rests do not count) or an event in them, keeping at least `keep`.
    // Returns how many went.
    int RemoveTrailingEmptyMeasures(CUndoManager* undo, int keep);
    // Measures index..last of this song have the meters of the other song's measures 0, 1, ...
    int MetersMatch(int index, int last, const CSong& other) const;
    int HidesInstrumentSoundChanges() const;
    // Lyrics carrying a line-break mark ("/" or a backslash at either end), in percent.
    double GetKaraokeMarkPercentage() const;
    void AddKaraokeLineBreaks();
    // Every track but the drum tracks (the conductor included); the import key follows.
    void TransposeMeasures(CUndoManager* undo, int semitones, int first, int last);
    void ReplaceKeySignatureInAllTracks(CUndoManager* undo, const CKeySigDef& oldKey, const CKeySigDef& newKey,
                                        int first, int last);
    void SetKeySignatureForAllTracks(int first, int last, const CKeySigDef& key, bool written, bool keyChange);
    void SetConcertPitchForAllParts(CUndoManager* undo, bool showTransposed);
    void SetMeasurementUnits(CUndoManager* undo, LONG units, CStaffArrangement* part);
    // Measures first..last become as many measures as the other song has, with its meters.
    void CopyMeasureMetersFrom(int first, int last, const CSong& other);
    // B moves before A, and in every part where B's staff follows A's, before it too.
    void MoveTrack(CUndoManager* undo, CTrack* a, CTrack* b);
    void MoveTrackBefore(CUndoManager* undo, CTrack* track, CTrack* before);
    // This (new, empty) song becomes the source with its repeats written out;
    // the source keeps its history as it was. 0 when it failed part way.
    int WriteOutRepeats(CSong& source);
    // Appends what the staff set-up probably needs (StaffSuggestion.cpp).
    void FindStaffSuggestions(const SStaffSuggestionChecks& checks, std::vector<CStaffSuggestion>& list) const;

    // ---- loading and saving (the song file, CSongFile) ----
    // A failure leaves `song` empty and the result says why. A file whose
    // later passes end early opens with what was read, marked modified: the
    // result is a success carrying the damaged-file warning, which the host
    // is also shown (unless quiet).
    static CEngineResult LoadFromFile(const std::string& path, const CSongLoadOptions& options,
                                      std::unique_ptr<CSong>& song);
    // Templates and built-in songs: no channel fix-up and no standard parts.
    static CEngineResult LoadFromMemory(const void* data, size_t size, const CSongLoadOptions& options,
                                        std::unique_ptr<CSong>& song);
    // The song that is the archive's next object, completed for editing.
    // Raises on failure; nothing the read created is left behind.
    static CSong* ReadSong(CArchive& ar, const CSongLoadOptions& options);
    // Writes through a temporary file in the target's folder that replaces
    // the target only when complete; on failure the old file is as it was.
    CEngineResult SaveToFile(const std::string& path);
    // The file's bytes (the clipboard and auto-save copies use them). Raises on failure.
    void SaveToMemory(std::vector<std::uint8_t>& out);
    int GetFileSchema() const { return m_nFileSchema; }
    // The last read ended its later passes early (a damaged file).
    int WasReadIncomplete() const { return m_bReadIncomplete; }

    // ---- other ----
    std::string GetTitle() const;
    std::string GetFileName(int whole) const;
    // 1 and the lowest channel 0..15 that no track of the device uses; 0 when
    // all are taken. The drum channel only when drums are allowed.
    int FindFreeChannel(int* channel, const char* outputDeviceName, bool drumsAllowed = false) const;
    // The page-text list belongs to the engraved layer, which makes it; a
    // song without one has no page texts. The song owns and stores it.
    int HasPageTexts() const;
    CUndoableObList* GetPageTextList() const { return m_pPageTexts; }
    void SetPageTextList(CUndoManager* undo, CUndoableObList* list);
    CLocation GetLastDisplayedLocation() const;
    void EnsureInitialVolumes(CUndoManager* undo);
    // ---- output devices of the tracks (SongWideOperations.cpp) ----
    void FallBackToDefaultDevices(CUndoManager* undo, COutputDeviceConfig& config);
    void ResolveTrackOutputDevices(COutputDeviceConfig& config, bool open);
    // The tracks' cached devices, each once, appended to the list.
    void CollectOutputDevices(std::vector<COutputDevice*>& devices) const;
    void ResetOutputDeviceControllers();
    // Playback stop: every device the tracks play on, once.
    void SilenceOutputDevices(bool keepSettings);
    void SetAllOutputDeviceNames(CUndoManager* undo, const std::string& deviceName);
    void SetImportKey(int count, int kind, int major);
    const SImportKey& GetImportKey() const { return m_ImportKey; }

    // ---- flags read by the after-edit callback ----
    int GetTracksChanged() const { return m_bTracksChanged; }
    void SetTracksChanged(int flag) { m_bTracksChanged = flag; }
    int GetStavesChanged() const { return m_bStavesChanged; }
    void SetStavesChanged(int flag) { m_bStavesChanged = flag; }
    int GetPageTextsChanged() const { return m_bPageTextsChanged; }
    void SetPageTextsChanged(int flag) { m_bPageTextsChanged = flag; }
    int GetModified(int which) const { return m_bModified[which ? 1 : 0]; }
    void ClearModified() { m_bModified[0] = m_bModified[1] = 0; }
    int GetLowestChangedMeasure() const { return m_nLowestChangedMeasure; }
    int GetChangeFlags() const { return m_nChangeFlags; }

    // ---- setters ----
    void SetTitle(CUndoManager* undo, const std::string& text);
    void SetCopyright(CUndoManager* undo, const std::string& text);
    void SetMusicAuthor(CUndoManager* undo, const std::string& text);
    void SetArranger(CUndoManager* undo, const std::string& text);
    void SetLyricist(CUndoManager* undo, const std::string& text);
    void SetCopyist(CUndoManager* undo, const std::string& text);
    void SetOtherInformation(CUndoManager* undo, const std::string& text);
    void SetFileName(const std::string& name, int cut);
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    void SetMeasureNumbering(int mode, int interval);
    void SetFirstMeasureNumber(int number);
    void SetCollapseMultiMeasureRests(int flag);
    void SetHideRestingStaves(int flag);
    void SetPageTurnAnticipation(CUndoManager* undo, int value);
    void SetStaffAndSystemGap(CUndoManager* undo, int staffGap, int systemGap);
    void SetTempoGraphRange(int low, int high);
    void GetTempoGraphRange(int* low, int* high) const;
    void SetChordNameDisplayOptions(const SChordNameDisplayOptions& options);
    SChordNameDisplayOptions GetChordNameDisplayOptions() const { return m_ChordNameOptions; }
    void SetViewRangeStart(CUndoManager* undo, int measure);
    void SetViewRangeEnd(CUndoManager* undo, int measure);
    void SetCurrentStaffArrangement(CUndoManager* undo, CStaffArrangement* part);

    // ---- plain accessors ----
    const std::string& GetTitleText() const { return m_strTitle; }
    const std::string& GetCopyright() const { return m_strCopyright; }
    const std::string& GetMusicAuthor() const { return m_strMusicAuthor; }
    const std::string& GetArranger() const { return m_strArranger; }
    const std::string& GetLyricist() const { return m_strLyricist; }
    const std::string& GetCopyist() const { return m_strCopyist; }
    const std::string& GetOtherInformation() const { return m_strOtherInformation; }
    int GetMeasureNumberMode() const { return m_nMeasureNumberMode; }
    int GetMeasureNumberInterval() const { return m_nMeasureNumberInterval; }
    int GetFirstMeasureNumber() const { return m_nFirstMeasureNumber; }
    std::vector<int>& GetMeasureNumberList() { return m_MeasureNumbers; }
    int GetCollapseMultiMeasureRests() const { return m_bCollapseMultiMeasureRests; }
    int GetHideRestingStaves() const { return m_bHideRestingStaves; }
    int GetPageTurnAnticipation() const { return m_nPageTurnAnticipation; }
    int GetStaffGap() const { return m_nStaffGap; }
    int GetSystemGap() const { return m_nSystemGap; }
    int GetViewRangeStart() const { return m_nViewRangeFirst; }
    int GetViewRangeEnd() const { return m_nViewRangeLast; }
    int GetHighestLaidOutMeasure() const { return m_nHighestLaidOut; }
    // The furthest measure a spanning mark reaches; run-time only, it only grows.
    int GetLastUsedMeasure() const { return m_nLastUsedMeasure; }
    void RaiseLastUsedMeasure(int measure) { m_nLastUsedMeasure = std::max(m_nLastUsedMeasure, measure); }
    int GetDefaultVelocity() const { return m_nDefaultVelocity; }
    void SetDefaultVelocity(int velocity) { m_nDefaultVelocity = BYTE(velocity); }
    int GetFileFormatNumber() const { return m_nFileFormat; }

    // ---- undo ----
    void OnDelete(CUndoManager* undo) override;
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CSongUndoSnapshot& s) {
        visit(m_pCurrentPart, s.currentPart);
        visit(m_pTrackList, s.trackList);
        visit(m_pSysExList, s.sysExList);
        visit(m_pPageTexts, s.pageTexts);
        visit(m_pFontManager, s.fontTable);
        visit(m_bHideRestingStaves, s.hideRestingStaves);
        visit(m_nLowestChangedMeasure, s.lowestChangedMeasure,
              [](int& field, int saved) { field = std::min(field, saved); });
        visit(m_nChangeFlags, s.changeFlags, [](int& field, int saved) { field |= saved; });
        visit(m_nPageTurnAnticipation, s.pageTurnAnticipation);
        visit(m_nMeasureNumberMode, s.measureNumberMode);
        visit(m_nMeasureNumberInterval, s.measureNumberInterval);
        visit(m_nFirstMeasureNumber, s.firstMeasureNumber);
        visit(m_bCollapseMultiMeasureRests, s.collapseMultiMeasureRests);
        visit(m_nStaffGap, s.staffGap);
        visit(m_nSystemGap, s.systemGap);
        visit(m_nHorizontalSpacing, s.horizontalSpacing);
        visit(m_ChordNameOptions, s.chordNameOptions);
        visit(m_pPickupOptions, s.pickupOptions);
        visit(m_strTitle, s.title);
        visit(m_strCopyright, s.copyright);
        visit(m_strMusicAuthor, s.musicAuthor);
        visit(m_strArranger, s.arranger);
        visit(m_strLyricist, s.lyricist);
        visit(m_strCopyist, s.copyist);
        visit(m_strOtherInformation, s.otherInformation);
        visit(m_nViewRangeFirst, s.viewRangeFirst);
        visit(m_nViewRangeLast, s.viewRangeLast);
        visit(m_nTempoGraphLow, s.tempoGraphLow);
        visit(m_nTempoGraphHigh, s.tempoGraphHigh);
        visit(m_nPass613Value, s.pass613Value);
    }

    // Text the song shows when automatic channels had to be shared on reading.
    static const char* const kAutoChannelMessage;

private:
    static CSong* readSong(CArchive& ar, const CSongLoadOptions& options, const std::string& shownName);
    // The damaged-file warning of a read that ended its later passes early
    // (shown to the host unless quiet); a clean success otherwise.
    CEngineResult reportIncompleteRead(const std::string& shownName, bool quiet);
    // The manager a setter records with: the one given, else the song's own when undo is on.
    CUndoManager* setterManager(CUndoManager* given);
    void runEntryChecks();
    void clearEntryCheckRequests();
    // The song's saved state in the open transaction (recorded first); null
    // without an open transaction.
    CSongUndoSnapshot* savedForOpenTransaction(CUndoManager* undo);

    std::string m_strPathName;
    CTrackList* m_pTrackList = nullptr;
    CNamedSysExList* m_pSysExList = nullptr;
    CUndoableObList* m_pPageTexts = nullptr;
    CStaffArrangement* m_pCurrentPart = nullptr;
    CListStaffArrangement* m_pPartList = nullptr;
    CSongFontManager* m_pFontManager = nullptr;
    int m_bHideInstrumentNames = 0;
    int m_nInstrumentNameModes[4] = {0, 1, 0, 1};
    int m_nOptionWord5 = 0;
    COndrelPtrList m_Handles;
    SongBeforeChangeFn m_pfnBeforeChange = nullptr;
    SongAfterEditFn m_pfnAfterEdit = nullptr;
    void* m_pUserData = nullptr;
    int m_bTracksChanged = 0;
    int m_bStavesChanged = 0;
    int m_nLowestChangedMeasure = INT_MAX;
    int m_nChangeFlags = 0;
    int m_bUndoEnabled = 0;
    CUndoManager m_UndoManager;
    int m_nMeasureNumberMode = 0;
    int m_nMeasureNumberInterval = 0;
    int m_nFirstMeasureNumber = 1;
    std::vector<int> m_MeasureNumbers;
    int m_bCollapseMultiMeasureRests = 0;
    int m_bPageTextsChanged = 0;
    int m_nSystemGap = 96;
    int m_nStaffGap = 64;
    int m_nHorizontalSpacing = 100;
    std::string m_strFileName;
    std::string m_strTitle;
    std::string m_strCopyright;
    std::string m_strMusicAuthor;
    std::string m_strArranger;
    std::string m_strLyricist;
    std::string m_strCopyist;
    std::string m_strOtherInformation;
    int m_bModified[2] = {0, 0};
    int m_bShowTransposedPitches = 0;
    int m_bHideRestingStaves = 1;
    int m_bOptionFlag = 1;
    int m_nViewRangeFirst = 0;
    int m_nViewRangeLast = INT_MAX;
    int m_nPageTurnAnticipation = 0;
    int m_nHighestLaidOut = -1;
    int m_nLastUsedMeasure = -1;
    SChordNameDisplayOptions m_ChordNameOptions;
    CPickupBeatsOptions* m_pPickupOptions = nullptr;
    CNoteDurationAdjustmentTable* m_pNoteDurations = nullptr;
    BYTE m_nDefaultVelocity = 96;
    SImportKey m_ImportKey;
    int m_nOptionByte2 = 0;
    int m_nTempoGraphLow = 20;
    int m_nTempoGraphHigh = 240;
    CEventListFilter m_EventFilter;
    int m_nFileSchema = -1;
    CIncrementalSection m_Passes;
    WORD m_nFileFormat = 0;
    int m_nPass613Value = 0;
    int m_bReadIncomplete = 0;
    // While read: every object the read created belongs to the song.
    int m_bReadOwnsAll = 0;
    int m_bSelectionChanged = 0;
    CScore* m_pLastScore = nullptr;
};

}  // namespace KE
