#pragma once
// One measure of one track: the container of everything written in that
// measure of the track's staff. It holds the measure's slices (with the
// engraved notes and objects starting at them), its tuplet zones, its
// mid-measure clefs, the spanning objects and free texts that start in it,
// the clef and key in force at its start and a vertical spacing adjustment.
// Every edit marks the measures it touches dirty; the engraving pass rebuilds
// the drawn measures of dirty ones. Conductor measures derive from it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

class CConductorMeasure;
class CTrackMeasureFreeText;
class CTrackMeasureNote;
class CTrackMeasureOrnament;
class CTrackMeasureSpanningObject;
class CLayout;
class CMidiEvent;
class CSong;
class CStaffArrangement;
class CTrackMeasureLayoutItem;
class CTrackMeasureArray;
class CTrackMeasureSlice;
class CTrackMeasureZone;
class CTrackMidMeasureClef;
struct SSliceContentFilter;

constexpr int kDefaultClef = kClefTreble;

// Entry-check errors.
constexpr int kErrEntryNoteOverlap = 10050;
constexpr int kErrEntryMissingPreviousMeasure = 10001;
constexpr int kErrEntryNoteNotSplitAtBarline = 10002;
constexpr int kErrEntryGraceNotesOverlap = 10091;
// Two blanks after "overlapping", as the program has always shown it.
extern const char* const kEntryNoteOverlapMessage;
extern const char* const kEntryGraceOverlapMessage;

// What a measure of nothing holds besides its place: its clef, keys and
// flags, and those of its one plain zone. A track may keep such a measure as
// this record alone (CTrackMeasureArray::StandInBlankMeasures).
struct SBlankMeasureState {
    std::uint16_t clef = 0;
    std::int16_t writtenKind = 0;
    std::int16_t soundingKind = 0;
    std::int8_t writtenCount = 0;
    std::int8_t soundingCount = 0;
    std::uint8_t keyChange = 0;
    std::uint8_t dirty = 0;
    std::uint8_t entryCheck = 0;
    std::uint8_t dirtyMark = 0;
    std::int8_t zoneVoiceGroup = 0;
    std::int16_t zoneTuplet = 0;
    std::uint8_t zoneOrnamentOnly = 0;
    std::uint8_t zoneEmpty = 0;
    std::uint8_t zoneDirtyMark = 0;
    bool operator==(const SBlankMeasureState&) const = default;
};

// Undo state of a track measure: the position's, then the measure's links,
// lists, clef, keys, spacing, index and layout list. Left out: the entry-check
// request and the dirty flag (restoring sets it).
class CTrackMeasureUndoSnapshot : public CTrackPositionUndoSnapshot {
public:
    CTrackMeasureArray* owner = nullptr;
    CConductorMeasure* conductorMeasure = nullptr;
    CTrackMeasureZone* firstZone = nullptr;
    CTrackMeasureSlice* firstSlice = nullptr;
    CTrackMeasureSlice* lastSlice = nullptr;
    CTrackMeasureSpanningObject* firstSpanning = nullptr;
    CTrackMeasureFreeText* firstFreeText = nullptr;
    CTrackMidMeasureClef* firstClef = nullptr;
    int clef = kDefaultClef;
    CKeySigDef writtenKey;
    CKeySigDef soundingKey;
    int keyChange = 1;
    int spacing = 0;
    int index = 0;
    CLayout* layout = nullptr;
};

class CTrackMeasure : public CTrackPosition {
    DECLARE_SERIAL(CTrackMeasure)
public:
    // For dynamic creation while a song file is read (dirty, no zone).
    CTrackMeasure();
    // A new measure with the treble clef, a key without accidentals, the key-change
    // flag set and its first zone (single, plain, at the measure start).
    CTrackMeasure(CUndoManager* undo, int index, CTrackMeasureArray* owner, CConductorMeasure* conductorMeasure);
    ~CTrackMeasure() override;

    // Base pass only: the measure's fields and its counted lists (zones,
    // slices, spanning objects, free texts), relinked in the order read.
    void Serialize(CArchive& ar) override;
    // After a song file's objects are all read: what the measure's lists say
    // about each other (slice and zone order, voice records, note owners,
    // ornament chains). Engine error 17230 when they disagree.
    void CheckLoadedContents();

