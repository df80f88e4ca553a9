#pragma once
// One track of a song: the source data of one staff. It owns the staff's
// performance (an event stream) and its written music (one track measure per
// measure of the song), and carries the staff's instrument settings.
// The conductor track derives from it and overrides the virtual operations.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/song/CopyRegionOptions.h"
#include "scrivel/song/ListTieReConnect.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CSong;
class CTrackList;
class CConductor;
class CEventStream;
class CMidiEvent;
class CEventNoteOn;
class CTrackMeasure;
class CTrackMeasureArray;
class CTrackMeasureSlice;
class CTrackMeasureSliceVoice;
class CTrackMeasureZone;
class CLocation;
class CSlice;
class CKeySigDef;
class CTrack;
class CTrackMeasureNote;
class CEventCopyFilter;
class CDrumKitLookup;
class CDrawnObjectBuilder;
class COutputDevice;
class COutputDeviceConfig;
class CTrackPlaybackState;
class CTrackTranscriber;

// Transposition and default clef of one General MIDI program.
struct SProgramDefaults {
    int transposition;
    int clef;
};
SProgramDefaults GetProgramDefaults(int program);

// What a slice look-up through the track makes when it finds nothing:
// nothing, the slice in a measure that exists, or the measures up to it and
// the slice.
enum class SliceCreation { None, SliceOnly, MeasureAndSlice };

// MIDI channel value that stands for "chosen at play time".
constexpr int kAutoMidiChannel = 16;
// The General MIDI drum channel (channel 10 as users count).
constexpr int kDrumChannel = 9;
constexpr int kNoDrumKey = 128;
constexpr int kDefaultDrumNotehead = 220;

// Undo state of a track. Left out: the mute flag and the transcription clef,
// which are listening and transcription settings rather than edits of the
// song (undo leaves them as last set), and the run-time fields (current
// channel, program and bank, the controller cache, the measure-check request,
// the old hidden flag read from older files).
class CTrackUndoSnapshot : public CUndoSnapshot {
public:
    std::string name, shortName, instrumentText;
    int staffLineCount = 5;
    std::string outputDeviceName;
    int bank = 0, program = 0;
    int midiChannel = kAutoMidiChannel, secondChannel = kAutoMidiChannel, thirdChannel = kAutoMidiChannel;
    CEventStream* eventStream = nullptr;
    CTrackMeasureArray* measures = nullptr;
    CTrackList* trackList = nullptr;
    CTrack* sourceTrack = nullptr;
    int playFlag = 0;
    int transposition = 0;
    int hideWhenEmpty = 1;
    int drumFlag = 0;
    int keepPitches = 0;
    BYTE drumKey = 60;
    int drumNotehead = kDefaultDrumNotehead;
    int noteheadFromDrumMap = 1;
    int accompanimentPartNumber = 0;
    std::string accompanimentPartTag;
};

// While one is alive, the walks over every measure of a track for its
// spanning objects (clearing a region, inserting measures) are left out: an
// edit of many small steps on songs that have none sets it, as each of those
// walks would find nothing.
class CNoSpanningObjectsScope {
public:
    CNoSpanningObjectsScope();
    ~CNoSpanningObjectsScope();
    CNoSpanningObjectsScope(const CNoSpanningObjectsScope&) = delete;
    CNoSpanningObjectsScope& operator=(const CNoSpanningObjectsScope&) = delete;
    static bool Active();
};

class CTrack : public CObject, public CUndoObj {
    DECLARE_SERIAL(CTrack)
public:
    // For dynamic creation while a song file is read.
    CTrack();
    // A new track of the list; with initialControllers it gets pan and volume at tick 0.
    CTrack(CUndoManager* undo, CTrackList* list, bool initialControllers);
    ~CTrack() override;
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    void Serialize(CArchive& ar) override;