    // ---- CTrackPosition ----
    CTrackMeasure* GetTrackMeasure() const override;
    CTrack* GetTrack() const override;
    void AddChild(CUndoManager* undo, CTrackPosition* child) override;
    void AddEngraveObject(CUndoManager* undo, CEngrave* object) override;
    void ReleaseChildren(CUndoManager* undo) override;
    void RemoveChild(CUndoManager* undo, CTrackPosition* child) override;
    int RemoveEngraveObject(CUndoManager* undo, CEngrave* object) override;
    // The measure, then its slices.
    void ForEachPosition(const std::function<void(CTrackPosition&)>& visit) override;
    // The measure, its slices, zones, spanning objects, free texts and
    // mid-measure clefs.
    void FlushDirty(CTrackMeasure* measure) override;
    // The fields of the song file's current pass: the measure's, then each
    // slice's (the song file calls it once per pass).
    virtual void SerializePass(CArchive& ar);
    // Multiplies every position in the measure by b/a.
    virtual void ScaleBy(CUndoManager* undo, int a, int b);
    // "  measure no <index>\n".
    virtual void Dump(std::string& out) const;

    // ---- measures of nothing ----
    // Whether the measure holds nothing but its clef, keys and one plain zone
    // at its start, and no undo history refers to it or to the zone; if so,
    // its state.
    bool GetBlankState(SBlankMeasureState& state) const;
    // The measure again, as it was when GetBlankState took its state.
    static CTrackMeasure* FromBlankState(const SBlankMeasureState& state, int index, CTrackMeasureArray* owner,
                                         CConductorMeasure* conductorMeasure);
    // Frees a measure GetBlankState accepted, with its zone; nothing else may
    // point to either.
    static void FreeBlank(CTrackMeasure* measure);

    // ---- fields ----
    int GetIndex() const { return m_nIndex; }
    CTrackMeasureArray* GetOwner() const { return m_pOwner; }
    void SetOwner(CTrackMeasureArray* owner) { m_pOwner = owner; }
    CConductorMeasure* GetConductorMeasure() const { return m_pConductorMeasure; }
    void SetConductorMeasure(CUndoManager* undo, CConductorMeasure* measure);
    CTrackMeasureSlice* GetFirstSlice() const { return m_pFirstSlice; }
    CTrackMeasureSlice* GetLastSlice() const { return m_pLastSlice; }
    CTrackMeasureZone* GetFirstZone() const { return m_pFirstZone; }
    CTrackMidMeasureClef* GetFirstMidMeasureClef() const { return m_pFirstClef; }
    CTrackMeasureSpanningObject* GetFirstSpanningObject() const { return m_pRare ? m_pRare->firstSpanning : nullptr; }
    CTrackMeasureFreeText* GetFirstFreeText() const { return m_pFirstFreeText; }
    int GetClef() const { return m_nClef; }
    CKeySigDef GetWrittenKey() const { return CKeySigDef(m_nWrittenCount, m_nWrittenKind); }
    CKeySigDef GetSoundingKey() const { return CKeySigDef(m_nSoundingCount, m_nSoundingKind); }
    int GetKeyChangeFlag() const { return m_bKeyChange; }
    int GetSpacingAdjustment() const { return m_pRare ? m_pRare->spacing : 0; }
    // ---- per-part layout items (staff offsets) ----
    CLayout* GetLayoutList() const { return m_pRare ? m_pRare->layout : nullptr; }
    void SetLayoutList(CUndoManager* undo, CLayout* layout);
    CLayout* GetLayout(CreateMissing create, CUndoManager* undo);
    CTrackMeasureLayoutItem* FindLayoutItem(const CStaffArrangement* part, CreateMissing create, CUndoManager* undo);
    // The staff offset of the part's item, 0 without one.
    int GetLayoutItemValue(const CStaffArrangement* part) const;
    void SetLayoutItemValue(CUndoManager* undo, CStaffArrangement* part, int value);
    void RemoveLayoutItem(CUndoManager* undo, CTrackMeasureLayoutItem* item);
    int IsDirty() const { return m_bDirty; }
    int HasEntryCheckRequest() const { return m_bEntryCheck; }
    void ClearEntryCheckRequest() { m_bEntryCheck = 0; }
    CSong* GetSong() const;
    // The song's manager when the song keeps undo, else null.
    CUndoManager* GetSongUndoManager() const;
    CTrackMeasure* GetMeasureAt(int index) const;
    // The start tick of the measure in the song.
    LONG GetStartTick() const;
    // A location with its slice's tick offset folded in, through the conductor.
    CLocation NormaliseLocation(const CLocation& location) const;
    // "%i/%i/%i": displayed measure, beat and tick.
    std::string FormatLocationText(const CLocation& location) const;