    // ---- virtual operations (the conductor overrides these five) ----
    // Replaces the event stream and/or the measure array by new empty ones.
    virtual void CreateContents(CUndoManager* undo, bool newStream, bool newMeasures);
    virtual void TransposeMeasures(CUndoManager* undo, int semitones, int first, int last);
    virtual int IsConductor() const { return 0; }
    // The event after the given one; the stream's first for null.
    virtual CMidiEvent* GetNextEvent(CMidiEvent* event) const;
    // Measure `index`; with CreateMissing::Yes missing measures up to it are made.
    virtual CTrackMeasure* GetMeasure(int index, CUndoManager* undo, CreateMissing create);
    // Measure `index` when the track holds it as an object: null past the
    // end, for a missing measure and for a measure of nothing kept as its
    // state (CTrackMeasureArray), which holds nothing a reader could look for.
    CTrackMeasure* GetHeldMeasure(int index) const;

    // ---- structure ----
    CSong* GetSong() const;
    CConductor* GetConductor() const;
    CTrackList* GetTrackList() const { return m_pTrackList; }
    void SetTrackList(CTrackList* list) { m_pTrackList = list; }
    CEventStream* GetEventStream() const { return m_pEventStream; }
    CTrackMeasureArray* GetMeasureArray() const { return m_pMeasures; }
    int GetMeasureCount() const;
    void EnsureMeasureCount(CUndoManager* undo, int n);

    // ---- settings (undoable through the manager given) ----
    // With renamePart, a part named like the track is renamed with it.
    void SetName(CUndoManager* undo, const char* name, bool renamePart = false);
    void SetShortName(CUndoManager* undo, const std::string& name);
    void SetInstrumentName(CUndoManager* undo, const std::string& text);
    void SetStaffLineCount(CUndoManager* undo, int count);
    void SetMidiChannel(CUndoManager* undo, int channel);
    void SetSecondChannels(CUndoManager* undo, int second, int third);
    void SetOutputDeviceName(CUndoManager* undo, const std::string& name);
    void SetMuted(CUndoManager* undo, bool flag);
    void SetPlayFlag(CUndoManager* undo, bool flag);
    void SetHideWhenEmpty(CUndoManager* undo, bool flag);
    void SetTranscriptionClef(CUndoManager* undo, int clef);
    void SetTransposition(CUndoManager* undo, int semitones);
    void ApplyProgramDefaults(CUndoManager* undo, bool alsoClefs);
    void SetClefForMeasures(CUndoManager* undo, int first, int last, int clef);
    void SetDrumSettings(CUndoManager* undo, bool drumFlag, int staffLineCount, bool keepPitches, int drumKey);
    void InitDrumFlag(CUndoManager* undo);
    void SetNoteheadFromDrumMap(CUndoManager* undo, bool flag);
    void SetDrumNotehead(CUndoManager* undo, int symbol);
    void RefreshDrumNotehead(CUndoManager* undo);
    void SetAccompanimentPartNumber(CUndoManager* undo, int number);
    void SetAccompanimentPartTag(CUndoManager* undo, const std::string& tag);
    // Bank and program; with updateEvents, a sound change at the start that
    // repeats the new sound is removed.
    void SetInstrumentSound(CUndoManager* undo, int bank, int program, bool updateEvents);
    void SetVolume(CUndoManager* undo, int value);
    void SetPan(CUndoManager* undo, int value);
    void CopyStaffSettings(CUndoManager* undo, const CTrack* source, bool freeChannel);
    // Name, texts, staff lines, program, channels, play flag, clef, transposition
    // and drum settings, with the song's undo manager.
    void CopyAllSettingsFrom(const CTrack* source);
    // All settings and the whole music of the source; 0 (nothing done) when
    // the source has no measures or the measures differ.
    int CopyContentsFrom(const CTrack* source);
    int HasCompatibleMeasures(const CTrack* other, int first, int last) const;
    void CopyTrackSettings(CUndoManager* undo, const CTrack* source, bool keepNames, bool freeChannel);
    // The clipboard's link from a copied track to its source.
    void LinkToSourceTrack(CTrack* source) { m_pSourceTrack = source; }
    CTrack* GetSourceTrack() const { return m_pSourceTrack; }

    // ---- plain accessors ----
    const std::string& GetName() const { return m_strName; }
    const std::string& GetShortName() const { return m_strShortName; }
    const std::string& GetInstrumentName() const { return m_strInstrument; }
    int GetStaffLineCount() const { return m_nStaffLines; }
    const std::string& GetOutputDeviceName() const { return m_strOutputDevice; }
    int GetMidiChannel() const { return m_nMidiChannel; }
    int GetSecondChannel() const { return m_nSecondChannel; }
    int GetThirdChannel() const { return m_nThirdChannel; }
    int GetBank() const { return m_nBank; }
    int GetProgram() const { return m_nProgram; }
    int IsMuted() const { return m_bMuted; }
    int GetPlayFlag() const { return m_bPlayFlag; }
    int GetTransposition() const { return m_nTransposition; }
    // Written minus sounding pitch of this track's notes: the transposition
    // undone where the part shows instrument pitches; none at concert pitch
    // and on drum and conductor tracks (sounding = written + transposition).
    int GetWrittenPitchOffset(bool instrumentPitches) const;
    int GetHideWhenEmpty() const { return m_bHideWhenEmpty; }
    int IsDrumTrack() const { return m_bDrum; }
    int GetKeepPitches() const { return m_bKeepPitches; }
    int GetDrumKey() const { return m_drumKey; }
    int GetDrumNotehead() const { return m_nDrumNotehead; }
    int GetNoteheadFromDrumMap() const { return m_bNoteheadFromDrumMap; }
    int GetTranscriptionClef() const { return m_nTranscriptionClef; }
    int GetAccompanimentPartNumber() const { return m_nAccompanimentPart; }
    const std::string& GetAccompanimentPartTag() const { return m_strAccompanimentTag; }
    int GetSecondDeviceKind() const { return m_bSecondDeviceKind; }
    // The staff flag that files of versions 431 to 456 keep with the track
    // (their staves take their hidden state from it).
    int GetOldHiddenFlag() const { return m_nOldHiddenFlag; }
    // Set once transcription has written the track; a later song-wide run
    // passes it by. Run-time only: not stored with the song.
    int IsTranscribed() const { return m_bTranscribed; }
    void SetTranscribed(int flag) { m_bTranscribed = flag; }
    // A song-wide transcription leaves the track as it is. Run-time only.
    int IsExcludedFromTranscription() const { return m_bExcludedFromTranscription; }
    void SetExcludedFromTranscription(int flag) { m_bExcludedFromTranscription = flag; }

    // ---- queries ----
    int HasSoundingEvents() const;
    // Slices that carry a lyric.
    int CountLyricSlices() const;
    int HasLyrics() const { return CountLyricSlices() > 0; }
    // 1 at the first note-on whose pitch differs from an earlier one; else 0
    // with the single pitch (200 when there is no note).
    int HasSeveralPitches(int* pitch) const;
    int GetAverageVelocity() const;
    std::int32_t GetLastEventTick() const;
    // (last measure, its full length), or the song start without measures.
    CLocation GetEndLocation() const;
    // The latest note end in the last measure, or the song start.
    CLocation GetLastNoteEndLocation() const;
    // The later of the last event and the last note end, and its location.
    std::int32_t GetEndTick() const;
    CLocation GetEndTickLocation() const;
    // The value of the last event of the class and number up to the location
    // (the kind's default when none); the event and value are cached.
    int FindControllerValueAt(const CLocation& location, const CRuntimeClass* cls, int number);
    CMidiEvent* GetCachedControllerEvent() const { return m_pCachedController; }
    int GetCachedControllerValue() const { return m_nCachedControllerValue; }
    // Deletes the events of the class and number in [first, last] but the
    // excepted one; `value` gets the value of the last one deleted.
    int RemoveMatchingEvents(CUndoManager* undo, const CRuntimeClass* cls, int number, std::int32_t first,
                             std::int32_t last, int* value, CMidiEvent* excepted, CMidiEvent* startHint);
    // Initial volume and pan: the first controller 7 (10) within 7680 ticks,
    // else 96 (64). `constant` is 0 when a later one has another value.
    int GetVolume(int* set, int* constant) const;
    int GetPan(int* set, int* constant) const;
    void CreateInitialPan(CUndoManager* undo);
    void CreateInitialVolume(CUndoManager* undo, int defaultValue);
    void CreateInitialControllers(CUndoManager* undo);
    void RestoreInitialController(CUndoManager* undo, int controller);
    CEventNoteOn* CreateNoteOnOffEvents(CUndoManager* undo, std::int32_t tick, int pitch, int velocity,
                                        std::int32_t releaseTick, int releaseVelocity);