    // ---- meter ----
    CMeterDef GetMeter() const;
    CMeterDef GetBeatGrouping() const;
    CSlice GetLength() const;
    bool HasSameMeter(const CTrackMeasure* other) const;

    // ---- slices ----
    // A slice made here takes the notes sounding into it when asked (CarrySoundingNotes).
    CTrackMeasureSlice* FindOrCreateSlice(const CSlice& value, CUndoManager* undo, CreateMissing create,
                                          bool carrySoundingNotes = false);
    CTrackMeasureSlice* FindSliceAtOrBefore(const CSlice& value) const;
    CTrackMeasureSlice* FindSliceAtOrAfter(const CSlice& value) const;
    void InsertSlice(CUndoManager* undo, CTrackMeasureSlice* slice);

    // ---- clef and key ----
    void SetClef(CUndoManager* undo, int clef);
    // Sets both keys from the given one (written, or sounding at concert
    // pitch), tied by the track's transposition t (sounding = written + t).
    int SetKeySignature(CUndoManager* undo, int count, int kind, bool givenIsWritten);
    // The same for a measure of nothing kept as its state, in a song without
    // undo (where setting the keys marks nothing but the measure dirty).
    static void SetKeySignatureOf(SBlankMeasureState& state, int transposition, int count, int kind,
                                  bool givenIsWritten);
    void SetKeyChangeFlag(CUndoManager* undo, bool value);
    CKeySigDef GetPreviousKey(bool written) const;
    void CopyClefFrom(CUndoManager* undo, const CTrackMeasure* other);
    void CopyKeyFrom(CUndoManager* undo, const CTrackMeasure* other);
    void SetSpacingAdjustment(CUndoManager* undo, int value);

    // ---- mid-measure clefs ----
    void InsertMidMeasureClef(CUndoManager* undo, CTrackMidMeasureClef* clef);
    void RemoveMidMeasureClef(CUndoManager* undo, CTrackMidMeasureClef* clef);
    void SetMidMeasureClef(const CSlice& position, int clef);
    CTrackMidMeasureClef* FindMidMeasureClef(const CSlice& position, bool orBefore) const;
    int GetClefAt(const CSlice& position, bool orBefore) const;
    CTrackMidMeasureClef* GetLastMidMeasureClef() const;
    int GetEndClef() const;
    bool HasMidMeasureClefOtherThan(int clef) const;

    // ---- re-engraving ----
    // Marks the measure for re-engraving, recorded in the song's open
    // transaction, with the neighbours whose grace notes it draws.
    void MarkDirty();
    // Plain flag change (the song's mark-all after an engraving pass).
    void SetDirtyFlag(bool value) { m_bDirty = value; }
    bool NeedsEngraving() const;
    void RequestEntryCheck();
    void ShiftIndex(CUndoManager* undo, int delta);
    void MarkOrnamentsStale(bool value);
    CLocation GetLastNoteEnd() const;

    // ---- spanning objects ----
    CTrackMeasureSpanningObject* FindSpanningObjectOfClass(const CRuntimeClass* cls) const;
    CTrackMeasureSpanningObject* FindNearestSpanningObject(const CRuntimeClass* cls, const CSlice& slice,
                                                           int vertical) const;