    // ---- re-engraving marks ----
    void MarkAllMeasuresDirty();
    void MarkMeasuresDirty(int first, int last);
    void MarkMeasuresTrackDirty(int first, int last);

    // ---- entry checks at the end of a transaction ----
    // Set by a track measure that asks for its entry check.
    void SetMeasureToCheck(bool flag) { m_bMeasureToCheck = flag; }
    int HasMeasureToCheck() const { return m_bMeasureToCheck; }

    // ---- walks over slices and zones ----
    CTrackMeasureSlice* GetNextSlice(CTrackMeasureSlice* slice) const;
    CTrackMeasureSlice* FindSliceBefore(CTrackMeasureSlice* slice) const;
    CTrackMeasureSlice* FindSliceAtOrAfter(const CLocation& location) const;
    CTrackMeasureSlice* FindSliceAtOrBefore(const CLocation& location) const;
    CTrackMeasureZone* GetNextZone(CTrackMeasureZone* zone) const;
    CTrackMeasureSlice* GetSliceAtLocation(const CLocation& location, CUndoManager* undo, SliceCreation create);
    CTrackMeasureSlice* FindOrCreateSliceAt(int measure, const CSlice& slice, CUndoManager* undo, SliceCreation create);
    // The voice record is made whenever the slice may be.
    CTrackMeasureSliceVoice* GetOrCreateSliceVoice(int measure, const CSlice& slice, int voice, CUndoManager* undo,
                                                   SliceCreation create);

    // ---- note attacks (voice 0, 1, 2, or 3 for any) ----
    // The first attack at or after the start and before the limit; the limit when there is none.
    CLocation FindNextAttack(const CLocation& start, bool inclusive, const CLocation& limit, int voice) const;
    // The last attack at or before the start and after the limit; the limit when there is none.
    CLocation FindPreviousAttack(const CLocation& start, bool inclusive, const CLocation& limit, int voice) const;
    // The attack nearest the start in voice 0 or the given voice; a tie goes forward.
    CLocation FindNearestAttack(const CLocation& start, const CLocation& backLimit, const CLocation& forwardLimit,
                                int voice) const;
    // The note-entry cursor step: the nearer of the next (previous) grid point
    // of the zone and the next attack or release of its voice. 0, with `out`
    // untouched, when no tuplet zone covers the stepped location. zoneVoice
    // below 0 means none given. Nothing stays changed.
    int AdvanceLocToNextOrPrevAttackOrRelease(const CLocation& location, int voice, int zoneVoice, LONG gridTicks,
                                              bool forward, CLocation& out);

    // ---- region editing (TrackRegionEditing.cpp) ----
    // Clears [start, end): notes cut at both ends, slices, and with a filter
    // of all events the stream's events (keepState carries the state after it).
    void ClearRegion(CUndoManager* undo, const CEventCopyFilter* filter, const CLocation& start, const CLocation& end,
                     bool keepState);
    void ClearRegionUndoable(const CEventCopyFilter* filter, const CLocation& start, const CLocation& end);
    // Copies the source's [sourceStart, sourceEnd) to the destination of this
    // track; the source is left as it was.
    void CopyRegion(CUndoManager* undo, const CEventCopyFilter* filter, CTrack* source,
                    const SCopyRegionOptions& options, const CLocation& sourceStart, const CLocation& sourceEnd,
                    const CLocation& destination);
    int ComputeCopySegments(CTrack* source, const CLocation& sourceStart, const CLocation& sourceEnd, LONG shift,
                            std::vector<SCopySegment>& out);
    // Cuts the notes tied across the location; the cut pairs go to the record
    // and the ties to the list (each when given).
    void SplitNotesAt(CUndoManager* undo, const CLocation& location, CSplitNoteRecord* record, CListTieReConnect* ties);
    void RejoinSplitNotes(CUndoManager* undo, const CSplitNoteRecord& record);
    void InsertTime(const CLocation& start, const CLocation& end, bool removeTrailing);
    void DeleteTime(const CLocation& start, const CLocation& end);
    void InsertMeasures(CUndoManager* undo, int index, int count, bool keepSpanning, CListTieReConnect* ties);
    void RemoveMeasures(CUndoManager* undo, int index, int count, bool keepSpanning);
    void ShiftMeasureContents(int index, int measureDelta, LONG tickDelta, bool keepSpanning);
    void ShiftNoteTimes(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG ticks);
    void ReplaceKeySignatureInRange(CUndoManager* undo, const CKeySigDef& oldKey, const CKeySigDef& newKey, int first,
                                    int last, bool keyChange);
    void SetKeySignatureForMeasures(int first, int last, const CKeySigDef& key, bool written, bool keyChange);
    void CollectPitchesOverlapping(const CLocation& start, const CLocation& end, std::vector<BYTE>& out);
    void RetieAcrossCut(CUndoManager* undo, const CLocation& location, const std::vector<BYTE>& pitches);
    void BridgeInsertedTime(CUndoManager* undo, const CLocation& start, const CLocation& end,
                            const std::vector<BYTE>& pitches);
    // The note of the pitch and voice (3 any) that ends at the location (its last piece).
    CTrackMeasureNote* FindNoteEndingAt(const CLocation& location, int pitch, int voice) const;
    CTrackMeasureNote* FindNoteAt(const CLocation& location, int pitch, int voice) const;
    // The link and the source's settings, recorded with the manager.
    void LinkToSourceTrack(CUndoManager* undo, CTrack* source);

    // ---- engraved ornaments and spanning objects (TrackEngravedObjects.cpp) ----
    // The source region's ornaments copied with the shift; then the played
    // notes of the ornaments over the destination are made again.
    void CopyAttachedObjects(CUndoManager* undo, CTrack* source, const CLocation& start, const CLocation& end,
                             LONG shift);
    // Error 13282 (or the pending warning) when an ornament's notes cannot be tied.
    void RegenerateOrnamentNotes(CUndoManager* undo, int first, int last);
    // The source's spanning objects lying wholly in [start, end], copied with
    // the shift; those starting at the skip offset within their measure stay.
    void CopyEngravedSpanningObjects(CUndoManager* undo, CTrack* source, const CLocation& start, const CLocation& end,
                                     LONG shift, LONG skipOffset);
    // The spanning objects follow an edit of [start, end) that moved what came after it.
    void ShiftEngravedObjects(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG shift);