    // ---- zones ----
    void InsertZone(CUndoManager* undo, CTrackMeasureZone* zone);
    void RemoveZone(CUndoManager* undo, CTrackMeasureZone* zone);
    void CollectZonesOfVoice(std::vector<CTrackMeasureZone*>& list, int voiceGroup) const;
    CTrackMeasureZone* FindZoneAt(int voiceGroup, const CSlice& slice) const;
    void FindZonesAt(const CSlice& slice, CTrackMeasureZone** single, CTrackMeasureZone** upper,
                     CTrackMeasureZone** lower) const;
    bool IsSplitAt(const CSlice& slice) const;
    CTrackMeasureZone* ChooseSplitZone(int pitch, const CSlice& slice, bool forward) const;
    bool CheckAllZones(bool checkEnds, bool checkTies);
    CTrackMeasureZone* ClipTupletZones(CUndoManager* undo, int voiceGroup, int tuplet, const CSlice& from,
                                       const CSlice& to, bool makeSlices, bool fitAllNotes);
    void ClipVoiceZones(CUndoManager* undo, const CSlice& from, const CSlice& to, bool resetVoices);
    void EditTupletZones(CUndoManager* undo, const CSlice& from, const CSlice& to, bool strictlyBelow, int splitPitch,
                         bool assignVoices, bool tidy, bool upperWanted, bool lowerWanted);
    void CombineTuplets(CUndoManager* undo, CTrackMeasureZone* first, CTrackMeasureZone* second);
    void RelinkTupletZones(CUndoManager* undo);
    CTrackMeasureZone* TidyZones(CUndoManager* undo, bool strict);
    void FitNoteEndsOfVoice(CUndoManager* undo, const CSlice& from, const CSlice& to, int voiceGroup);

    // ---- slice rebuilding ----
    void RebuildSlices(CUndoManager* undo, const CSlice& first, const CSlice& last);
    void EnsureFirstSlice(CUndoManager* undo);
    void EnsureZoneSlices(CUndoManager* undo, bool tupletsOnly, const CSlice& first, const CSlice& last);
    void EnsureZoneBoundarySlices(CUndoManager* undo, CTrackMeasureZone* zone);
    void CarryIntoSlices(CUndoManager* undo, bool skipStart, const CSlice& first, const CSlice& last);
    void MarkNoteEnds(CUndoManager* undo, const CSlice& first, const CSlice& last);
    void MergeContinuationPieces(CUndoManager* undo, const CSlice& first, const CSlice& last);
    void UnsplitNotesAtTupletEnds(CUndoManager* undo);
    void NormaliseNoteEndsAtBarline(CUndoManager* undo);
    void ClearRegion(CUndoManager* undo, const CSlice& first, const CSlice& end, const SSliceContentFilter* filter);
    bool HasNoteAt(const CSlice& value, int voice, bool firstPiecesOnly) const;
    bool HasAttackBetween(int voice, const CSlice& first, bool firstIncluded, const CSlice& last, bool lastIncluded,
                          bool firstPiecesOnly) const;
    void ExpandRangeToTuplets(CSlice& first, CSlice& last) const;
    // The first note of that pitch and voice (3 any) in a slice of [from, to).
    CTrackMeasureNote* FindEngraveNote(int pitch, int voice, const CSlice& from, const CSlice& to,
                                       bool firstPiecesOnly) const;
    // The ornament of the measure covering the slice (grace-note groups only when asked).
    CTrackMeasureOrnament* FindOrnamentAt(const CSlice& slice, bool graceOnly) const;

    // ---- region copy (TrackMeasureRegionCopy.cpp) ----
    // Copies the source measure's [sourceStart, sourceEnd) to [destinationStart,
    // destinationEnd) of this one: mid-measure clefs, tuplet zones, slices with
    // their notes and attached objects. `events` maps the source's played
    // events to their copies. Errors 16222 and 21444 from the zones.
    void CopyRegionFrom(CUndoManager* undo, CTrackMeasure* source, const SSliceContentFilter* filter, int noteCopy,
                        const CSlice& sourceStart, const CSlice& sourceEnd, const CSlice& destinationStart,
                        const CSlice& destinationEnd, std::int32_t tickOffset,
                        std::map<CMidiEvent*, CMidiEvent*>& events, int verse);
    void CopyZones(CUndoManager* undo, CTrackMeasure* source, const CSlice& sourceStart, const CSlice& sourceEnd,
                   const CSlice& destinationStart);

    // ---- entry checks (raise the engine error on failure) ----
    void EntryCheck(bool checkZones, bool checkZoneTies);
    void CheckNoteOverlaps();
    void CheckTiesFromPreviousMeasure();
    void CheckGraceNoteGroups();
    // 1 with the message filled when a note or tuplet over [start, end) would
    // conflict with a zone of the voice group; else 0.
    int CheckTupletConflict(const CSlice& start, const CSlice& end, int tuplet, int voiceGroup,
                            std::string& message) const;