    // ---- notes, tuplets and lyrics (TrackNoteOperations.cpp) ----
    // The voice's notes of [start, end) of one measure become a tuplet of n.
    // Errors 1200 (across a barline), 1201 (not on the beats), 1202 (no notes).
    void ConvertNotesToTuplet(CUndoManager* undo, const CLocation& start, const CLocation& end, int tuplet, int voice,
                              int cleanUpOption, bool playedPositions);
    bool AdjustDurationForTuplets(LONG& duration, const CLocation& start, const CLocation& end);
    void GetSoundingSpanAt(const CLocation& location, CLocation& earliest, CLocation& latest) const;
    // Cuts the voice's notes sounding across the location; `shortest` gets the
    // shortest remaining length in ticks (0 when none was cut).
    void EndNotesAt(CUndoManager* undo, const CLocation& location, int voice, bool adjust, LONG& shortest);
    void CollectNotesSoundingAt(const CLocation& location, std::vector<CTrackMeasureNote*>& out) const;
    void CollectNotesInRange(const CLocation& start, const CLocation& end, std::vector<CTrackMeasureNote*>& out,
                             bool attacksOnly) const;
    void CollectNotesEndingAt(const CLocation& location, std::vector<CTrackMeasureNote*>& out) const;
    void RemoveInaudibleNotes(CUndoManager* undo, const CLocation& start, const CLocation& end, bool byLength,
                              LONG minimumLength, bool byVelocity, int minimumVelocity);
    void CleanUpDurationsInRange(CUndoManager* undo, const CLocation& start, const CLocation& end, int fillRests,
                                 int removeOverlaps, int voice, LONG threshold);
    bool HasTupletsInRange(const CLocation& start, const CLocation& end, LONG& shortest) const;
    bool HasNoteInRange(const CLocation& start, const CLocation& end, bool skipGrace, int voice) const;
    int ClearAttachedObjectsInRange(CUndoManager* undo, int kind, const CLocation& start, const CLocation& end);
    void DeleteSliceObjectsOfClass(CUndoManager* undo, const CRuntimeClass* cls, int first, int last);
    double GetChordOverlapPercentage() const;
    // The largest verse count of the range's lyrics, minus 1; -1 without lyrics.
    int GetHighestVerse(const CLocation& start, const CLocation& end) const;
    // The range's lyrics as plain text, verse by verse.
    void GetLyricsAsText(std::string& out, const CLocation& start, const CLocation& end) const;
    bool AreAllLyricsAtSongStart(bool& hasLyrics) const;
    void MoveStartLyricsToSongText(CUndoManager* undo);
    // Lyrics on slices without attacks move to a neighbouring attack within
    // the window (or are only counted); returns the count.
    int ReattachStrayLyrics(CUndoManager* undo, LONG before, LONG after, bool countOnly);
    CTrack* FindBestTrackForLyrics(LONG window);
    // "Paste Lyrics": the text's syllables (split at blanks, tabs and line
    // breaks) go one by one onto the notes of [from, to] that take a lyric,
    // from the first verse that no lyric of the range uses yet; "Verse>>"
    // starts the next verse from the range's start again, and "<>" stands for
    // an empty syllable. Syllables left over when the notes run out are
    // dropped. Returns 1.
    int ImportLyricText(CUndoManager* undo, const std::string& text, const CLocation& from, const CLocation& to);
    // Moves the verse's syllables one note later (right) or earlier, starting
    // at the first note at or after `from` (right) or at or before `to`; the
    // syllable of the range's last (first) note replaces that of the next
    // (previous) note outside it. The range comes back covering the moved
    // syllables.
    void ShiftLyrics(CUndoManager* undo, bool right, CLocation& from, CLocation& to, int verse);
    // The source's lyrics of [from, to] (the source's measures counted from
    // its first measure, which lines up with `from`'s) become further verses
    // of this track's lyrics at the same places. False when the source had none there.
    bool AppendLyricVersesFrom(CUndoManager* undo, CTrack* source, int sourceFirstMeasure, const CLocation& from,
                               const CLocation& to);

    // ---- output device (TrackOutputDevice.cpp) ----
    // Finds and caches the device of the track's device name in the
    // configuration (the default device standing in), and with `open` opens
    // its output port and claims the track's channels on it. 1 on success;
    // 0 without a device, or with `open` without a port.
    int ResolveOutputDevice(COutputDeviceConfig& config, bool open);
    // Drops the cached device and port, as when the configuration that owned
    // the device is gone.
    void ForgetOutputDevice();
    // The configuration's default device, its first bank and first program
    // (the program's name for a track without a name); with `freeChannel`
    // the first channel no other staff uses. Not undoable: for tracks being
    // built. Without a configuration only the device, bank and program clear.
    void AssignDefaultOutputDevice(COutputDeviceConfig* config, bool freeChannel);
    // The name of the track's program in its device's bank; empty when the
    // device, bank or program is unknown.
    std::string GetProgramName(COutputDeviceConfig& config) const;
    // The name, else the short name, else the program's name.
    std::string GetDisplayName(COutputDeviceConfig& config) const;
    // Before a run: the playback state back to the stored sound, the device
    // resolved with its port opened. 0 when the track cannot sound.
    int PrepareForPlayback(COutputDeviceConfig& config, CTrackPlaybackState& state);
    // The sound and controllers in effect, sent on the channel at the start of a run.
    void SendChannelState(const CTrackPlaybackState& state, int channel,
                          const std::function<void(DWORD message)>& send) const;
    // Forgets which of the track's notes the run has sounded.
    void ClearNoteTable(CTrackPlaybackState& state) const;
    // A device name the configuration does not know becomes the default
    // device's (when there is one).
    void FallBackToDefaultDevice(CUndoManager* undo, COutputDeviceConfig& config);
    // The MIDI channel becomes the device's drum channel for it.
    void UseDrumChannelOfDevice(CUndoManager* undo, COutputDeviceConfig& config);
    // Run-time, valid until the next resolution.
    COutputDevice* GetOutputDevice() const { return m_pOutputDevice; }
    int HasOutputPort() const { return m_bOutputPort; }
    int GetDeviceOption() const { return m_nDeviceOption; }
    int GetCurrentChannel() const { return m_nCurrentChannel; }
    // The device claiming a channel for the track makes it the current one.
    void SetCurrentChannel(int channel) { m_nCurrentChannel = channel; }
    // The sound last sent on the current channel (program 129: none yet) and
    // the notes sounding there, kept by the device that hands out channels.
    int GetCurrentBank() const { return m_nCurrentBankSelect[0]; }
    void SetCurrentBank(int bank) { m_nCurrentBankSelect[0] = bank; }
    int GetCurrentProgram() const { return m_nCurrentProgram; }
    void SetCurrentProgram(int program) { m_nCurrentProgram = program; }
    int GetSoundingCount() const { return m_nSoundingCount; }
    void SetSoundingCount(int count) { m_nSoundingCount = count; }

    // ---- drawn objects (DrawnObjectBuilder.cpp) ----
    // The drawn objects of the track's measures that need engraving, built by
    // the engraving pass that engraved them; the staff measures built.
    int BuildDrawnObjects(CDrawnObjectBuilder& builder);

    // ---- splitting and merging (TrackSplitting.cpp) ----
    // One one-line staff per drum key, in the order of the keys' first notes,
    // before this track, and a part "Split Drums" showing them; with existing
    // tracks, a key goes to the one-line drum track of that key among them
    // (its notes moved out of this track when asked). 0 without an output device.
    int SplitDrums(CUndoManager* undo, CDrumKitLookup& kits, CTrackTranscriber& transcriber, CTrack*& first,
                   CTrack*& last, const std::vector<CTrack*>* existing, CUndoManager* moveUndo, bool move);
    // A melody track (the top note of each slice) and an accompaniment track
    // (the rest) after this one, each with a part of its own; an empty
    // accompaniment goes when asked (reported null).
    int SplitMelodyAndNonMelody(CUndoManager* undo, CTrack*& melody, CTrack*& accompaniment, bool dropEmpty);
    int SplitUpperAndLowerVoiceIntoTwoTracks(CUndoManager* undo, CTrack*& upper, CTrack*& lower);
    // This track (usually a new one) takes the music of the sources and is transcribed again.
    void MergeTracks(CUndoManager* undo, CTrackTranscriber& transcriber, const std::vector<CTrack*>& sources,
                     bool deleteSources);
    void RemoveUnpairedNotes(CUndoManager* undo);