    // ---- rests and overlaps ----
    void SetRestMarksForRest(CUndoManager* undo, const CSlice& start, const CSlice& end, int voice);
    void RemoveRestsAndOverlaps(CUndoManager* undo, const CSlice& first, const CSlice& last, int voice, bool fillRests,
                                bool removeOverlaps, LONG threshold);

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override;
    // Restoring also marks the measure dirty.
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CTrackMeasureUndoSnapshot& s) {
        CTrackPosition::VisitSnapshotFields(visit, s);
        // The rare fields and the keys are visited as copies and put back:
        // a measure keeps them in other forms.
        SRareFields rare = m_pRare ? *m_pRare : SRareFields{};
        CKeySigDef writtenKey = GetWrittenKey();
        CKeySigDef soundingKey = GetSoundingKey();
        visit(m_pOwner, s.owner);
        visit(m_pConductorMeasure, s.conductorMeasure);
        visit(m_pFirstZone, s.firstZone);
        visit(m_pFirstSlice, s.firstSlice);
        visit(m_pLastSlice, s.lastSlice);
        visit(rare.firstSpanning, s.firstSpanning);
        visit(m_pFirstFreeText, s.firstFreeText);
        visit(m_pFirstClef, s.firstClef);
        visit(m_nClef, s.clef);
        visit(writtenKey, s.writtenKey);
        visit(soundingKey, s.soundingKey);
        visit(m_bKeyChange, s.keyChange);
        visit(rare.spacing, s.spacing);
        visit(m_nIndex, s.index);
        visit(rare.layout, s.layout);
        setRareFields(rare);
        setKeys(writtenKey, soundingKey);
    }
    void OnUndoStateChanged(int state) override;
    void OnDelete(CUndoManager* undo) override;

private:
    // What few measures have: kept apart, so that the many measures of nothing
    // a sparse song holds stay small.
    struct SRareFields {
        CTrackMeasureSpanningObject* firstSpanning = nullptr;
        CLayout* layout = nullptr;
        int spacing = 0;
        bool IsEmpty() const { return !firstSpanning && !layout && !spacing; }
    };
    SRareFields& rareFields();
    // Drops the record once it holds nothing.
    void releaseRareFieldsIfEmpty();
    void setRareFields(const SRareFields& rare);
    void setKeys(const CKeySigDef& written, const CKeySigDef& sounding);

    void storeMeasureFields(CArchive& ar);
    void loadMeasureFields(CArchive& ar);
    void unlinkSlice(CUndoManager* undo, CTrackMeasureSlice* slice);
    void removeRestsAndOverlapsOfVoice(CUndoManager* undo, const CSlice& first, const CSlice& last, int voice,
                                       bool fillRests, bool removeOverlaps, LONG threshold);

    // Ordered to pack: a sparse song holds hundreds of thousands of measures.
    // The small fields take the rest of the position's last word; the widths
    // hold what the song file does (a clef is a word, a key's kind a signed
    // word and its count 0 to 7, the key-change flag a byte).
    std::uint8_t m_bKeyChange = 1;
    std::uint16_t m_nClef = kDefaultClef;
    int m_nIndex = 0;
    CTrackMeasureArray* m_pOwner = nullptr;
    CConductorMeasure* m_pConductorMeasure = nullptr;
    CTrackMeasureZone* m_pFirstZone = nullptr;
    CTrackMeasureSlice* m_pFirstSlice = nullptr;
    CTrackMeasureSlice* m_pLastSlice = nullptr;
    CTrackMidMeasureClef* m_pFirstClef = nullptr;
    CTrackMeasureFreeText* m_pFirstFreeText = nullptr;
    std::unique_ptr<SRareFields> m_pRare;
    std::int16_t m_nWrittenKind = kKeyNoAccidentals;
    std::int16_t m_nSoundingKind = kKeyNoAccidentals;
    std::int8_t m_nWrittenCount = 0;
    std::int8_t m_nSoundingCount = 0;
    std::uint8_t m_bDirty = 1;
    std::uint8_t m_bEntryCheck = 0;
};

// The metrically strongest tick position after `a` and not after `b` in a
// measure of the meter (`a` itself when there is none).
LONG FindStrongestPosition(const CMeterDef& meter, LONG a, LONG b);

// "non-tuplet", "triplet", "quintuplet" or "tuplet".
const char* GetTupletName(int tupletNumber);

}  // namespace KE