    // ---- undo ----
    void OnDelete(CUndoManager* undo) override;
    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackUndoSnapshot& s) {
        visit(m_strName, s.name);
        visit(m_strShortName, s.shortName);
        visit(m_strInstrument, s.instrumentText);
        visit(m_nStaffLines, s.staffLineCount);
        visit(m_strOutputDevice, s.outputDeviceName);
        visit(m_nBank, s.bank);
        visit(m_nProgram, s.program);
        visit(m_nMidiChannel, s.midiChannel);
        visit(m_nSecondChannel, s.secondChannel);
        visit(m_nThirdChannel, s.thirdChannel);
        visit(m_pEventStream, s.eventStream);
        visit(m_pMeasures, s.measures);
        visit(m_pTrackList, s.trackList);
        visit(m_pSourceTrack, s.sourceTrack);
        visit(m_bPlayFlag, s.playFlag);
        visit(m_nTransposition, s.transposition);
        visit(m_bHideWhenEmpty, s.hideWhenEmpty);
        visit(m_bDrum, s.drumFlag);
        visit(m_bKeepPitches, s.keepPitches);
        visit(m_drumKey, s.drumKey);
        visit(m_nDrumNotehead, s.drumNotehead);
        visit(m_bNoteheadFromDrumMap, s.noteheadFromDrumMap);
        visit(m_nAccompanimentPart, s.accompanimentPartNumber);
        visit(m_strAccompanimentTag, s.accompanimentPartTag);
    }

protected:
    // Lets a subclass (the conductor) put its own measure array in place.
    void ReplaceMeasureArray(CTrackMeasureArray* measures) { m_pMeasures = measures; }
    void ReplaceEventStream(CEventStream* stream) { m_pEventStream = stream; }

private:
    void setDefaults();
    // For walks over what measures hold: measure `index` when it is an
    // object; `kept` tells a measure of nothing kept as its state (it holds
    // nothing, and is not made for the walk) from a missing one.
    CTrackMeasure* heldMeasure(int index, bool& kept) const;
    int findInitialController(int controller, std::int32_t maxTick, int defaultValue, int* set, int* constant) const;
    void createInitialController(CUndoManager* undo, int controller, int defaultValue);

    std::string m_strName;
    std::string m_strShortName;
    std::string m_strInstrument;
    int m_nStaffLines = 5;
    std::string m_strOutputDevice;
    int m_nMidiChannel = kAutoMidiChannel;
    int m_nSecondChannel = kAutoMidiChannel;
    int m_nThirdChannel = kAutoMidiChannel;
    int m_nCurrentBankSelect[2] = {-1, 0};
    int m_nBank = 0;
    int m_nProgram = 0;
    CEventStream* m_pEventStream = nullptr;
    CTrackMeasureArray* m_pMeasures = nullptr;
    CTrackList* m_pTrackList = nullptr;
    CTrack* m_pSourceTrack = nullptr;
    int m_bPlayFlag = 0;
    int m_bMuted = 0;
    int m_nTransposition = 0;
    int m_bHideWhenEmpty = 1;
    int m_bDrum = 0;
    int m_bKeepPitches = 0;
    BYTE m_drumKey = 60;
    int m_nDrumNotehead = kDefaultDrumNotehead;
    int m_bNoteheadFromDrumMap = 1;
    int m_bSecondDeviceKind = 0;
    int m_nTranscriptionClef = 1;
    int m_nCurrentChannel = kAutoMidiChannel;
    int m_nCurrentProgram = 129;
    int m_nAccompanimentPart = 0;
    std::string m_strAccompanimentTag;
    int m_bMeasureToCheck = 0;
    int m_nOldHiddenFlag = 0;
    int m_bTranscribed = 0;
    int m_bExcludedFromTranscription = 0;
    CMidiEvent* m_pCachedController = nullptr;
    int m_nCachedControllerValue = 0;
    COutputDevice* m_pOutputDevice = nullptr;
    int m_bOutputPort = 0;
    int m_nDeviceOption = 0;
    int m_nSoundingCount = 0;
};

// The mean attack tick of the attack notes in the slices at the location of
// the tracks; false (and 0) when none of them has one there.
bool GetAverageAttackAt(const CLocation& location, const std::vector<CTrack*>& tracks, LONG& average);

}  // namespace KE
